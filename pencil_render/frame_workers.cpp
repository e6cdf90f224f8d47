// The queue of frames, the workers that take them over a socket each, the workers that die
// and the frames they leave, and the account of every frame not written.
#include "pencil_render/frame_workers.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <new>
#include <string>

#include "cli/cores.h"
#include "cli/program_main.h"
#include "cli/progress_bar.h"
#include "files/process_signals.h"

namespace {

// A frame is given to a worker at most this often: one whose worker dies twice is left.
constexpr int kAttemptsPerFrame = 2;

}  // namespace

size_t WorkerBytes(int width, int height, bool gl) {
    if (!gl) {
        return kWorkerBytesWithoutGL;
    }
    size_t pixels = size_t(width) * size_t(height);
    size_t untiled = std::min(pixels, kLargestTilePixels);
    return kWorkerBytesWithGL + untiled * kWorkerBytesPerPixel +
           (pixels - untiled) * kWorkerBytesPerTiledPixel;
}

int WorkersMemoryHolds(int asked, size_t available, size_t workerBytes, size_t besideBytes) {
    size_t share = available / kMemoryShareDivisor;
    size_t held = (share - std::min(share, besideBytes)) / std::max<size_t>(workerBytes, 1);
    return int(std::clamp<size_t>(held, 1, size_t(std::max(asked, 1))));
}

namespace {

// Moves size bytes from or to bytes through move (a send or a receive), which moves some
// and says how many; false when the channel closed or failed first.
template <typename Byte, typename Move>
bool MoveWhole(Byte* bytes, size_t size, Move move) {
    while (size > 0) {
        ssize_t moved = move(bytes, size);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        bytes += moved, size -= size_t(moved);
    }
    return true;
}

bool SendWhole(int channel, const void* data, size_t size) {
    return MoveWhole(static_cast<const char*>(data), size, [channel](const char* at, size_t n) {
        return send(channel, at, n, MSG_NOSIGNAL);
    });
}

bool ReceiveWhole(int channel, void* data, size_t size) {
    return MoveWhole(static_cast<char*>(data), size,
                     [channel](char* at, size_t n) { return recv(channel, at, n, 0); });
}

// The frames not written, and why, told at the end in ranges.
class MissingFrames {
  public:
    explicit MissingFrames(size_t asked) : asked(asked) {}
    // A frame's first reason stands: the one that cost it.
    void NotWritten(int frame, const std::string& why) { reasons.emplace(frame, why); }
    bool Complete() const { return reasons.empty(); }
    void Tell() const;

