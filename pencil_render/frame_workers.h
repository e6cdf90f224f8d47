// Frames drawn on every core: frames are independent, so worker processes, each with a GL
// context of its own, take them one at a time from the parent's queue and report each one
// back. A frame that fails costs only itself; a frame whose worker dies goes to another.
#pragma once

#include <functional>
#include <vector>

// How one frame went.
enum class FrameOutcome { Written, NotWritten, CannotDraw, OutOfMemory, Interrupted };

// Draws one frame and writes its files, having said on standard error why, when it fails.
using FrameDrawer = std::function<FrameOutcome(int frame)>;
// Makes a drawer in the process that will use it: its GL context is made there.
using StartDrawing = std::function<FrameDrawer()>;

// Draws frames in up to jobs processes, with a progress bar on a terminal; one job, or one
// frame, runs in this process. The caller must not have made a GL context yet: a context
// does not survive a fork. True if every frame was written; otherwise, when more than one
// was asked for, every frame that was not is named on standard error with the reason. A
// run interrupted (SIGINT, SIGTERM, SIGHUP) stops drawing, names the frames not written,
// and then ends by the same signal.
bool DrawFramesInProcesses(const std::vector<int>& frames, int jobs, const StartDrawing& start);
