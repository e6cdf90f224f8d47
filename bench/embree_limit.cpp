// The tracer's rate against Embree's own on the same rays: the rays per second zul-trace's
// renderer traces, and those of bare loops over its camera rays (rtcIntersect1, and
// rtcIntersect8 on packets of neighbours, as the renderer sends them) and its shadow rays
// (rtcOccluded1, and rtcOccluded8 on packets of neighbours), with nothing else done, on as
// many threads. The renderer is set against the fastest loop.
//     embree_limit SCENE.ray WIDTH HEIGHT SAMPLES THREADS
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "zul_trace/embree_rays.h"
#include "zul_trace/scene_parser.h"
#include "zul_trace/tracer.h"

namespace {

double Seconds(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The renderer's camera rays, and the shadow rays it sends from what they meet.
void RendererRays(const Scene& scene, const TraceScene& traced, const TraceOptions& options,
                  std::vector<RTCRay>* camera, std::vector<RTCRay>* shadow) {
    PinholeCamera c = CameraFor(scene, options);
    for (int y = 0; y < options.height; ++y) {
        for (int x = 0; x < options.width; ++x) {
            for (int s = 0; s < options.samples * options.samples; ++s) {
                Vec3 d = CameraRay(c, x, y, s % options.samples, s / options.samples);
                camera->push_back(EmbreeRay(c.position, d));
                TraceHit hit = traced.Intersect(c.position, d);
                for (const SceneLight& light : scene.lights) {
                    Vec3 from, toLight;
                    double lambert;
                    if (hit.object >= 0 &&
                        ShadowRay(hit, c.position, d, light, &from, &toLight, &lambert)) {
                        shadow->push_back(EmbreeRay(from, toLight));
                    }
                }
            }
        }
    }
}

// Where part of threads begins in a list of count: each thread takes a run of neighbours, as
// the renderer's threads each take tiles of neighbouring pixels.
size_t Start(int part, int threads, size_t count) {
    return count * size_t(part) / size_t(threads);
}

// Runs work(part) for parts 0 to threads - 1, each on a thread of its own.
void OnThreads(int threads, const std::function<void(int)>& work) {
    std::vector<std::thread> workers;
    for (int part = 1; part < threads; ++part) {
        workers.emplace_back(work, part);
    }
    work(0);
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void Occluded(RTCScene scene, const std::vector<RTCRay>& shadow, int part, int threads) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (size_t i = Start(part, threads, shadow.size());
         i < Start(part + 1, threads, shadow.size()); ++i) {
        RTCRay ray = shadow[i];
        rtcOccluded1(scene, &context, &ray);
    }
}

// Traces part of threads of the rays eight at a time, as they stand in the list: neighbours.
template <typename Trace>
void InPackets(const std::vector<RTCRay>& rays, int part, int threads, Trace trace) {
    size_t packets = (rays.size() + 7) / 8;
    for (size_t p = Start(part, threads, packets); p < Start(part + 1, threads, packets); ++p) {
        alignas(32) RTCRayHit8 rh;
        alignas(32) int valid[8];
        for (int i = 0; i < 8; ++i) {
            valid[i] = 8 * p + i < rays.size() ? -1 : 0;
            SetPacketRay(&rh, i, rays[std::min(rays.size() - 1, 8 * p + i)]);
        }
        trace(valid, &rh);
    }
}

// The shadow rays in packets: from neighbouring points.
void OccludedPackets(RTCScene scene, const std::vector<RTCRay>& shadow, int part, int threads) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    InPackets(shadow, part, threads, [&](const int* valid, RTCRayHit8* rh) {
        rtcOccluded8(valid, scene, &context, &rh->ray);
    });
}

void BareLoop(RTCScene scene, const std::vector<RTCRay>& camera, const std::vector<RTCRay>& shadow,
              int threads) {
    OnThreads(threads, [&](int part) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (size_t i = Start(part, threads, camera.size());
             i < Start(part + 1, threads, camera.size()); ++i) {
            RTCRayHit rh;
            rh.ray = camera[i];
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &rh);
        }
        Occluded(scene, shadow, part, threads);
    });
}

// The camera rays in packets of neighbours, as the renderer sends them.
void BarePacketLoop(RTCScene scene, const std::vector<RTCRay>& camera,
                    const std::vector<RTCRay>& shadow, int threads, bool shadowPackets) {
    OnThreads(threads, [&](int part) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        InPackets(camera, part, threads, [&](const int* valid, RTCRayHit8* rh) {
            rtcIntersect8(valid, scene, &context, rh);
        });
        (shadowPackets ? OccludedPackets : Occluded)(scene, shadow, part, threads);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fputs("usage: embree_limit SCENE.ray WIDTH HEIGHT SAMPLES THREADS\n", stderr);
        return 2;
    }
    Scene scene;
    std::string error;
    if (!ReadSceneFile(argv[1], &scene, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TraceOptions options;
    options.width = std::atoi(argv[2]);
    options.height = std::atoi(argv[3]);
    options.samples = std::atoi(argv[4]);
    options.threads = std::atoi(argv[5]);
    options.eyeCamera = true;
    std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, options.threads, &error);
    if (!traced) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<RTCRay> camera, shadow;
    RendererRays(scene, *traced, options, &camera, &shadow);
    // In turns, so that all three meet the same load of a shared machine; the best of 7.
    TraceCounts counts;
    double renderer = INFINITY, single = INFINITY, packets = INFINITY, shadowPackets = INFINITY;
    for (int round = 0; round < 7; ++round) {
        renderer = std::min(renderer, Seconds([&] {
                                counts = TraceCounts();
                                TracePicture(scene, *traced, options, &counts, [](int, int) {});
                            }));
        single = std::min(single, Seconds([&] {
                              BareLoop(traced->EmbreeScene(), camera, shadow, options.threads);
                          }));
        for (bool both : {false, true}) {
            double& best = both ? shadowPackets : packets;
            best = std::min(best, Seconds([&] {
                                BarePacketLoop(traced->EmbreeScene(), camera, shadow,
                                               options.threads, both);
                            }));
        }
    }
    double rays = double(camera.size() + shadow.size());
    std::printf(
        "%dx%d, %dx%d samples, %d threads: %zu camera and %zu shadow rays (renderer "
        "%llu and %llu); Mrays/s: renderer %.1f, bare loop %.1f, bare packet loop %.1f, "
        "with shadow packets %.1f; renderer against the fastest %.2f\n",
        options.width, options.height, options.samples, options.samples, options.threads,
        camera.size(), shadow.size(), (unsigned long long)counts.cameraRays,
        (unsigned long long)counts.shadowRays, rays / renderer / 1e6, rays / single / 1e6,
        rays / packets / 1e6, rays / shadowPackets / 1e6,
        renderer / std::min({single, packets, shadowPackets}));
    return 0;
}
