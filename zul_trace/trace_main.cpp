// zul-trace: ray files traced into pictures.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>

#include "cli/command_line.h"
#include "cli/picture_file.h"
#include "cli/progress_bar.h"
#include "zul_trace/scene_parser.h"
#include "zul_trace/trace_options.h"
#include "zul_trace/trace_scene.h"
#include "zul_trace/tracer.h"

namespace {

int Trace(const TraceCommand& command) {
    Scene scene;
    std::string error;
    if (!ReadSceneFile(command.scenePath, &scene, &error)) {
        std::fprintf(stderr, "zul-trace: %s\n", error.c_str());
        return 1;
    }
    auto started = std::chrono::steady_clock::now();
    std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, command.trace.threads, &error);
    if (!traced) {
        std::fprintf(stderr, "zul-trace: %s\n", error.c_str());
        return 1;
    }
    TraceCounts counts;
    std::vector<unsigned char> pixels;
    {
        ProgressBar progress(TileCount(command.trace), "tiles");
        pixels = TracePicture(scene, *traced, command.trace, &counts,
                              [&progress](int done, int) { progress.Show(done); });
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (command.stats) {
        uint64_t rays = counts.cameraRays + counts.shadowRays;
        std::fprintf(stderr,
                     "zul-trace: %zu triangles, %zu spheres and cones; %llu camera rays and "
                     "%llu shadow rays in %.3f s: %.0f rays/s\n",
                     traced->TriangleCount(), traced->QuadricCount(),
                     (unsigned long long)counts.cameraRays, (unsigned long long)counts.shadowRays,
                     seconds, rays / seconds);
    }
    errno = 0;
    if (!WritePictureFile(command.picturePath, command.trace.width, command.trace.height, pixels)) {
        std::fprintf(stderr, "zul-trace: couldn't write picture file %s%s\n",
                     command.picturePath.c_str(), BecauseOfErrno().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TraceCommand command;
    std::string error;
    switch (ParseTraceCommand(argc - 1, argv + 1, &command, &error)) {
        case ParseOutcome::Help:
            std::fputs(TraceHelp().c_str(), stdout);
            return 0;
        case ParseOutcome::Version:
            std::printf("zul-trace %s\n", kVersion);
            return 0;
        case ParseOutcome::Usage:
            std::fprintf(stderr, "zul-trace: %s\n%s", error.c_str(), kTraceUsage);
            return 2;
        case ParseOutcome::Run:
            break;
    }
    try {
        return Trace(command);
    } catch (const std::bad_alloc&) {
        std::fputs("zul-trace: out of memory\n", stderr);
        return 1;
    }
}
