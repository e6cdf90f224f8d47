// The "Save Position File" and "Open Position File" commands: the camera and every control
// to a file, and back.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>
#include <fcntl.h>

#include <istream>

#include "files/open_file.h"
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
    const OrbitCamera& c = *view->camera;
    CameraPlacement camera = {c.Elevation(), c.Azimuth(), c.Dolly(), c.Twist(), c.Target()};
    ModelerApplication* app = ModelerApplication::Singleton();
    std::vector<double> values;
    for (int i = 0; i < app->ControlCount(); ++i) {
        values.push_back(app->SliderValue(i));
    }
    if (!WritePositionFile(path, camera, values)) {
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
    FILE* file = OpenFileWithoutWaiting(path, O_RDONLY, "r");
    bool read = false;
    if (file) {
        FileReadBuffer buffer(file);
        std::istream in(&buffer);
        read = ReadPositions(in, app->ControlCount(), &camera, &values);
        std::fclose(file);
    }
    if (!read) {
        std::fprintf(stderr, "Error: couldn't read position file %s\n", path);
        return false;
    }

    OrbitCamera& c = *view->camera;
    c.AssignElevation(camera.elevation);
    c.AssignAzimuth(camera.azimuth);
    c.AssignDolly(camera.dolly);
    c.AssignTwist(camera.twist);
    c.AssignTarget(camera.target);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            app->SetSliderValue(int(i), *values[i]);
        }
    }
    app->controlsRestored = true;
    view->redraw();
    return true;
}
