// pencil-render: the pencil figure's poses drawn without a window, as pictures, ray files,
// meshes, videos and frame sequences.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/mesh_file.h"
#include "cli/mesh_limits.h"
#include "cli/output_kinds.h"
#include "cli/program_main.h"
#include "cli/progress_bar.h"
#include "cli/video_file.h"
#include "drawing/draw_settings.h"
#include "drawing/figure_mesh.h"
#include "drawing/ray_file.h"
#include "files/path_text.h"
#include "files/process_signals.h"
#include "files/replace_file.h"
#include "pencil_render/frame_renderer.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/mesh_scene.h"
#include "pencil_render/module_loader.h"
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
    std::vector<std::optional<float>> controls;
    // The reader's message, which says why, is the modeler's.
    if (!ReadPositionFile(path.c_str(), PencilControlCount, &camera, &controls)) {
        return std::nullopt;
    }
    // As the modeler does when it opens such a file, the view stays the one it showed.
    OrbitCamera placed;
    PlaceCamera(camera, &placed);
    if (!placed.CanShowItsView()) {
        Say("the camera of " + ShownName(path) +
            " cannot be used; the start-up camera stands in for it");
    }
    return PoseWithPositions(camera, controls);
}

// Every pose file is read before anything is drawn, so that a bad one writes nothing.
std::optional<PoseSequence> ReadSequence(const RenderCommand& options) {
    PoseSequence sequence;
    sequence.kind = options.sequence;
    sequence.frames = options.IsSequence() ? options.frames : 1;
    sequence.sweepFrom = options.sweepFrom;
    sequence.sweepTo = options.sweepTo;
    // The poses the kind takes, from first to last: the first is the start-up pose where
    // no file names it.
    bool fromTo = sequence.kind == SequenceKind::FromTo;
    std::vector<std::string> paths =
        sequence.kind == SequenceKind::Keys ? options.keyPaths
        : fromTo ? std::vector<std::string>{options.fromPath, options.toPath}
                 : std::vector<std::string>{options.posePath};
    std::vector<FramePose> poses;
    for (const std::string& path : paths) {
        std::optional<FramePose> pose = path.empty() ? StartUpPose() : ReadPose(path);
        if (!pose) {
            return std::nullopt;
        }
        poses.push_back(*pose);
    }
    if (sequence.kind == SequenceKind::Keys) {
        sequence.keys = poses;
    } else {
        sequence.first = poses.front();
        sequence.last = poses.back();
    }
    return sequence;
}

// The files of a frame; a video's pictures go to pixels.
FrameFiles FilesOf(const RenderCommand& options, int frame, std::vector<unsigned char>* pixels) {
    // A sequence's patterns were checked with the options.
    auto named = [&](const std::string& pattern) {
        return options.IsSequence() && !pattern.empty() ? *FramePath(pattern, frame) : pattern;
    };
    // An animated mesh is made apart, in this process.
    std::string mesh = options.IsAnimatedMesh() ? "" : named(options.meshPath);
    if (options.IsVideo()) {
        return {"", named(options.rayPath), mesh, pixels};
    }
    return {named(options.picturePath), named(options.rayPath), mesh};
}

// Says what kept a whole sequence's file of a kind ("video file") from being written; false.
bool NotWritten(const char* kind, const std::string& path, const std::string& why) {
    std::fprintf(stderr, "Error: couldn't write %s %s: %s\n", kind, path.c_str(), why.c_str());
    return false;
}

// The video a sequence's pictures go into, made when its first picture comes, in the parent
// once the processes that draw have started, and saved when the last is in.
class VideoSink {
  public:
    VideoSink(const RenderCommand& options, const VideoEncoders& encoders)
        : options(options), encoders(encoders) {}

    bool Take(const std::vector<unsigned char>& prepared) {
        std::string error;
        if (!video) {
            int fps = options.fps > 0 ? options.fps : kDefaultFramesPerSecond;
            video =
                encoders.video(options.VideoFormatOf(), options.width, options.height, fps, &error);
        }
        said = !(video && video->Add(prepared, &error));
        return !said || NotWritten("video file", options.picturePath, error);
    }

    // Says, where the video has not said why itself, that a frame it needed was not drawn,
    // or that the run was interrupted.
    void GiveUp() {
        if (!said) {
            NotWritten("video file", options.picturePath,
                       Interruption() ? WhyInterrupted() : "not every frame was drawn");
        }
    }

