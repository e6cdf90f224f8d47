// The "Save Position File" and "Open Position File" commands: the camera and every control
// to a file, and back.
#include "files/position_file.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

void UserInterface::SavePositions() {
    std::string path = AskForFile(fileChooser, "Save .pos File", "*.pos", true);
    if (!path.empty()) {
        SavePositionsTo(path.c_str());
    }
}

void UserInterface::SavePositionsTo(const char* path) {
    ModelerApplication* app = ModelerApplication::Singleton();
    std::vector<double> values;
    // A value's place in the vector is the index written beside it, and loading hands it back to
    // the control of that index.
    for (int i = 0; i < app->ControlCount(); ++i) {
        values.push_back(app->SliderValue(i));
    }
    if (SaveResult saved = WritePositionFile(path, PlacementOf(*view->camera), values); !saved) {
        AlertNotSaved("position file", path, saved);
    }
}

void UserInterface::LoadPositions() {
    std::string path = AskForFile(fileChooser, "Open .pos File", "*.pos", false);
    if (!path.empty()) {
        LoadPositionsFrom(path.c_str());
    }
}

// Everything is read into locals first, so a file that fails leaves the camera and controls as
// they were; ReadPositionFile has by then reported why.
bool UserInterface::LoadPositionsFrom(const char* path) {
    ModelerApplication* app = ModelerApplication::Singleton();
    CameraPlacement camera;
    std::vector<std::optional<float>> values;
    if (!ReadPositionFile(path, app->ControlCount(), &camera, &values)) {
        return false;
    }
    PlaceCamera(camera, view->camera);
    for (size_t i = 0; i < values.size(); ++i) {
        // A control the file gives no value for keeps its present one: with four controls and the
        // single pair "2 0.5", only control 2 is set.
        if (values[i]) {
            app->SetSliderValue(int(i), *values[i]);
        }
    }
    // Reached only after a successful read, even one that held no control values.
    app->controlsRestored = true;
    view->redraw();
    return true;
}
