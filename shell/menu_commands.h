// The main window's menu table (File, View, Animate) and the commands behind its items.
#pragma once

#include <FL/Fl_Menu_Item.H>

// Used in place by the menu bar, so the radio and toggle marks live in the table.
extern Fl_Menu_Item MainMenuItems[];
// The "Enable" item of the Animate menu.
extern Fl_Menu_Item* const animateEnableItem;

void SelectNormal(Fl_Widget* menuBar, void*);
void SelectFlatShaded(Fl_Widget* menuBar, void*);
void SelectWireframe(Fl_Widget* menuBar, void*);
void SelectHighQuality(Fl_Widget* menuBar, void*);
void SelectMediumQuality(Fl_Widget* menuBar, void*);
void SelectLowQuality(Fl_Widget* menuBar, void*);
void SelectPoorQuality(Fl_Widget* menuBar, void*);
void ToggleAnimate(Fl_Widget* menuBar, void*);
void ExitModeler(Fl_Widget* menuBar, void*);
