// The X class and icons that every window of the program carries.
#include "shell/window_identity.h"

#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

const char* const kWindowClass = "zarvek-modeler";

void GiveWindowsTheirIdentity() {
    Fl_Window::default_xclass(kWindowClass);
    std::vector<std::unique_ptr<Fl_PNG_Image>> images;
    std::vector<const Fl_RGB_Image*> icons;
    for (int i = 0; i < kWindowIconCount; ++i) {
        const EmbeddedIcon& icon = kWindowIcons[i];
        images.emplace_back(new Fl_PNG_Image(nullptr, icon.png, icon.bytes));
        if (images.back()->w() == icon.size) {
            icons.push_back(images.back().get());
        }
    }
    // The window keeps copies of the icons.
    Fl_Window::default_icons(icons.data(), int(icons.size()));
}
