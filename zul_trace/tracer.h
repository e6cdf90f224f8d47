// Tracing a picture of a scene: a pinhole camera, ambient plus Lambert light from each
// directional light with hard shadows, a grid of samples in each pixel, on every core in
// tiles.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "zul_trace/trace_scene.h"

// The ambient light every surface receives, as GL's default light model gives.
constexpr double kAmbientLight = 0.2;

struct TraceOptions {
    int width = 640;
    int height = 480;
    int samples = 1;         // an samples x samples grid in each pixel
    bool eyeCamera = false;  // from the origin down -z, instead of the file's camera
    int threads = 0;         // 0 for every core
};

struct TraceCounts {
    std::atomic<uint64_t> cameraRays{0};
    std::atomic<uint64_t> shadowRays{0};
};

// The camera a picture is taken with.
struct PinholeCamera {
    Vec3 position, forward, right, up;  // right and up scaled to the picture's half extent
};

PinholeCamera CameraFor(const Scene& scene, const TraceOptions& options);

// The colour, from 0 to 1 in each channel, that a ray from origin along direction sees.
Vec3 RayColour(const Scene& scene, const TraceScene& traced, Vec3 origin, Vec3 direction,
               TraceCounts* counts);

// The tiles a picture is traced in.
int TileCount(const TraceOptions& options);

// Rows of red, green, blue bytes, bottom row first. tileDone is called, from one tracing
// thread at a time, after each tile, with the tiles done so far and their number.
std::vector<unsigned char> TracePicture(const Scene& scene, const TraceScene& traced,
                                        const TraceOptions& options, TraceCounts* counts,
                                        const std::function<void(int, int)>& tileDone);
