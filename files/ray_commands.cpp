// The "Save Raytracer File" command: the view drawn into a ray file.
#include <FL/fl_ask.H>

#include "drawing/ray_file.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

void UserInterface::ExportRayScene() {
    std::string path = AskForFile(fileChooser, "Save RAY File", "*.ray");
    if (!path.empty()) {
        ExportRaySceneTo(path.c_str());
    }
}

void UserInterface::ExportRaySceneTo(const char* path) {
    RayFileOpen ray(path);
    if (!ray.Begun()) {
        fl_alert("Error opening file.");
        return;
    }
    // The primitives read the modelview of the view's own context.
    view->make_current();
    view->draw();
    bool written = ray.Finish();
    view->redraw();
    // A file that filled the disk part-way is no saved scene.
    if (!written) {
        fl_alert("Error opening file.");
    }
}
