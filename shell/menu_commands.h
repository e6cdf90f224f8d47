// The main window's menu table (File, View, Animate) and the commands behind its items.
#pragma once

#include <FL/Fl_Menu_Item.H>

// Used in place by the menu bar, so the radio and toggle marks live in the table. Each radio
// group's items share one command and hold their value; the File commands are the user
// interface's own.
extern Fl_Menu_Item MainMenuItems[];
