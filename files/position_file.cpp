// Reading and writing position files: the camera line, then one "index value" line per control.
#include "files/position_file.h"

#include <algorithm>

#include "files/replace_file.h"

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
