// Tracing a picture of a scene: a pinhole camera, ambient plus Lambert light from each
// directional light with hard shadows, a grid of samples in each pixel, on every core in
// tiles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zul_trace/trace_scene.h"
#include "zul_trace/trace_settings.h"

// The ambient light every surface receives, as GL's default light model gives.
constexpr double kAmbientLight = 0.2;

struct TraceCounts {
    uint64_t cameraRays = 0;
    uint64_t shadowRays = 0;
};

// The camera a picture is taken with.
struct PinholeCamera {
    Vec3 position, forward, right, up;  // right and up scaled to the picture's half extent
    double pixelWidth, pixelHeight;     // a pixel's extent, of the picture's 2
    double sampleSide;                  // a sample's extent, of a pixel's 1
    // The depths seen: the model window's near and far planes for the eye camera, which
    // stands for the window; everything from the file's own camera. A camera ray's
    // direction is one unit deep, so these are lengths of it.
    double nearest = 0, farthest = INFINITY;
};

PinholeCamera CameraFor(const Scene& scene, const TraceOptions& options);

// Where sample sx of the grid in column x lies across the picture, from -1 to 1, and where
// sample sy in row y (counting from the top) lies up it.
inline double CameraAcross(const PinholeCamera& c, int x, int sx) {
    return (x + (sx + 0.5) * c.sampleSide) * c.pixelWidth - 1;
}
inline double CameraUp(const PinholeCamera& c, int y, int sy) {
    return 1 - (y + (sy + 0.5) * c.sampleSide) * c.pixelHeight;
}

// The direction of sample (sx, sy) of the grid in pixel (x, y), counting rows from the top;
// the picture's up is +y. Summed from the left, so that the part from forward and across is
// the same for every sample of a column.
inline Vec3 CameraRay(const PinholeCamera& c, int x, int y, int sx, int sy) {
    return c.forward + CameraAcross(c, x, sx) * c.right + CameraUp(c, y, sy) * c.up;
}

// The ray toward a light from where a ray from origin along direction met a surface: false
// when the surface faces away from the light. lambert is the cosine of the light's angle.
bool ShadowRay(const TraceHit& hit, Vec3 origin, Vec3 direction, const SceneLight& light,
               Vec3* shadowOrigin, Vec3* toLight, double* lambert);

// The colours that up to TraceScene::kPacket rays from origin along directions see where
// they met hits: the ambient light, and each light that reaches the point, times the
// material's colours. The shadow rays toward each light go to Embree as one packet. False
// where no ray met anything: every colour is black, and colours is left as it was.
bool HitColours(const Scene& scene, const TraceScene& traced, const TraceHit* hits, Vec3 origin,
                const Vec3* directions, int count, Vec3* colours, TraceCounts* counts);

// The colour, from 0 to 1 in each channel, that a ray from origin along direction sees.
Vec3 RayColour(const Scene& scene, const TraceScene& traced, Vec3 origin, Vec3 direction,
               TraceCounts* counts);

// The tiles a picture is traced in.
int TileCount(const TraceOptions& options);

// Rows of red, green, blue bytes, bottom row first, and the rays traced added to counts.
// tileDone is called, from one tracing thread at a time, after each tile, with the tiles
// done so far and their number.
std::vector<unsigned char> TracePicture(const Scene& scene, const TraceScene& traced,
                                        const TraceOptions& options, TraceCounts* counts,
                                        const std::function<void(int, int)>& tileDone);
