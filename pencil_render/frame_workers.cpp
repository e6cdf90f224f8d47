// Forking the workers, counting their finished frames through a pipe, and the progress bar.
#include "pencil_render/frame_workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/progress_bar.h"

namespace {

std::vector<int> ShareOf(const std::vector<int>& frames, int worker, int workers) {
    std::vector<int> share;
    for (size_t i = worker; i < frames.size(); i += workers) {
        share.push_back(frames[i]);
    }
    return share;
}

// Starts a worker on its share; it writes one byte to the pipe per frame done.
pid_t StartWorker(const std::vector<int>& share, const FrameBatch& batch, int pipeIn, int pipeOut) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    close(pipeIn);
    bool ok = batch(share, [pipeOut] {
        char done = 1;
        while (write(pipeOut, &done, 1) < 0 && errno == EINTR) {
        }
    });
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}

}  // namespace

bool DrawFramesInProcesses(const std::vector<int>& frames, int jobs, const FrameBatch& batch) {
    ProgressBar progress(frames.size(), "frames");
    int workers = std::min<int>(jobs, frames.size());
    if (workers <= 1) {
        return batch(frames, [&progress] { progress.Step(); });
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pencil-render: pipe");
        return false;
    }
    std::vector<pid_t> pids;
    for (int worker = 0; worker < workers; ++worker) {
        pid_t pid = StartWorker(ShareOf(frames, worker, workers), batch, pipeEnds[0], pipeEnds[1]);
        if (pid < 0) {
            std::perror("pencil-render: fork");
            break;
        }
        pids.push_back(pid);
    }
    close(pipeEnds[1]);
    char done;
    ssize_t got;
    while ((got = read(pipeEnds[0], &done, 1)) != 0) {
        if (got > 0) {
            progress.Step();
        } else if (errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    bool ok = int(pids.size()) == workers;
    for (pid_t pid : pids) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}
