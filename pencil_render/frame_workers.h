// Frames drawn on every core: frames are independent, so each worker process draws its
// share with a GL context of its own and reports each finished frame to the parent.
#pragma once

#include <functional>
#include <vector>

// Draws the frames given, calling frameDone after each; false if any frame failed.
using FrameBatch =
    std::function<bool(const std::vector<int>& frames, const std::function<void()>& frameDone)>;

// Runs batch over frames in up to jobs processes, each taking every jobs-th frame, with a
// progress bar on a terminal. One job, or one frame, runs in this process. The caller must
// not have made a GL context yet: a context does not survive a fork. True if every batch
// succeeded.
bool DrawFramesInProcesses(const std::vector<int>& frames, int jobs, const FrameBatch& batch);
