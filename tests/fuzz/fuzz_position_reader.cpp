// libFuzzer target: any bytes as a position file. The reader must either refuse the file
// or give finite camera numbers and finite values for valid indices only.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "files/position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    CameraPlacement camera;
    std::vector<std::optional<float>> controls;
    if (ReadPositions(file, 31, &camera, &controls)) {
        const Vector3& t = camera.target;
        for (float number :
             {camera.elevation, camera.azimuth, camera.dolly, camera.twist, t.x, t.y, t.z}) {
            if (!std::isfinite(number)) {
                std::abort();
            }
        }
        if (controls.size() != 31) {
            std::abort();
        }
        for (const std::optional<float>& value : controls) {
            if (value && !std::isfinite(*value)) {
                std::abort();
            }
        }
    }
    return 0;
}
