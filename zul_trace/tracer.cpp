// The camera's rays, the shading of what they meet, and the tiles shared among threads.
#include "zul_trace/tracer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int kTileSide = 32;

Vec3 Normalised(Vec3 v) {
    return (1 / std::sqrt(Dot(v, v))) * v;
}

unsigned char Byte(double channel) {
    return (unsigned char)std::lround(255 * channel);
}

}  // namespace

PinholeCamera CameraFor(const Scene& scene, const TraceOptions& options) {
    SceneCamera c = options.eyeCamera ? SceneCamera() : scene.camera;
    PinholeCamera camera;
    camera.position = c.position;
    camera.forward = Normalised(c.direction);
    Vec3 up{0, 1, 0};
    // Looking straight up or down, +y cannot be up; the picture's up is then -z or +z.
    if (Dot(Cross(camera.forward, up), Cross(camera.forward, up)) < 1e-20) {
        up = {0, 0, camera.forward.y > 0 ? 1.0 : -1.0};
    }
    Vec3 right = Normalised(Cross(camera.forward, up));
    Vec3 trueUp = Cross(right, camera.forward);
    double halfHeight = std::tan(c.fov * M_PI / 360);
    double aspect = double(options.width) / double(options.height);
    camera.right = (halfHeight * aspect) * right;
    camera.up = halfHeight * trueUp;
    return camera;
}

Vec3 RayColour(const Scene& scene, const TraceScene& traced, Vec3 origin, Vec3 direction,
               TraceCounts* counts) {
    counts->cameraRays.fetch_add(1, std::memory_order_relaxed);
    TraceHit hit = traced.Intersect(origin, direction);
    if (hit.object < 0) {
        return {0, 0, 0};
    }
    const Material& material = scene.objects[hit.object].material;
    Vec3 point = origin + hit.distance * direction;
    // Off the surface by a little more than single precision resolves at this distance.
    double scale = std::max({1.0, std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    Vec3 shadowOrigin = point + (1e-4 * scale) * hit.normal;
    Vec3 light{0, 0, 0};
    for (const SceneLight& l : scene.lights) {
        Vec3 toLight = Normalised(-1 * l.direction);
        double lambert = Dot(hit.normal, toLight);
        if (lambert <= 0) {
            continue;
        }
        counts->shadowRays.fetch_add(1, std::memory_order_relaxed);
        if (!traced.Occluded(shadowOrigin, toLight)) {
            light = light + lambert * l.colour;
        }
    }
    return kAmbientLight * material.ambient + light * material.diffuse;
}

int TileCount(const TraceOptions& options) {
    return ((options.width + kTileSide - 1) / kTileSide) *
           ((options.height + kTileSide - 1) / kTileSide);
}

std::vector<unsigned char> TracePicture(const Scene& scene, const TraceScene& traced,
                                        const TraceOptions& options, TraceCounts* counts,
                                        const std::function<void(int, int)>& tileDone) {
    int w = options.width, h = options.height, n = options.samples;
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    PinholeCamera camera = CameraFor(scene, options);
    int columns = (w + kTileSide - 1) / kTileSide, tiles = TileCount(options);
    std::atomic<int> next{0}, done{0};
    std::mutex reporting;
    auto work = [&] {
        for (int tile; (tile = next.fetch_add(1)) < tiles;) {
            int x0 = tile % columns * kTileSide, y0 = tile / columns * kTileSide;
            for (int y = y0; y < std::min(h, y0 + kTileSide); ++y) {
                for (int x = x0; x < std::min(w, x0 + kTileSide); ++x) {
                    Vec3 sum{0, 0, 0};
                    for (int sy = 0; sy < n; ++sy) {
                        for (int sx = 0; sx < n; ++sx) {
                            // y counts rows from the top; the picture's up is +y.
                            double u = 2 * (x + (sx + 0.5) / n) / w - 1;
                            double v = 1 - 2 * (y + (sy + 0.5) / n) / h;
                            Vec3 d = camera.forward + u * camera.right + v * camera.up;
                            Vec3 c = RayColour(scene, traced, camera.position, d, counts);
                            sum = sum + Vec3{std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0),
                                             std::clamp(c.z, 0.0, 1.0)};
                        }
                    }
                    unsigned char* p = &pixels[3 * (size_t(h - 1 - y) * w + x)];
                    for (int k = 0; k < 3; ++k) {
                        double channel = k == 0 ? sum.x : k == 1 ? sum.y : sum.z;
                        p[k] = Byte(channel / (n * n));
                    }
                }
            }
            std::lock_guard<std::mutex> lock(reporting);
            tileDone(++done, tiles);
        }
    };
    int threads =
        options.threads > 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (int i = 1; i < std::min(threads, tiles); ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return pixels;
}
