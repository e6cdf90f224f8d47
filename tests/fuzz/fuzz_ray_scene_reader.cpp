// libFuzzer target: any bytes as a ray file. The reader must either refuse the file with a
// message that says where, or give a scene within its limits: finite numbers only, and
// faces whose points the mesh has.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zul_trace/scene_parser.h"

namespace {

void CheckFinite(Vec3 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        std::abort();
    }
}

void CheckObject(const SceneObject& object, const SceneLimits& limits) {
    for (const auto& row : object.toScene.m) {
        for (double x : row) {
            if (std::isnan(x)) {
                std::abort();
            }
        }
    }
    CheckFinite(object.material.diffuse);
    CheckFinite(object.material.ambient);
    if (object.points.size() > limits.points || object.faces.size() > limits.faces) {
        std::abort();
    }
    for (Vec3 p : object.points) {
        CheckFinite(p);
    }
    for (const auto& face : object.faces) {
        for (int index : face) {
            if (index < 0 || size_t(index) >= object.points.size()) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Scene scene;
    std::string error;
    SceneLimits limits;
    if (!ParseScene(text, "fuzz.ray", &scene, &error, limits)) {
        // "fuzz.ray:LINE:COLUMN: expected ..."
        if (error.compare(0, 9, "fuzz.ray:") != 0 ||
            error.find(": expected ") == std::string::npos) {
            std::abort();
        }
        return 0;
    }
    CheckFinite(scene.camera.position);
    CheckFinite(scene.camera.direction);
    for (const SceneLight& light : scene.lights) {
        CheckFinite(light.direction);
        CheckFinite(light.colour);
    }
    if (scene.objects.size() > limits.objects) {
        std::abort();
    }
    for (const SceneObject& object : scene.objects) {
        CheckObject(object, limits);
    }
    return 0;
}
