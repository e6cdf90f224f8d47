// The camera's rays, the shading of what they meet, and the tiles shared among threads.
#include "zul_trace/tracer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "shell/cores.h"

namespace {

constexpr int kTileSide = 32;

Vec3 Normalised(Vec3 v) {
    return (1 / std::sqrt(Dot(v, v))) * v;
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
    camera.pixelWidth = 2.0 / options.width;
    camera.pixelHeight = 2.0 / options.height;
    camera.sampleSide = 1.0 / options.samples;
    return camera;
}

bool ShadowRay(const TraceHit& hit, Vec3 origin, Vec3 direction, const SceneLight& light,
               Vec3* shadowOrigin, Vec3* toLight, double* lambert) {
    *toLight = Normalised(-1 * light.direction);
    *lambert = Dot(hit.normal, *toLight);
    if (*lambert <= 0) {
        return false;
    }
    Vec3 point = origin + hit.distance * direction;
    // Off the surface by a little more than single precision resolves at this distance.
    double scale = std::max({1.0, std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    *shadowOrigin = point + (1e-4 * scale) * hit.normal;
    return true;
}

Vec3 HitColour(const Scene& scene, const TraceScene& traced, const TraceHit& hit, Vec3 origin,
               Vec3 direction, TraceCounts* counts) {
    if (hit.object < 0) {
        return {0, 0, 0};
    }
    Vec3 light{0, 0, 0};
    for (const SceneLight& l : scene.lights) {
        Vec3 shadowOrigin, toLight;
        double lambert;
        if (!ShadowRay(hit, origin, direction, l, &shadowOrigin, &toLight, &lambert)) {
            continue;
        }
        ++counts->shadowRays;
        if (!traced.Occluded(shadowOrigin, toLight)) {
            light = light + lambert * l.colour;
        }
    }
    const Material& material = scene.objects[hit.object].material;
    return kAmbientLight * material.ambient + light * material.diffuse;
}

Vec3 RayColour(const Scene& scene, const TraceScene& traced, Vec3 origin, Vec3 direction,
               TraceCounts* counts) {
    ++counts->cameraRays;
    return HitColour(scene, traced, traced.Intersect(origin, direction), origin, direction, counts);
}

int TileCount(const TraceOptions& options) {
    return ((options.width + kTileSide - 1) / kTileSide) *
           ((options.height + kTileSide - 1) / kTileSide);
}

namespace {

// One picture's tracing, shared by the threads that take its tiles in turn.
class PictureJob {
  public:
    PictureJob(const Scene& scene, const TraceScene& traced, const TraceOptions& options)
        : scene(scene),
          traced(traced),
          options(options),
          camera(CameraFor(scene, options)),
          columns((options.width + kTileSide - 1) / kTileSide),
          tiles(TileCount(options)),
          pixels(size_t(options.width) * options.height * 3) {}

    // Takes tiles until none is left, then adds its rays to counts.
    void Work(TraceCounts* counts, const std::function<void(int, int)>& tileDone) {
        TraceCounts own;
        for (int tile; (tile = next.fetch_add(1)) < tiles;) {
            TraceTile(tile, &own);
            std::lock_guard<std::mutex> lock(reporting);
            tileDone(++done, tiles);
        }
        std::lock_guard<std::mutex> lock(reporting);
        counts->cameraRays += own.cameraRays;
        counts->shadowRays += own.shadowRays;
    }

    int Tiles() const { return tiles; }
    std::vector<unsigned char>& Pixels() { return pixels; }

  private:
    // The tile's samples go to Embree in packets of neighbours: the samples of one pixel,
    // then of the next along the row.
    void TraceTile(int tile, TraceCounts* counts) {
        int x0 = tile % columns * kTileSide, y0 = tile / columns * kTileSide;
        int x1 = std::min(options.width, x0 + kTileSide),
            y1 = std::min(options.height, y0 + kTileSide);
        int n = options.samples, perPixel = n * n, tileWidth = x1 - x0;
        int samples = tileWidth * (y1 - y0) * perPixel;
        std::vector<double> sums(3 * size_t(tileWidth) * (y1 - y0), 0.0);
        Vec3 directions[TraceScene::kPacket];
        TraceHit hits[TraceScene::kPacket];
        for (int first = 0; first < samples; first += TraceScene::kPacket) {
            int count = std::min(TraceScene::kPacket, samples - first);
            for (int i = 0; i < count; ++i) {
                int sample = first + i, pixel = sample / perPixel, s = sample % perPixel;
                directions[i] =
                    CameraRay(camera, x0 + pixel % tileWidth, y0 + pixel / tileWidth, s % n, s / n);
            }
            traced.Intersect(camera.position, directions, count, hits);
            counts->cameraRays += count;
            for (int i = 0; i < count; ++i) {
                Vec3 c = HitColour(scene, traced, hits[i], camera.position, directions[i], counts);
                double* sum = &sums[3 * size_t((first + i) / perPixel)];
                // Each sample as a screen can show it.
                sum[0] += std::clamp(c.x, 0.0, 1.0);
                sum[1] += std::clamp(c.y, 0.0, 1.0);
                sum[2] += std::clamp(c.z, 0.0, 1.0);
            }
        }
        for (int pixel = 0; pixel < tileWidth * (y1 - y0); ++pixel) {
            int x = x0 + pixel % tileWidth, y = y0 + pixel / tileWidth;
            unsigned char* p = &pixels[3 * (size_t(options.height - 1 - y) * options.width + x)];
            for (int k = 0; k < 3; ++k) {
                p[k] = (unsigned char)std::lround(255 * sums[3 * size_t(pixel) + k] / perPixel);
            }
        }
    }

    const Scene& scene;
    const TraceScene& traced;
    const TraceOptions& options;
    PinholeCamera camera;
    int columns, tiles;
    std::vector<unsigned char> pixels;
    std::atomic<int> next{0};
    int done = 0;
    std::mutex reporting;
};

}  // namespace

std::vector<unsigned char> TracePicture(const Scene& scene, const TraceScene& traced,
                                        const TraceOptions& options, TraceCounts* counts,
                                        const std::function<void(int, int)>& tileDone) {
    PictureJob job(scene, traced, options);
    int threads = options.threads > 0 ? options.threads : CoresAvailable();
    std::vector<std::thread> workers;
    for (int i = 1; i < std::min(threads, job.Tiles()); ++i) {
        workers.emplace_back([&] { job.Work(counts, tileDone); });
    }
    job.Work(counts, tileDone);
    for (std::thread& worker : workers) {
        worker.join();
    }
    return std::move(job.Pixels());
}
