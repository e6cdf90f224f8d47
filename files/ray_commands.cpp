// The "Save Raytracer File" command: the view drawn into a ray file.
#include "drawing/ray_file.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

void UserInterface::ExportRayScene() {
    std::string path = AskForFile(fileChooser, "Save RAY File", "*.ray", true);
    if (!path.empty()) {
        ExportRaySceneTo(path.c_str());
    }
}

void UserInterface::ExportRaySceneTo(const char* path) {
    RayFileOpen ray(path);
    if (!ray.Begun()) {
        AlertNotSaved("ray file", path, ray.Finish());
        return;
    }
    // The primitives read the modelview of the view's own context.
    view->make_current();
    view->draw();
    // A file that filled the disk part-way is no saved scene.
    if (SaveResult saved = ray.Finish(); !saved) {
        AlertNotSaved("ray file", path, saved);
    }
    view->redraw();
}
