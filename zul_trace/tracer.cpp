// The camera's rays, the shading of what they meet, and the tiles shared among threads.
#include "zul_trace/tracer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/cores.h"
#include "cli/joined_threads.h"

namespace {

constexpr int kTileSide = 32;

// A sample as a screen can show it, from 0 to 1: std::clamp's answer for every number, -0
// and NaN included, in the processor's min and max rather than in branches.
inline double Clamped(double x) {
    return std::min(std::max(x, 0.0), 1.0);
}

Vec3 Normalized(Vec3 v) {
    return (1 / std::sqrt(Dot(v, v))) * v;
}

}  // namespace

PinholeCamera CameraFor(const Scene& scene, const TraceOptions& options) {
    SceneCamera c = options.eyeCamera ? SceneCamera() : scene.camera;
    PinholeCamera camera;
    camera.position = c.position;
    camera.forward = Normalized(c.direction);
    Vec3 up{0, 1, 0};
    // Looking straight up or down, +y cannot be up; the picture's up is then -z or +z.
    if (Dot(Cross(camera.forward, up), Cross(camera.forward, up)) < 1e-20) {
        up = {0, 0, camera.forward.y > 0 ? 1.0 : -1.0};
    }
    Vec3 right = Normalized(Cross(camera.forward, up));
    Vec3 trueUp = Cross(right, camera.forward);
    double halfHeight = std::tan(c.fov * M_PI / 360);
    double aspect = double(options.width) / double(options.height);
    camera.right = (halfHeight * aspect) * right;
    camera.up = halfHeight * trueUp;
    camera.pixelWidth = 2.0 / options.width;
    camera.pixelHeight = 2.0 / options.height;
    camera.sampleSide = 1.0 / options.samples;
    if (options.eyeCamera) {
        camera.nearest = kNearPlane;
        camera.farthest = kFarPlane;
    }
    return camera;
}

