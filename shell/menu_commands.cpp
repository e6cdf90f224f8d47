// The menu table and its commands. The divider after "Wireframe" also splits the View menu
// into two independent radio groups: the draw modes and the qualities.
#include "shell/menu_commands.h"

#include <FL/Fl_Menu_.H>

#include <cstdint>

#include "drawing/draw_settings.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

namespace {

template <void (UserInterface::*command)()>
void RunFileCommand(Fl_Widget* menuBar, void*) {
    (UserInterfaceOf(menuBar)->*command)();
}

// A radio item's value, kept in the item's user data as a whole number.
template <typename Value>
void* ItemValue(Value value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

template <typename Value>
Value ValueOfItem(void* data) {
    return static_cast<Value>(reinterpret_cast<intptr_t>(data));
}

// The draw modes' radio group: the picked item holds its mode.
void SelectRenderMode(Fl_Widget* menuBar, void* mode) {
    SetRenderMode(ValueOfItem<RenderMode>(mode));
    UserInterfaceOf(menuBar)->view->redraw();
}

// The qualities' radio group, likewise.
void SelectQualityLevel(Fl_Widget* menuBar, void* level) {
    SetQualityLevel(ValueOfItem<QualityLevel>(level));
    UserInterfaceOf(menuBar)->view->redraw();
}

// The toggle's mark is the item's own, in the table: the menu bar's picked item.
void ToggleAnimate(Fl_Widget* menuBar, void*) {
    const Fl_Menu_Item* item = static_cast<Fl_Menu_*>(menuBar)->mvalue();
    ModelerApplication::Singleton()->animateEnabled = item && item->value() != 0;
}

void ExitModeler(Fl_Widget* menuBar, void*) {
    UserInterfaceOf(menuBar)->HideAll();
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
    {"Normal", 0, SelectRenderMode, ItemValue(RenderMode::Normal), FL_MENU_RADIO | FL_MENU_VALUE,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Flat Shaded", 0, SelectRenderMode, ItemValue(RenderMode::FlatShaded), FL_MENU_RADIO,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Wireframe", 0, SelectRenderMode, ItemValue(RenderMode::Wireframe),
     FL_MENU_RADIO | FL_MENU_DIVIDER, FL_NORMAL_LABEL, 0, 14, 0},
    {"High Quality", 0, SelectQualityLevel, ItemValue(QualityLevel::High), FL_MENU_RADIO,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Medium Quality", 0, SelectQualityLevel, ItemValue(QualityLevel::Medium),
     FL_MENU_RADIO | FL_MENU_VALUE, FL_NORMAL_LABEL, 0, 14, 0},
    {"Low Quality", 0, SelectQualityLevel, ItemValue(QualityLevel::Low), FL_MENU_RADIO,
     FL_NORMAL_LABEL, 0, 14, 0},
    {"Poor Quality", 0, SelectQualityLevel, ItemValue(QualityLevel::Poor), FL_MENU_RADIO,
     FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Animate", 0, nullptr, nullptr, FL_SUBMENU, FL_NORMAL_LABEL, 0, 14, 0},
    {"Enable", 0, ToggleAnimate, nullptr, FL_MENU_TOGGLE, FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};
