// The modeler's two windows and their widgets, and the commands that act on them.
#pragma once

#include <FL/Fl_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>

class ModelerView;

class UserInterface {
  public:
    // Builds both windows, hidden, with a placeholder view in the model window.
    UserInterface();
    // Destroys both windows, with every widget in them, and the bitmap chooser.
    ~UserInterface();

    void ShowAll();
    void HideAll();

    static void OnWindowClose(Fl_Widget* window, void* userData);
    static void OnControlListPicked(Fl_Widget* list, void* userData);

    // The File menu's commands: each asks for a file name, then does its work.
    void ExportRayScene();
    void ExportViewBitmap();
    void SavePositions();
    void LoadPositions();

    // The work of those commands for a chosen name; the savers alert the user on failure.
    void SaveRayScene(const char* path);
    void SaveViewBitmap(const char* path);
    void SavePositionFile(const char* path);
    // False, with nothing changed, for a file that cannot be read as a position file.
    bool LoadPositionFile(const char* path);

    Fl_Window* mainWindow;
    Fl_File_Chooser* bitmapChooser = nullptr;
    Fl_Menu_Bar* menuBar;
    Fl_Browser* controlList;
    Fl_Scroll* sliderScroll;
    Fl_Pack* sliderColumn;
    Fl_Window* modelWindow;
    ModelerView* view;
};

// The interface a widget of the main window belongs to, found through its window.
UserInterface* UserInterfaceOf(Fl_Widget* mainWindowChild);
