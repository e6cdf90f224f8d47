// Builds the main window (menu bar, control list, slider column) and the model window, and
// keeps the shown control rows in step with the list's selection.
#include "shell/user_interface.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "files/replace_file.h"

#include "shell/file_chooser.h"
#include "shell/menu_commands.h"
#include "shell/modeler_application.h"
#include "viewing/modeler_view.h"
#include "viewing/view_projection.h"

const char kProgramTitle[] = "Zarvek Modeler (Ostra)";

UserInterface::UserInterface() {
    mainWindow = new Fl_Window(395, 326, kProgramTitle);
    // The alerts are the program's, and say so in their windows' titles.
    fl_message_title_default(kProgramTitle);
    mainWindow->callback(OnWindowClose, this);
    mainWindow->when(FL_WHEN_NEVER);

    menuBar = new Fl_Menu_Bar(0, 0, 395, 25);
    menuBar->menu(MainMenuItems);

    controlList = new Fl_Browser(0, 25, 140, 300, "Controls");
    controlList->type(FL_MULTI_BROWSER);
    controlList->textsize(10);
    controlList->callback(OnControlListPicked);
    mainWindow->resizable(controlList);

    sliderScroll = new Fl_Scroll(145, 25, 250, 300);
    sliderScroll->type(Fl_Scroll::VERTICAL_ALWAYS);
    sliderScroll->when(FL_WHEN_CHANGED);

    sliderColumn = new Fl_Pack(145, 25, 225, 300);
    sliderColumn->end();
    sliderScroll->end();
    mainWindow->end();

    modelWindow = new Fl_Window(kViewWidth, kViewHeight, "Model");
    modelWindow->callback(OnWindowClose, this);
    modelWindow->when(FL_WHEN_NEVER);
    // One row short of the window, as the view has always been made; resizable, it fills
    // the window once shown.
    view = new ModelerView(0, 0, kViewWidth, kViewHeight - 1, "ModelerView");
    modelWindow->resizable(view);
    modelWindow->end();
}

UserInterface::~UserInterface() {
    delete bitmapChooser;
    delete fileChooser;
    delete modelWindow;
    delete mainWindow;
}

void UserInterface::AlertNotSaved(const char* kind, const char* path, const SaveResult& result) {
    ::SayNotSaved(kind, path, result);
    fl_alert("Error opening file.");
}

std::string UserInterface::AskForFile(FileChooser*& chooser, const char* title, const char* pattern,
                                      bool saving) {
    if (!chooser) {
        chooser = new FileChooser;
    }
    return chooser->Ask(title, pattern, saving);
}

void UserInterface::ShowAll() {
    mainWindow->show();
    modelWindow->show();
    view->show();
}

void UserInterface::HideAll() {
    mainWindow->hide();
    modelWindow->hide();
}

void UserInterface::OnWindowClose(Fl_Widget* window, void*) {
    UserInterface* ui = static_cast<UserInterface*>(window->user_data());
    // Escape runs this callback too; only the window manager's close request closes.
    if (Fl::event() == FL_CLOSE) {
        ui->HideAll();
    }
}

void UserInterface::OnControlListPicked(Fl_Widget* list, void*) {
    UserInterface* ui = UserInterfaceOf(list);
    ModelerApplication* app = ModelerApplication::Singleton();
    for (int i = 0; i < app->ControlCount(); ++i) {
        if (ui->controlList->selected(i + 1)) {
            app->ShowControlRow(i);
        } else {
            app->HideControlRow(i);
        }
    }
}

UserInterface* UserInterfaceOf(Fl_Widget* mainWindowChild) {
    return static_cast<UserInterface*>(mainWindowChild->parent()->user_data());
}