bool ShadowRay(const TraceHit& hit, Vec3 origin, Vec3 direction, const SceneLight& light,
               Vec3* shadowOrigin, Vec3* toLight, double* lambert) {
    *toLight = Normalized(-1 * light.direction);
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

bool HitColours(const Scene& scene, const TraceScene& traced, const TraceHit* hits, Vec3 origin,
                const Vec3* directions, int count, Vec3* colours, TraceCounts* counts) {
    constexpr int kPacket = TraceScene::kPacket;
    // Most of a picture is often the background: a packet that met nothing sends no
    // shadow rays, and its colours, all black, are not written.
    if (std::none_of(hits, hits + count, [](const TraceHit& hit) { return hit.object >= 0; })) {
        return false;
    }
    Vec3 light[kPacket] = {};
    for (const SceneLight& l : scene.lights) {
        // The lanes whose points face the light, and their shadow rays.
        int lanes[kPacket], shadows = 0;
        Vec3 from[kPacket], toLight[kPacket];
        double lambert[kPacket];
        for (int i = 0; i < count; ++i) {
            if (hits[i].object >= 0 && ShadowRay(hits[i], origin, directions[i], l, &from[shadows],
                                                 &toLight[shadows], &lambert[shadows])) {
                lanes[shadows++] = i;
            }
        }
        bool occluded[kPacket];
        traced.Occluded(from, toLight, shadows, occluded);
        counts->shadowRays += shadows;
        for (int k = 0; k < shadows; ++k) {
            if (!occluded[k]) {
                light[lanes[k]] = light[lanes[k]] + lambert[k] * l.colour;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (hits[i].object < 0) {
            colours[i] = {0, 0, 0};
            continue;
        }
        const Material& material = scene.objects[hits[i].object].material;
        colours[i] = kAmbientLight * material.ambient + light[i] * material.diffuse;
    }
    return true;
}

Vec3 RayColour(const Scene& scene, const TraceScene& traced, Vec3 origin, Vec3 direction,
               TraceCounts* counts) {
    ++counts->cameraRays;
    TraceHit hit = traced.Intersect(origin, direction);
    Vec3 colour;  // black where the ray met nothing
    HitColours(scene, traced, &hit, origin, &direction, 1, &colour, counts);
    return colour;
}

int TileCount(const TraceOptions& options) {
    return ((options.width + kTileSide - 1) / kTileSide) *
           ((options.height + kTileSide - 1) / kTileSide);
}

namespace {

// One picture's tracing: what every thread reads, and the pixels each writes a tile of.
struct TracedPicture {
    TracedPicture(const Scene& scene, const TraceScene& traced, const TraceOptions& options)
        : scene(scene),
          traced(traced),
          options(options),
          camera(CameraFor(scene, options)),
          columns((options.width + kTileSide - 1) / kTileSide),
          tiles(TileCount(options)),
          pixels(size_t(options.width) * options.height * 3) {}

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

// One thread's tracing of tiles: its samples go to Embree in packets of neighbours, the
// samples of one pixel, then of the next along the row.
class TileTracer {
  public:
    explicit TileTracer(TracedPicture& picture) : picture(picture) {}

    // Takes tiles until none is left, then adds its rays to counts.
    void Work(TraceCounts* counts, const std::function<void(int, int)>& tileDone) {
        TraceCounts own;
        for (int tile; (tile = picture.next.fetch_add(1)) < picture.tiles;) {
            TraceTile(tile, &own);
            std::lock_guard<std::mutex> lock(picture.reporting);
            tileDone(++picture.done, picture.tiles);
        }
        std::lock_guard<std::mutex> lock(picture.reporting);
        counts->cameraRays += own.cameraRays;
        counts->shadowRays += own.shadowRays;
    }

  private:
    void TraceTile(int tile, TraceCounts* counts) {
        const TraceOptions& options = picture.options;
        int x0 = tile % picture.columns * kTileSide, y0 = tile / picture.columns * kTileSide;
        int x1 = std::min(options.width, x0 + kTileSide);
        int y1 = std::min(options.height, y0 + kTileSide);
        int n = options.samples, pixel = 0;
        std::fill(std::begin(sums), std::end(sums), 0.0);
        // Each column's samples' part of their rays, worked out once for the tile, and each
        // row's once for the row: a ray is the two parts summed, as CameraRay sums them.
        const PinholeCamera& c = picture.camera;
        across.resize(size_t(kTileSide) * n);
        up.resize(n);
        for (int x = x0; x < x1; ++x) {
            for (int sx = 0; sx < n; ++sx) {
                across[size_t(x - x0) * n + sx] = c.forward + CameraAcross(c, x, sx) * c.right;
            }
        }
        for (int y = y0; y < y1; ++y) {
            for (int sy = 0; sy < n; ++sy) {
                up[sy] = CameraUp(c, y, sy) * c.up;
            }
            for (int x = x0; x < x1; ++x, ++pixel) {
                for (int sy = 0; sy < n; ++sy) {
                    for (int sx = 0; sx < n; ++sx) {
                        packetPixels[packetSize] = pixel;
                        directions[packetSize] = across[size_t(x - x0) * n + sx] + up[sy];
                        if (++packetSize == TraceScene::kPacket) {
                            TracePacket(counts);
                        }
                    }
                }
            }
        }
        if (packetSize > 0) {
            TracePacket(counts);
        }
        pixel = 0;
        for (int y = y0; y < y1; ++y) {
            size_t row = size_t(options.height - 1 - y) * options.width;
            unsigned char* p = &picture.pixels[3 * (row + x0)];
            for (int x = x0; x < x1; ++x, ++pixel, p += 3) {
                for (int k = 0; k < 3; ++k) {
                    p[k] = (unsigned char)(255 * sums[3 * pixel + k] / (n * n) + 0.5);
                }
            }
        }
    }

    // Traces the packet gathered so far and adds each sample, as a screen can show it, to
    // its pixel's sum.
    void TracePacket(TraceCounts* counts) {
        Vec3 origin = picture.camera.position;
        picture.traced.Intersect(origin, directions, packetSize, hits, picture.camera.nearest,
                                 picture.camera.farthest);
        counts->cameraRays += packetSize;
        // Black adds nothing to the sums.
        if (!HitColours(picture.scene, picture.traced, hits, origin, directions, packetSize,
                        colours, counts)) {
            packetSize = 0;
            return;
        }
        // A pixel's samples lie side by side in the packet: each pixel's sums are added to
        // in the samples' order, held in registers from one sample of it to the next.
        for (int i = 0; i < packetSize;) {
            double* sum = &sums[3 * packetPixels[i]];
            double r = sum[0], g = sum[1], b = sum[2];
            int pixel = packetPixels[i];
            for (; i < packetSize && packetPixels[i] == pixel; ++i) {
                const Vec3& c = colours[i];
                r += Clamped(c.x);
                g += Clamped(c.y);
                b += Clamped(c.z);
            }
            sum[0] = r, sum[1] = g, sum[2] = b;
        }
        packetSize = 0;
    }

    TracedPicture& picture;
    double sums[3 * kTileSide * kTileSide];
    Vec3 directions[TraceScene::kPacket];
    int packetPixels[TraceScene::kPacket];
    TraceHit hits[TraceScene::kPacket];
    Vec3 colours[TraceScene::kPacket];
    int packetSize = 0;
    std::vector<Vec3> across;  // the tile's columns' samples' parts of their rays
    std::vector<Vec3> up;      // and the row's
};

}  // namespace

std::vector<unsigned char> TracePicture(const Scene& scene, const TraceScene& traced,
                                        const TraceOptions& options, TraceCounts* counts,
                                        const std::function<void(int, int)>& tileDone) {
    TracedPicture picture(scene, traced, options);
    int threads = options.threads > 0 ? options.threads : CoresAvailable();
    auto work = [&] { TileTracer(picture).Work(counts, tileDone); };
    // The tiles go to whichever thread asks next: where a thread cannot start, those that did
    // trace them all, and each is joined however the tracing ends.
    {
        JoinedThreads workers;
        for (int i = 1; i < std::min(threads, picture.tiles); ++i) {
            try {
                workers.threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
    }
    return std::move(picture.pixels);
}