    bool Finish() {
        std::string error;
        std::vector<unsigned char> bytes;
        if (!video || !video->Finish(&bytes, &error)) {
            return NotWritten("video file", options.picturePath, error);
        }
        SaveResult saved = ReplaceFileWith(options.picturePath.c_str(), bytes);
        if (!saved) {
            SayNotSaved("video file", options.picturePath, saved);
        }
        return bool(saved);
    }

  private:
    const RenderCommand& options;
    const VideoEncoders& encoders;
    std::unique_ptr<VideoEncoding> video;
    bool said = false;  // why the video could not be made
};

// The largest tile side the environment asks for (kTileSideVariable), or 0 for the
// driver's largest pbuffer.
int TileSideAsked() {
    int side = 0;
    const char* asked = std::getenv(kTileSideVariable);
    return asked && ParseWholeNumber(asked, 1, kMaxPictureSide, &side) ? side : 0;
}

bool DrawSequence(const PoseSequence& sequence, const RenderCommand& options,
                  const VideoEncoders* encoders, const PrintableSolids* solids) {
    std::vector<int> frames;
    for (int k = 0; k < sequence.frames; ++k) {
        if (options.onlyFrame < 0 || k == options.onlyFrame) {
            frames.push_back(k);
        }
    }
    StartDrawing start = [&sequence, &options, encoders, solids]() -> FrameDrawer {
        std::string error;
        std::shared_ptr<FrameRenderer> renderer =
            FrameRenderer::Create(options.width, options.height, options.renderMode,
                                  options.qualityLevel, TileSideAsked(), options.NeedsGL(), &error);
        if (!renderer) {
            Say(error);
            return nullptr;
        }
        renderer->SizeMeshes(options.meshSize);
        renderer->MakeMeshesPrintable(solids);
        // A video's pictures are made ready for it here, in the process that draws them.
        std::shared_ptr<VideoPictures> pictures;
        if (encoders) {
            pictures = encoders->pictures(options.VideoFormatOf(), options.width, options.height);
        }
        auto picture = std::make_shared<std::vector<unsigned char>>();
        return [renderer, pictures, picture, &sequence, &options](
                   int frame, std::vector<unsigned char>* pixels) {
            SaveResult written = renderer->Render(
                sequence.Frame(frame), FilesOf(options, frame, pixels ? picture.get() : nullptr));
            if (!written) {
                return FrameResult{FrameOutcome::NotWritten, written.error};
            }
            if (pixels) {
                pictures->Prepare(*picture, pixels);
            }
            return FrameResult{FrameOutcome::Written};
        };
    };
    // The ray format's notice, once for the run and before the progress bar.
    if (!options.rayPath.empty()) {
        std::fputs(kRayFileNotice, stderr);
    }
    // One process per core when no number is asked for, and no more than the memory holds:
    // fewer than were asked for are said.
    int wanted = options.jobs > 0 ? options.jobs : CoresAvailable();
    int needed = std::min<int>(wanted, int(frames.size()));
    size_t available = MemoryAvailable(),
           each = WorkerBytes(options.width, options.height, options.NeedsGL()) +
                  (options.printable ? kPrintableSolidBytes : 0);
    // A video's encoder takes of the same share of the memory as the processes drawing for it.
    size_t encoding =
        encoders ? VideoEncodingBytes(options.VideoFormatOf(), options.width, options.height) : 0;
    int jobs = available ? WorkersMemoryHolds(needed, available, each, encoding) : needed;
    if (jobs < needed && options.jobs > 0) {
        Say("drawing in " + std::to_string(jobs) + " processes, not the " +
            std::to_string(options.jobs) + " asked for: each takes about " +
            std::to_string(each >> 20) + " MB, and half of the " + std::to_string(available >> 20) +
            " MB free holds " + std::to_string(jobs) +
            (encoding ? " beside the video's encoding, " + std::to_string(encoding >> 20) + " MB"
                      : ""));
    }
    if (!encoders) {
        return DrawFramesInProcesses(frames, jobs, start);
    }
    VideoSink video(options, *encoders);
    FrameSink sink = [&video](int, const std::vector<unsigned char>& pixels) {
        return video.Take(pixels);
    };
    if (!DrawFramesInProcesses(frames, jobs, start, sink)) {
        video.GiveUp();
        return false;
    }
    return video.Finish();
}

