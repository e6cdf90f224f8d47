// Reading and writing position files, and the commands that save and restore the pose.
#include "files/position_file.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <fcntl.h>

#include <algorithm>

#include "files/open_file.h"
#include "files/replace_file.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

bool WritePositions(FILE* file, const CameraNumbers camera, const std::vector<double>& values) {
    const float* c = camera;
    std::fprintf(file, "%f %f %f %f %f %f %f\n", double(c[0]), double(c[1]), double(c[2]),
                 double(c[3]), double(c[4]), double(c[5]), double(c[6]));
    for (size_t i = 0; i < values.size(); ++i) {
        std::fprintf(file, "%d %f\n", int(i), values[i]);
    }
    return !std::ferror(file);
}

bool WritePositionFile(const char* path, const CameraNumbers camera,
                       const std::vector<double>& values) {
    Replacement save = BeginReplacement(path, "w");
    if (!save.file) {
        return false;
    }
    bool written = WritePositions(save.file, camera, values);
    return FinishReplacement(save) && written;
}

bool ReadPositions(std::istream& in, int controlCount, CameraNumbers camera,
                   std::vector<std::optional<float>>* controls) {
    CameraNumbers numbers;
    for (float& number : numbers) {
        if (!(in >> number)) {
            return false;
        }
    }
    std::vector<std::optional<float>> values(controlCount);
    // An unsigned read would wrap a negative index onto a control, so a minus sign ends the
    // reading first; read wide, so that no index beyond an int wraps either.
    unsigned long long index;
    float value;
    while ((in >> std::ws).peek() != '-' && in >> index >> value &&
           index < (unsigned long long)controlCount) {
        values[index] = value;
    }
    std::copy(numbers, numbers + 7, camera);
    *controls = std::move(values);
    return true;
}

void UserInterface::SavePositions() {
    if (const char* path = fl_file_chooser("Save .pos File", "*.pos", nullptr, 0)) {
        SavePositionFile(path);
    }
}

void UserInterface::SavePositionFile(const char* path) {
    const OrbitCamera& c = *view->camera;
    Vector3 target = c.Target();
    CameraNumbers camera = {c.Elevation(), c.Azimuth(), c.Dolly(), c.Twist(),
                            target.x,      target.y,    target.z};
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
        LoadPositionFile(path);
    }
}

bool UserInterface::LoadPositionFile(const char* path) {
    ModelerApplication* app = ModelerApplication::Singleton();
    CameraNumbers camera;
    std::vector<std::optional<float>> values;
    FILE* file = OpenFileWithoutWaiting(path, O_RDONLY, "r");
    bool read = false;
    if (file) {
        FileReadBuffer buffer(file);
        std::istream in(&buffer);
        read = ReadPositions(in, app->ControlCount(), camera, &values);
        std::fclose(file);
    }
    if (!read) {
        std::fprintf(stderr, "Error: couldn't read position file %s\n", path);
        return false;
    }

    OrbitCamera& c = *view->camera;
    c.AssignElevation(camera[0]);
    c.AssignAzimuth(camera[1]);
    c.AssignDolly(camera[2]);
    c.AssignTwist(camera[3]);
    c.AssignTarget(Vector3(camera[4], camera[5], camera[6]));
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            app->SetSliderValue(int(i), *values[i]);
        }
    }
    app->controlsRestored = true;
    view->redraw();
    return true;
}
