// What lets a desktop match the program's windows to its entry: their X class and icon.
#pragma once

// The X class of every window, as the desktop entry's StartupWMClass names it.
extern const char* const kWindowClass;

struct EmbeddedIcon {
    int size;  // pixels a side
    const unsigned char* png;
    int bytes;
};

// The icon at each size, built into the program from data/icons.
extern const EmbeddedIcon kWindowIcons[];
extern const int kWindowIconCount;

// Gives every window made from now on the class and the icons.
void GiveWindowsTheirIdentity();
