// Reading and writing position files: the camera line, then one "index value" line per control.
#include "files/position_file.h"

#include <fcntl.h>

#include <array>
#include <istream>
#include <string>

#include "files/open_file.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "viewing/orbit_camera.h"
CameraNumbers NumbersOf(const CameraPlacement& c) {
    return {c.elevation, c.azimuth, c.dolly, c.twist, c.target.x, c.target.y, c.target.z};
}

CameraPlacement PlacementOfNumbers(const CameraNumbers& n) {
    return {n[0], n[1], n[2], n[3], Vector3(n[4], n[5], n[6])};
}

CameraPlacement PlacementOf(const OrbitCamera& c) {
    return {c.Elevation(), c.Azimuth(), c.Dolly(), c.Twist(), c.Target()};
}

void PlaceCamera(const CameraPlacement& placement, OrbitCamera* camera) {
    camera->AssignElevation(placement.elevation);
    camera->AssignAzimuth(placement.azimuth);
    camera->AssignDolly(placement.dolly);
    camera->AssignTwist(placement.twist);
    camera->AssignTarget(placement.target);
}

bool WritePositions(FILE* file, const CameraPlacement& camera, const std::vector<double>& values) {
    const char* gap = "";
    for (float number : NumbersOf(camera)) {
        std::fprintf(file, "%s%f", gap, double(number));
        gap = " ";
    }
    std::fputc('\n', file);
    for (size_t i = 0; i < values.size(); ++i) {
        std::fprintf(file, "%d %f\n", int(i), values[i]);
    }
    return !std::ferror(file);
}

SaveResult WritePositionFile(const char* path, const CameraPlacement& camera,
                             const std::vector<double>& values) {
    Replacement save = BeginReplacement(path, "w");
    if (save.file) {
        WritePositions(save.file, camera, values);
    }
    // What could not be written is the stream's error, which fails the finish.
    return FinishReplacement(save);
}

bool ReadPositions(std::istream& in, int controlCount, CameraPlacement* camera,
                   std::vector<std::optional<float>>* controls) {
    CameraNumbers read;
    for (float& number : read) {
        if (!(in >> number)) {
            return false;
        }
    }
    std::vector<std::optional<float>> values(controlCount);
    // An unsigned read would wrap a negative index onto a control, so a minus sign ends the
    // reading first; read wide, so that no index beyond an int wraps either.
    // A value is read in single precision, as the camera's numbers are, and widened where it
    // is applied: "33.3" loads as 33.299999237060547.
    unsigned long long index;
    float value;
    while ((in >> std::ws).peek() != '-' && in >> index >> value &&
           index < (unsigned long long)controlCount) {
        values[index] = value;
    }
    *camera = PlacementOfNumbers(read);
    *controls = std::move(values);
    return true;
}

bool ReadPositionFile(const char* path, int controlCount, CameraPlacement* camera,
                      std::vector<std::optional<float>>* controls) {
    FILE* file = OpenFileWithoutWaiting(path, O_RDONLY, "r");
    bool read = false;
    std::string why;
    if (file) {
        FileReadBuffer buffer(file);
        std::istream in(&buffer);
        read = ReadPositions(in, controlCount, camera, controls);
        if (!read) {
            // What cannot be read at all is no file; a file is told where its camera failed.
            std::string notAFile = WhyNotAFile(path, fileno(file));
            why = notAFile.empty() ? ": the camera's seven numbers are not there (line " +
                                         std::to_string(buffer.Line()) + ")"
                                   : ": it " + notAFile;
        }
        std::fclose(file);
    } else {
        why = WhyNotUsable(path, errno);
    }
    if (!read) {
        std::fprintf(stderr, "Error: couldn't read position file %s%s\n", ShownName(path).c_str(),
                     why.c_str());
    }
    return read;
}