  private:
    size_t asked;
    std::map<int, std::string> reasons;  // by frame
};

void MissingFrames::Tell() const {
    if (asked < 2) {
        return;  // a single picture's own message says it all
    }
    // Each reason in the order of its first frame, with its frames as runs "a-b".
    std::vector<std::pair<std::string, std::string>> told;
    for (auto at = reasons.begin(); at != reasons.end();) {
        auto end = std::next(at);
        int last = at->first;
        while (end != reasons.end() && end->first == last + 1 && end->second == at->second) {
            last = end->first, ++end;
        }
        std::string run = std::to_string(at->first);
        if (last != at->first) {
            run += "-" + std::to_string(last);
        }
        auto same = std::find_if(told.begin(), told.end(),
                                 [&at](const auto& entry) { return entry.first == at->second; });
        if (same == told.end()) {
            told.emplace_back(at->second, run);
        } else {
            same->second += ", " + run;
        }
        at = end;
    }
    for (const auto& [why, runs] : told) {
        bool one = runs.find_first_of(",-") == std::string::npos;
        Say(std::string(one ? "frame " : "frames ") + runs + (one ? " was" : " were") +
            " not written: " + why);
    }
}

// What a frame came to, as a worker reports it: its outcome and, for a file not written,
// the system's reason, or 0; in a collecting run, the size of the picture that
// follows it on the channel (a 16384 x 16384 picture's 805 MB among them).
struct FrameReport {
    int32_t frame;
    int32_t outcome;
    int32_t error;
    uint32_t bytes = 0;
};

std::string WhyNotWritten(const FrameReport& report) {
    switch (FrameOutcome(report.outcome)) {
        case FrameOutcome::CannotDraw:
            return "GL could not draw it";
        case FrameOutcome::OutOfMemory:
            return "there was not memory enough to draw it";
        case FrameOutcome::Interrupted:
            return WhyInterrupted();
        case FrameOutcome::Written:  // a written frame is never among the missing
        case FrameOutcome::NotWritten:
            break;
    }
    return std::string("a file could not be written") +
           (report.error ? std::string(" (") + std::strerror(report.error) + ")" : "");
}

// One frame drawn, its picture into pixels where they are asked for; running out of memory
// costs that frame, and says so.
FrameReport DrawOne(const FrameDrawer& draw, int frame, std::vector<unsigned char>* pixels) {
    if (!draw) {
        return {frame, int32_t(FrameOutcome::CannotDraw), 0};
    }
    try {
        FrameResult result = draw(frame, pixels);
        bool written = result.outcome == FrameOutcome::Written;
        return {frame, int32_t(result.outcome), written ? 0 : result.error,
                pixels && written ? uint32_t(pixels->size()) : 0};
    } catch (const std::bad_alloc&) {
        Say("out of memory");
        return {frame, int32_t(FrameOutcome::OutOfMemory), 0};
    }
}

std::string HowWorkerEnded(int status) {
    if (WIFSIGNALED(status)) {
        return std::string("the process drawing it was ended by signal ") +
               std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return "the process drawing it ended with status " + std::to_string(WEXITSTATUS(status));
}

// In a worker: frames are read from the channel and each one's outcome sent back, with its
// picture in a collecting run, until the parent closes it. The worker ends with its parent.
[[noreturn]] void Work(int channel, pid_t parent, const StartDrawing& start, bool collecting) {
    // An interruption ends a worker, once its frame is told, rather than being noted.
    EndOnInterruptions();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(1);
    }
    FrameDrawer draw = start();
    int32_t frame;
    std::vector<unsigned char> pixels;
    while (ReceiveWhole(channel, &frame, sizeof frame)) {
        // An interruption waits while a frame is drawn, saved and told: its files are then
        // whole and told written, never whole and named not written. (A video's picture,
        // which the parent may not read once interrupted, is sent after.)
        bool told;
        FrameReport report;
        {
            InterruptionsHeldBack heldBack;
            report = DrawOne(draw, frame, collecting ? &pixels : nullptr);
            told = SendWhole(channel, &report, sizeof report);
        }
        if (!told || !SendWhole(channel, pixels.data(), report.bytes)) {
            break;
        }
    }
    std::fflush(nullptr);
    _exit(0);
}

struct Worker {
    pid_t pid;
    int channel;
    int frame = -1;       // the frame it draws, or -1
    bool closed = false;  // given its last frame
};

class Dispatcher {
  public:
    Dispatcher(const std::vector<int>& frames, const StartDrawing& start, const FrameSink& sink,
               ProgressBar* progress)
        : order(frames),
          queue(frames.begin(), frames.end()),
          start(start),
          sink(sink),
          progress(progress),
          missing(frames.size()) {}

    // Keeps up to jobs workers busy until every frame has an outcome.
    bool Run(int jobs);

  private:
    bool StartWorker();
    void GiveNextFrame(Worker& worker);
    // Gives frames to the workers that wait for one, as far as the window allows.
    void FeedWaitingWorkers();
    void Finished(Worker& worker, const FrameReport& report);
    // Hands the sink every picture it can take in order.
    void TakeInOrder();
    // Ends a collecting run at a frame that failed: no frame is given out any more.
    void Stop();
    void Died(Worker& worker);
    void Reap(Worker& worker, int* status);
    void Interrupted();

