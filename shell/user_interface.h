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

    void ShowAll();
    void HideAll();

    static void OnWindowClose(Fl_Widget* window, void* userData);
    static void OnControlListPicked(Fl_Widget* list, void* userData);

    // The File menu's commands.
    void ExportRayScene();
    void ExportViewBitmap();
    void SavePositions();
    void LoadPositions();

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
