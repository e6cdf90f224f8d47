// The "Save Position File" and "Open Position File" commands: the camera and every control
// to a file, and back.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include "files/position_file.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

void UserInterface::SavePositions() {
    if (const char* path = fl_file_chooser("Save .pos File", "*.pos", nullptr, 0)) {
        SavePositionsTo(path);
    }
}

void UserInterface::SavePositionsTo(const char* path) {
    ModelerApplication* app = ModelerApplication::Singleton();
    std::vector<double> values;
    for (int i = 0; i < app->ControlCount(); ++i) {
        values.push_back(app->SliderValue(i));
    }
    if (!WritePositionFile(path, PlacementOf(*view->camera), values)) {
        fl_alert("Error opening file.");
    }
}

void UserInterface::LoadPositions() {
    if (const char* path = fl_file_chooser("Open .pos File", "*.pos", nullptr, 0)) {
        LoadPositionsFrom(path);
    }
}

bool UserInterface::LoadPositionsFrom(const char* path) {
    ModelerApplication* app = ModelerApplication::Singleton();
    CameraPlacement camera;
    std::vector<std::optional<float>> values;
    if (!ReadPositionFile(path, app->ControlCount(), &camera, &values)) {
        return false;
    }
    PlaceCamera(camera, view->camera);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            app->SetSliderValue(int(i), *values[i]);
        }
    }
    app->controlsRestored = true;
    view->redraw();
    return true;
}
