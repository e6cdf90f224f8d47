// Frames drawn on every core: frames are independent, so worker processes, each with a GL
// context of its own, take them one at a time from the parent's queue and report each one
// back. A frame that fails costs only itself; a frame whose worker dies goes to another.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// How one frame went, and for a file not written, the system's reason (0 where it gave none).
enum class FrameOutcome { Written, NotWritten, CannotDraw, OutOfMemory, Interrupted };
struct FrameResult {
    FrameOutcome outcome;
    int error = 0;
};

// Draws one frame and writes its files, having said on standard error why, when it fails.
// In a run that collects the pictures, pixels is not null and takes the frame's picture in
// place of its picture file.
using FrameDrawer = std::function<FrameResult(int frame, std::vector<unsigned char>* pixels)>;
// Makes a drawer in the process that will use it: its GL context is made there.
using StartDrawing = std::function<FrameDrawer()>;
// Takes a collecting run's pictures, in the frames' order; false when it could not take one,
// having said why, which ends the run.
using FrameSink = std::function<bool(int frame, const std::vector<unsigned char>& pixels)>;

// The pictures a collecting run holds while they wait for one before them, for each
// process drawing, and at most in all, in bytes (but always one): the frames are given out
// no further ahead than that.
constexpr int kWaitingPicturesPerProcess = 2;
constexpr size_t kWaitingPictureBytes = size_t(1) << 30;

// What a process drawing frames takes, measured (its proportional share of memory): 27 MB
// with its GL context at 1 x 1, and some 24 bytes a pixel up to the driver's largest tile
// (77 MB at 1920 x 1080), 6 beyond (389 MB at 8192 x 8192, in tiles of 4096). Without GL
// (meshes alone) it takes 2.4 MB.
constexpr size_t kWorkerBytesWithGL = size_t(32) << 20;
constexpr size_t kWorkerBytesWithoutGL = size_t(4) << 20;
constexpr size_t kWorkerBytesPerPixel = 24, kWorkerBytesPerTiledPixel = 6;
constexpr size_t kLargestTilePixels = size_t(4096) * 4096;
size_t WorkerBytes(int width, int height, bool gl);
// How many of the workers asked for the share of the memory free holds (kMemoryShareDivisor)
// beside what else of that share the run takes (a video's encoder), at least one.
int WorkersMemoryHolds(int asked, size_t available, size_t workerBytes, size_t besideBytes = 0);

// Draws frames in up to jobs processes, with a progress bar on a terminal; one job, or one
// frame, runs in this process. The caller must not have made a GL context yet: a context
// does not survive a fork. True if every frame was written; otherwise, when more than one
// was asked for, every frame that was not is named on standard error with the reason, on
// lines of their own after the bar's. A run interrupted (SIGINT, SIGTERM, SIGHUP) while
// interruptions are noted (files/process_signals.h) stops drawing and names the frames not
// written; the caller then says what else it lost and ends by the signal. With a sink, the run
// collects the pictures and hands them to it in order, holding at most
// kWaitingPicturesPerProcess a process; the first frame that fails, or that the sink cannot
// take, ends it, the frames after it not drawn.
bool DrawFramesInProcesses(const std::vector<int>& frames, int jobs, const StartDrawing& start,
                           const FrameSink& sink = nullptr);