    const std::vector<int>& order;  // ascending
    std::deque<int> queue;
    std::map<int, int> attempts;
    std::vector<Worker> workers;
    const StartDrawing& start;
    const FrameSink& sink;
    ProgressBar* progress;
    MissingFrames missing;
    // A collecting run's pictures that wait for one before them, and how many were taken.
    std::map<int, std::vector<unsigned char>> waiting;
    std::vector<std::vector<unsigned char>> spare;
    size_t taken = 0;
    size_t window = 0;
    int jobs = 1;
    bool stopped = false;  // at a frame that failed, or that the sink refused
    bool refused = false;
};

bool Dispatcher::StartWorker() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Say(std::string("socketpair: ") + std::strerror(errno));
        return false;
    }
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        for (const Worker& other : workers) {
            close(other.channel);
        }
        Work(ends[1], parent, start, sink != nullptr);
    }
    close(ends[1]);
    if (pid < 0) {
        Say(std::string("fork: ") + std::strerror(errno));
        close(ends[0]);
        return false;
    }
    workers.push_back({pid, ends[0]});
    GiveNextFrame(workers.back());
    return true;
}

void Dispatcher::GiveNextFrame(Worker& worker) {
    worker.frame = -1;
    if (queue.empty()) {
        // No frame is left: the worker ends when its channel closes.
        shutdown(worker.channel, SHUT_WR);
        worker.closed = true;
        return;
    }
    size_t at = std::lower_bound(order.begin(), order.end(), queue.front()) - order.begin();
    if (sink && !stopped && at >= taken + window) {
        return;  // it waits until the pictures before catch up
    }
    int32_t frame = queue.front();
    queue.pop_front();
    ++attempts[frame];
    worker.frame = frame;
    // A worker that cannot take it has died; its end is read next.
    SendWhole(worker.channel, &frame, sizeof frame);
}

void Dispatcher::FeedWaitingWorkers() {
    for (Worker& worker : workers) {
        if (worker.channel >= 0 && worker.frame < 0 && !worker.closed) {
            GiveNextFrame(worker);
        }
    }
}

void Dispatcher::Finished(Worker& worker, const FrameReport& report) {
    if (FrameOutcome(report.outcome) != FrameOutcome::Written) {
        missing.NotWritten(report.frame, WhyNotWritten(report));
        if (sink) {
            Stop();
        }
    } else if (sink) {
        std::vector<unsigned char>& pixels = waiting[report.frame];
        // A picture's room is used again: a new one would be paged in afresh each time.
        if (!spare.empty()) {
            pixels.swap(spare.back());
            spare.pop_back();
        }
        pixels.resize(report.bytes);
        window = std::clamp<size_t>(kWaitingPictureBytes / std::max<size_t>(report.bytes, 1), 1,
                                    size_t(kWaitingPicturesPerProcess) * jobs);
        if (!ReceiveWhole(worker.channel, pixels.data(), pixels.size())) {
            waiting.erase(report.frame);
            Died(worker);
            return;
        }
        if (stopped) {
            waiting.clear();
        }
        TakeInOrder();
    }
    if (!sink) {
        progress->Step();
    }
    GiveNextFrame(worker);
}

void Dispatcher::TakeInOrder() {
    while (!stopped && taken < order.size()) {
        auto next = waiting.find(order[taken]);
        if (next == waiting.end()) {
            return;
        }
        bool took = sink(next->first, next->second);
        spare.push_back(std::move(next->second));
        waiting.erase(next);
        if (!took) {
            refused = true;
            Stop();
            return;
        }
        ++taken;
        progress->Step();
    }
}

void Dispatcher::Stop() {
    stopped = true;
    queue.clear();
    waiting.clear();
    FeedWaitingWorkers();
}

void Dispatcher::Reap(Worker& worker, int* status) {
    close(worker.channel);
    worker.channel = -1;
    while (waitpid(worker.pid, status, 0) < 0 && errno == EINTR) {
    }
}

void Dispatcher::Died(Worker& worker) {
    int status = 0;
    Reap(worker, &status);
    if (worker.frame < 0) {
        return;
    }
    if (attempts[worker.frame] < kAttemptsPerFrame) {
        queue.push_front(worker.frame);
    } else {
        missing.NotWritten(worker.frame, HowWorkerEnded(status));
        if (sink) {
            Stop();
        } else {
            progress->Step();
        }
    }
}

