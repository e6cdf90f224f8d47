// zul-trace: ray files traced into pictures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/picture_file.h"
#include "cli/program_main.h"
#include "cli/progress_bar.h"
#include "zul_trace/scene_parser.h"
#include "zul_trace/trace_options.h"
#include "zul_trace/trace_scene.h"
#include "zul_trace/tracer.h"

namespace {

// Takes one picture from ray file to disk: the file is read into a Scene, Embree's structure is
// built from that, the tiles are traced into a pixel buffer, and the buffer is written out. A
// read, build or write that fails says why and returns 1 at once. The entry point hands RunProgram
// a parser and a closure over one shared TraceCommand.
int Trace(const TraceCommand& command) {
    Scene scene;
    std::string error;
    if (!ReadSceneFile(command.scenePath, &scene, &error)) {
        Say(error);
        return 1;
    }
    // Started after the file is read and stopped before the picture is written, so the seconds
    // cover building and tracing alone.
    auto started = std::chrono::steady_clock::now();
    // Embree builds on no more threads than there are cores, however many trace: each of its
    // threads is made as the build needs it, and one it cannot make ends the program.
    int building =
        command.trace.threads > 0 ? std::min(command.trace.threads, CoresAvailable()) : 0;
    // With 16 threads asked for on 8 cores, this builds on 8 while the tracing is still asked for
    // 16.
    std::unique_ptr<TraceScene> traced = TraceScene::Build(scene, building, &error);
    if (!traced) {
        Say(error);
        return 1;
    }
    TraceCounts counts;
    std::vector<unsigned char> pixels;
    {
        // The inner block destroys the bar before anything more is said.
        ProgressBar progress(TileCount(command.trace), "tiles");
        pixels = TracePicture(scene, *traced, command.trace, &counts,
                              [&progress](int done, int) { progress.Show(done); });
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (command.stats) {
        uint64_t rays = counts.cameraRays + counts.shadowRays;
        char stats[200];
        std::snprintf(stats, sizeof stats,
                      "%zu triangles, %zu spheres and cones; %llu camera rays and %llu shadow "
                      "rays in %.3f s: %.0f rays/s",
                      traced->TriangleCount(), traced->QuadricCount(),
                      (unsigned long long)counts.cameraRays, (unsigned long long)counts.shadowRays,
                      seconds, rays / seconds);
        Say(stats);
    }
    SaveResult saved =
        WritePictureFile(command.picturePath, command.trace.width, command.trace.height, pixels);
    if (!saved) {
        Say("couldn't write picture file " + command.picturePath + BecauseOf(saved.error));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both closures hold this by reference: what parsing stores is what Trace reads.
    TraceCommand command;
    return RunProgram({"zul-trace",
                       [&command](int count, const char* const* words, std::string* error) {
                           return ParseTraceCommand(count, words, &command, error);
                       },
                       TraceHelp, TraceUsage(), [&command] { return Trace(command); }},
                      argc, argv);
}
