// pencil-render: the pencil figure's poses drawn without a window, as pictures, ray files
// and frame sequences.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/program_main.h"
#include "drawing/ray_file.h"
#include "pencil_render/frame_renderer.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/render_options.h"
#include "viewing/orbit_camera.h"

namespace {

// Under a limit on the address space (ulimit -v), Mesa's software rasteriser, which takes
// a large share of it for each thread it starts, fails inside its code generator, or with
// less room draws parts of the picture wrong without a word. It is given as many threads
// as the limit leaves room for beside the picture, at this much each, and none (it then
// draws in the calling thread) where the limit leaves no room; with no limit the pictures
// are the same with any number. A number the user set stands.
constexpr rlim_t kAddressSpacePerDriverThread = rlim_t(512) << 20;
// What a picture takes of the address space a pixel: the pbuffer's colour and depth, the
// pixels read back, and the file's bytes.
constexpr rlim_t kAddressSpacePerPixel = 16;

void FitDriverThreadsToAddressSpace(int width, int height) {
    struct rlimit limit;
    if (std::getenv("LP_NUM_THREADS") || getrlimit(RLIMIT_AS, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
        return;
    }
    rlim_t picture = kAddressSpacePerPixel * rlim_t(width) * rlim_t(height);
    rlim_t room = limit.rlim_cur > picture ? limit.rlim_cur - picture : 0;
    rlim_t threads = std::min<rlim_t>(room / kAddressSpacePerDriverThread, CoresAvailable());
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}

// The pose of a position file, or nothing once the reader has said why not.
std::optional<FramePose> ReadPose(const std::string& path) {
    CameraPlacement camera;
    std::vector<std::optional<double>> controls;
    // The reader's message, which says why, is the modeler's.
    if (!ReadPositionFile(path.c_str(), PencilControlCount, &camera, &controls)) {
        return std::nullopt;
    }
    // As the modeler does when it opens such a file, the view stays the one it showed.
    OrbitCamera placed;
    PlaceCamera(camera, &placed);
    if (!placed.CanShowItsView()) {
        Say("the camera of " + path + " cannot be used; the start-up camera stands in for it");
    }
    return PoseWithPositions(camera, controls);
}

// Every pose file is read before anything is drawn, so that a bad one writes nothing.
std::optional<PoseSequence> ReadSequence(const RenderCommand& options) {
    PoseSequence sequence;
    const std::string& firstPath = options.fromPath.empty() ? options.posePath : options.fromPath;
    std::optional<FramePose> first = StartUpPose();
    if (!firstPath.empty() && !(first = ReadPose(firstPath))) {
        return std::nullopt;
    }
    sequence.first = sequence.last = *first;
    if (!options.toPath.empty()) {
        std::optional<FramePose> last = ReadPose(options.toPath);
        if (!last) {
            return std::nullopt;
        }
        sequence.last = *last;
    }
    sequence.sweep = options.sweep;
    sequence.sweepFrom = options.sweepFrom;
    sequence.sweepTo = options.sweepTo;
    sequence.frames = options.IsSequence() ? options.frames : 1;
    return sequence;
}

FrameFiles FilesOf(const RenderCommand& options, int frame) {
    // A sequence's patterns were checked with the options.
    auto named = [&](const std::string& pattern) {
        return options.IsSequence() && !pattern.empty() ? *FramePath(pattern, frame) : pattern;
    };
    return {named(options.picturePath), named(options.rayPath), named(options.meshPath)};
}

// The largest tile side the environment asks for (kTileSideVariable), or 0 for the
// driver's largest pbuffer.
int TileSideAsked() {
    int side = 0;
    const char* asked = std::getenv(kTileSideVariable);
    return asked && ParseWholeNumber(asked, 1, kMaxPictureSide, &side) ? side : 0;
}

bool DrawSequence(const PoseSequence& sequence, const RenderCommand& options) {
    std::vector<int> frames;
    for (int k = 0; k < sequence.frames; ++k) {
        if (options.onlyFrame < 0 || k == options.onlyFrame) {
            frames.push_back(k);
        }
    }
    StartDrawing start = [&sequence, &options]() -> FrameDrawer {
        std::string error;
        std::shared_ptr<FrameRenderer> renderer =
            FrameRenderer::Create(options.width, options.height, options.renderMode,
                                  options.qualityLevel, TileSideAsked(), options.NeedsGL(), &error);
        if (!renderer) {
            Say(error);
            return nullptr;
        }
        return [renderer, &sequence, &options](int frame) {
            return renderer->Render(sequence.Frame(frame), FilesOf(options, frame))
                       ? FrameOutcome::Written
                       : FrameOutcome::NotWritten;
        };
    };
    // The ray format's notice, once for the run and before the progress bar.
    if (!options.rayPath.empty()) {
        std::fputs(kRayFileNotice, stderr);
    }
    // One process per core when no number is asked for.
    int jobs = options.jobs > 0 ? options.jobs : CoresAvailable();
    return DrawFramesInProcesses(frames, jobs, start);
}

// The run: the driver's threads fitted to the address space, the poses read, the frames
// drawn.
int Render(const RenderCommand& options) {
    FitDriverThreadsToAddressSpace(options.width, options.height);
    std::optional<PoseSequence> sequence = ReadSequence(options);
    return sequence && DrawSequence(*sequence, options) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    RenderCommand options;
    return RunProgram({"pencil-render",
                       [&options](int count, const char* const* words, std::string* error) {
                           return ParseRenderCommand(count, words, &options, error);
                       },
                       RenderHelp, RenderUsage(), [&options] { return Render(options); }},
                      argc, argv);
}
