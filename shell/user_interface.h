// The modeler's two windows and their widgets, and the commands that act on them.
#pragma once

#include <string>

class FileChooser;
class Fl_Browser;
class Fl_Menu_Bar;
class Fl_Pack;
class Fl_Scroll;
class Fl_Widget;
class Fl_Window;
class ModelerView;
struct SaveResult;

class UserInterface {
  public:
    // Builds both windows, hidden, with a placeholder view in the model window.
    UserInterface();
    // Destroys both windows, with every widget in them, and the file choosers.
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
    void ExportRaySceneTo(const char* path);
    void ExportViewBitmapTo(const char* path);
    void SavePositionsTo(const char* path);
    // False, with nothing changed, for a file that cannot be read as a position file.
    bool LoadPositionsFrom(const char* path);

    // Says on standard error which file of a kind ("ray file") could not be saved and why, as
    // the save's result tells, and shows the alert.
    static void AlertNotSaved(const char* kind, const char* path, const SaveResult& result);

    // Asks through chooser, made on first use, for the path of a file to save or to open;
    // empty when cancelled.
    static std::string AskForFile(FileChooser*& chooser, const char* title, const char* pattern,
                                  bool saving);

    Fl_Window* mainWindow;
    // Made when first asked for: the bitmap's own chooser, and the one the ray and position
    // files share.
    FileChooser* bitmapChooser = nullptr;
    FileChooser* fileChooser = nullptr;
    Fl_Menu_Bar* menuBar;
    Fl_Browser* controlList;
    Fl_Scroll* sliderScroll;
    Fl_Pack* sliderColumn;
    Fl_Window* modelWindow;
    ModelerView* view;
};

// The interface a widget of the main window belongs to, found through its window.
UserInterface* UserInterfaceOf(Fl_Widget* mainWindowChild);