// The animated mesh of the whole sequence, made here a frame at a time (a mesh needs no GL)
// and saved once its last frame is in.
bool WriteAnimatedMesh(const PoseSequence& sequence, const RenderCommand& options) {
    MeshAnimation animation(options.fps > 0 ? options.fps : kDefaultFramesPerSecond);
    SetQualityLevel(options.qualityLevel);
    {
        ProgressBar progress(size_t(sequence.frames), "frames");
        // One scale for the whole animation: its first frame's.
        double scale = MeshScaleFor(sequence.Frame(0), options.meshPath, options.meshSize, false);
        if (scale <= 0) {
            return NotWritten("mesh file", options.meshPath,
                              NoHeightToScale(options.meshSize.height));
        }
        for (int k = 0; k < sequence.frames && !Interruption(); ++k) {
            FigureMesh mesh;
            animation.AddFrame(MeshSceneOf(sequence.Frame(k), options.meshPath, scale,
                                           options.width, options.height, &mesh));
            progress.Step();
        }
    }
    if (Interruption()) {
        return NotWritten("mesh file", options.meshPath, WhyInterrupted());
    }
    SaveResult saved = animation.Write(options.meshPath);
    if (!saved) {
        SayNotSaved("mesh file", options.meshPath, saved);
    }
    return bool(saved);
}

// Whether every file of the sequence can be saved where it is named, found before any frame
// is drawn, each that cannot said once: the video or the animated mesh, and the first frame's
// picture, ray file and mesh (those of the later frames are their folder's too, where the
// frame number is in the name alone).
bool TargetsCanBeSaved(const RenderCommand& options) {
    FrameFiles first = FilesOf(options, std::max(options.onlyFrame, 0), nullptr);
    const std::pair<const char*, std::string> targets[] = {
        {"video file", options.IsVideo() ? options.picturePath : ""},
        {"picture file", first.picture},
        {"ray file", first.ray},
        {"mesh file", options.IsAnimatedMesh() ? options.meshPath : first.mesh},
    };
    bool all = true;
    for (const auto& [kind, path] : targets) {
        if (SaveResult begun = path.empty() ? SaveResult() : SaveCanBegin(path); !begun) {
            SayNotSaved(kind, path, begun);
            all = false;
        }
    }
    return all;
}

// Gigabytes with one decimal: "19.8 GB".
std::string InGigabytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(1 << 30));
    return text;
}

// Whether the video's encoder fits in the share of the memory free that a run may take: one
// that would not is refused before anything is drawn, and said.
bool VideoFitsInMemory(const RenderCommand& options) {
    size_t available = MemoryAvailable();
    if (!options.IsVideo() || available == 0) {
        return true;
    }
    VideoFormat format = options.VideoFormatOf();
    size_t needed = VideoEncodingBytes(format, options.width, options.height);
    if (needed <= available / kMemoryShareDivisor) {
        return true;
    }
    return NotWritten("video file", options.picturePath,
                      "encoding it would take about " + InGigabytes(needed) + " (" +
                          std::to_string(VideoEncodingBytesPerPixel(format)) +
                          " bytes a pixel of " + std::to_string(options.width) + "x" +
                          std::to_string(options.height) + "), more than half of the " +
                          InGigabytes(available) +
                          " of memory free: give a smaller --size, or frames as PNG");
}

// The work of a run: the driver's threads fitted to the address space, the poses read, the
// targets found writable and the video's encoder within the memory, the frames drawn.
int DrawAndWrite(const RenderCommand& options) {
    FitDriverThreadsToAddressSpace(options.width, options.height);
    std::optional<PoseSequence> sequence = ReadSequence(options);
    if (!sequence || (options.IsSequence() && !TargetsCanBeSaved(options)) ||
        !VideoFitsInMemory(options)) {
        return 1;
    }
    // The modules a run needs are loaded before the processes that draw are started, which
    // then have them too.
    const VideoEncoders* encoders = nullptr;
    const PrintableSolids* solids = nullptr;
    std::string error;
    if (options.IsVideo() && !(encoders = LoadVideoEncoders(&error))) {
        return NotWritten("video file", options.picturePath, error) ? 0 : 1;
    }
    if (options.printable && !(solids = LoadPrintableSolids(&error))) {
        return NotWritten("mesh file", options.meshPath, error) ? 0 : 1;
    }
    bool drawn = true;
    if (!options.picturePath.empty() || !options.rayPath.empty() || !options.IsAnimatedMesh()) {
        drawn = DrawSequence(*sequence, options, encoders, solids);
    }
    // The animated mesh is written whether or not every frame's pictures were.
    if (options.IsAnimatedMesh()) {
        drawn = WriteAnimatedMesh(*sequence, options) && drawn;
    }
    return drawn ? 0 : 1;
}

// The run. An interrupted one says what it lost, and then ends by the signal: noted from
// the start, so that a signal that comes while the poses are read ends it so too.
int Render(const RenderCommand& options) {
    InterruptionsNoted noted;
    int status = DrawAndWrite(options);
    EndIfInterrupted();
    return status;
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
