// The menu table and its commands. The divider after "Wireframe" also splits the View menu
// into two independent radio groups: the draw modes and the qualities.
#include "shell/menu_commands.h"

#include "drawing/draw_settings.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

namespace {

template <void (UserInterface::*command)()>
void RunFileCommand(Fl_Widget* menuBar, void*) {
    (UserInterfaceOf(menuBar)->*command)();
}

void SetModeAndRedraw(Fl_Widget* menuBar, int mode) {
    SetRenderMode(mode);
    UserInterfaceOf(menuBar)->view->redraw();
}

void SetQualityAndRedraw(Fl_Widget* menuBar, int level) {
    SetQualityLevel(level);
    UserInterfaceOf(menuBar)->view->redraw();
}

}  // namespace

Fl_Menu_Item MainMenuItems[] = {
    {"File", 0, nullptr, nullptr, FL_SUBMENU, FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Raytracer File", 0, RunFileCommand<&UserInterface::ExportRayScene>, nullptr, 0,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Bitmap File", 0, RunFileCommand<&UserInterface::ExportViewBitmap>, nullptr,
     FL_MENU_DIVIDER, FL_NORMAL_LABEL, 0, 14, 0},
    {"Open Position File", 0, RunFileCommand<&UserInterface::LoadPositions>, nullptr, 0,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Position File", 0, RunFileCommand<&UserInterface::SavePositions>, nullptr,
     FL_MENU_DIVIDER, FL_NORMAL_LABEL, 0, 14, 0},
    {"Exit", 0, ExitModeler, nullptr, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"View", 0, nullptr, nullptr, FL_SUBMENU, FL_NORMAL_LABEL, 0, 14, 0},
    {"Normal", 0, SelectNormal, nullptr, FL_MENU_RADIO | FL_MENU_VALUE, FL_NORMAL_LABEL, 0, 14, 0},
    {"Flat Shaded", 0, SelectFlatShaded, nullptr, FL_MENU_RADIO, FL_NORMAL_LABEL, 0, 14, 0},
    {"Wireframe", 0, SelectWireframe, nullptr, FL_MENU_RADIO | FL_MENU_DIVIDER, FL_NORMAL_LABEL, 0,
     14, 0},
    {"High Quality", 0, SelectHighQuality, nullptr, FL_MENU_RADIO, FL_NORMAL_LABEL, 0, 14, 0},
    {"Medium Quality", 0, SelectMediumQuality, nullptr, FL_MENU_RADIO | FL_MENU_VALUE,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Low Quality", 0, SelectLowQuality, nullptr, FL_MENU_RADIO, FL_NORMAL_LABEL, 0, 14, 0},
    {"Poor Quality", 0, SelectPoorQuality, nullptr, FL_MENU_RADIO, FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Animate", 0, nullptr, nullptr, FL_SUBMENU, FL_NORMAL_LABEL, 0, 14, 0},
    {"Enable", 0, ToggleAnimate, nullptr, FL_MENU_TOGGLE, FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

Fl_Menu_Item* const animateEnableItem = &MainMenuItems[17];

void SelectNormal(Fl_Widget* menuBar, void*) {
    SetModeAndRedraw(menuBar, Normal);
}
void SelectFlatShaded(Fl_Widget* menuBar, void*) {
    SetModeAndRedraw(menuBar, FlatShaded);
}
void SelectWireframe(Fl_Widget* menuBar, void*) {
    SetModeAndRedraw(menuBar, Wireframe);
}
void SelectHighQuality(Fl_Widget* menuBar, void*) {
    SetQualityAndRedraw(menuBar, High);
}
void SelectMediumQuality(Fl_Widget* menuBar, void*) {
    SetQualityAndRedraw(menuBar, Medium);
}
void SelectLowQuality(Fl_Widget* menuBar, void*) {
    SetQualityAndRedraw(menuBar, Low);
}
void SelectPoorQuality(Fl_Widget* menuBar, void*) {
    SetQualityAndRedraw(menuBar, Poor);
}

void ToggleAnimate(Fl_Widget*, void*) {
    ModelerApplication::Singleton()->animateEnabled = animateEnableItem->value() != 0;
}

void ExitModeler(Fl_Widget* menuBar, void*) {
    UserInterfaceOf(menuBar)->HideAll();
}
