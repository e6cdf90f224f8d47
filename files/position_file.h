// Position files: the view's camera and every control value, as text that loads again.
#pragma once

#include <array>
#include <cstdio>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <vector>

#include "files/save_result.h"
#include "viewing/vector_math.h"

class OrbitCamera;

// The camera as a position file holds it.
struct CameraPlacement {
    float elevation = 0;
    float azimuth = 0;
    float dolly = 0;
    float twist = 0;
    Vector3 target;
};

// The camera's numbers, in the order a position file holds them, each with the name a mesh
// records it by and whether it is an angle (radians), which a way through cameras takes the
// shorter way round.
struct CameraNumber {
    const char* name;
    bool angle;
};
constexpr CameraNumber kCameraNumbers[] = {
    {"elevation", true}, {"azimuth", true},   {"dolly", false},    {"twist", true},
    {"target x", false}, {"target y", false}, {"target z", false},
};
constexpr size_t kCameraNumberCount = std::size(kCameraNumbers);
using CameraNumbers = std::array<float, kCameraNumberCount>;
CameraNumbers NumbersOf(const CameraPlacement& camera);
CameraPlacement PlacementOfNumbers(const CameraNumbers& numbers);

// Where a camera stands, and a camera put there.
CameraPlacement PlacementOf(const OrbitCamera& camera);
void PlaceCamera(const CameraPlacement& placement, OrbitCamera* camera);

// Writes the camera line and one "index value" line per control; false on any failure.
bool WritePositions(FILE* file, const CameraPlacement& camera, const std::vector<double>& values);

// Saves a position file in place of path; a failure, with any earlier file there intact,
// when the file could not be created or written whole.
SaveResult WritePositionFile(const char* path, const CameraPlacement& camera,
                             const std::vector<double>& values);

// Reads the camera numbers, then index and value pairs, every number in single precision,
// up to the first pair that cannot be read as a text stream reads numbers (nan, inf and
// numbers beyond a float's range cannot), whose index has a minus sign, or whose index is
// not below controlCount; controls gets the last value read for each index. False, with nothing
// stored, when the camera numbers cannot be read.
bool ReadPositions(std::istream& in, int controlCount, CameraPlacement* camera,
                   std::vector<std::optional<float>>* controls);

// Reads the position file at path as ReadPositions does, without waiting on a pipe. When the
// file cannot be opened or its camera numbers read, it says so on standard error, with why
// (the system's reason, what the path is when it is no file, or the line where the camera
// failed), and returns false.
bool ReadPositionFile(const char* path, int controlCount, CameraPlacement* camera,
                      std::vector<std::optional<float>>* controls);