// Ends every worker; a frame one had finished is told as usual, the others it had and those
// in the queue as not written.
void Dispatcher::Interrupted() {
    for (Worker& worker : workers) {
        if (worker.channel < 0) {
            continue;
        }
        kill(worker.pid, SIGTERM);
        FrameReport report;
        while (worker.frame >= 0 && ReceiveWhole(worker.channel, &report, sizeof report)) {
            if (FrameOutcome(report.outcome) != FrameOutcome::Written) {
                missing.NotWritten(report.frame, WhyNotWritten(report));
            }
            worker.frame = -1;
        }
        if (worker.frame >= 0) {
            missing.NotWritten(worker.frame, WhyInterrupted());
        }
        int status;
        Reap(worker, &status);
    }
    for (int frame : queue) {
        missing.NotWritten(frame, WhyInterrupted());
    }
    queue.clear();
    // A collecting run holds only the pictures its sink took, in order: each frame after
    // them is not in it, though a worker drew it (its picture, sent after its report, is
    // not read once interrupted) or it waited for one before it.
    for (size_t k = taken; sink && k < order.size(); ++k) {
        missing.NotWritten(order[k], WhyInterrupted());
    }
}

bool Dispatcher::Run(int jobs) {
    this->jobs = jobs;
    window = size_t(kWaitingPicturesPerProcess) * size_t(jobs);
    for (int i = 0; i < jobs && !queue.empty(); ++i) {
        if (!StartWorker()) {
            break;
        }
    }
    while (true) {
        if (Interruption()) {
            Interrupted();
            break;
        }
        std::vector<pollfd> watched;
        for (const Worker& worker : workers) {
            if (worker.channel >= 0) {
                watched.push_back({worker.channel, POLLIN, 0});
            }
        }
        if (watched.empty()) {
            break;
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            Say(std::string("poll: ") + std::strerror(errno));
            break;
        }
        for (const pollfd& ready : watched) {
            if (!ready.revents) {
                continue;
            }
            for (Worker& worker : workers) {
                if (worker.channel != ready.fd) {
                    continue;
                }
                FrameReport report;
                if (ReceiveWhole(worker.channel, &report, sizeof report)) {
                    Finished(worker, report);
                } else {
                    Died(worker);
                }
            }
        }
        if (Interruption()) {
            continue;
        }
        FeedWaitingWorkers();
        // Frames left by workers that died go to new ones.
        int busy = 0;
        for (const Worker& worker : workers) {
            busy += worker.channel >= 0;
        }
        while (!queue.empty() && busy < jobs && StartWorker()) {
            ++busy;
        }
        if (!queue.empty() && busy == 0) {
            break;
        }
    }
    for (int frame : queue) {
        missing.NotWritten(frame, "no process could be started to draw it");
    }
    progress->End();
    missing.Tell();
    return missing.Complete() && !refused;
}

}  // namespace

namespace {

bool DrawAll(const std::vector<int>& frames, int jobs, const StartDrawing& start,
             const FrameSink& sink) {
    ProgressBar progress(frames.size(), "frames");
    int workers = std::min<int>(jobs, frames.size());
    if (workers > 1) {
        return Dispatcher(frames, start, sink, &progress).Run(workers);
    }
    MissingFrames missing(frames.size());
    FrameDrawer draw = start();
    std::vector<unsigned char> pixels;
    for (int frame : frames) {
        FrameReport report = Interruption()
                                 ? FrameReport{frame, int32_t(FrameOutcome::Interrupted), 0}
                                 : DrawOne(draw, frame, sink ? &pixels : nullptr);
        bool written = FrameOutcome(report.outcome) == FrameOutcome::Written;
        if (!written) {
            missing.NotWritten(frame, WhyNotWritten(report));
        }
        // A collecting run ends at the first frame that fails or that the sink cannot take.
        if (sink && !(written && sink(frame, pixels))) {
            progress.End();
            missing.Tell();
            return false;
        }
        progress.Step();
    }
    progress.End();
    missing.Tell();
    return missing.Complete();
}

}  // namespace

bool DrawFramesInProcesses(const std::vector<int>& frames, int jobs, const StartDrawing& start,
                           const FrameSink& sink) {
    return DrawAll(frames, jobs, start, sink);
}
