// One handler for the signals that end the process, and what it reads, in atomics: the names
// to remove, and whether the first interruption is to be noted.
#include "files/process_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The interruptions among them: SIGPIPE is a failed write, not a user's.
sigset_t Interruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) {
        if (signal != SIGPIPE) {
            sigaddset(&set, signal);
        }
    }
    return set;
}

// The named temporaries pending, each slot in use once its name is whole. A save has one at
// a time; a few slots leave room for saves that are finished together.
struct PendingName {
    int folder;
    char name[NAME_MAX + 1];
    std::atomic<bool> used{false};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a handler reads them");
constexpr int kNameSlots = 4;
PendingName pendingNames[kNameSlots];

std::atomic<bool> noting{false};
std::atomic<int> noted{0};

void EndBy(int signal) {
    for (PendingName& pending : pendingNames) {
        if (pending.used.load(std::memory_order_acquire)) {
            unlinkat(pending.folder, pending.name, 0);
        }
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Raised again, once the handler returns it ends the process as it would have.
    raise(signal);
}

void OnSignal(int signal) {
    int none = 0;
    if (signal != SIGPIPE && noting.load() && noted.compare_exchange_strong(none, signal)) {
        return;
    }
    EndBy(signal);
}

void InstallOnce() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (int signal : kSignals) {
        struct sigaction now;
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
            struct sigaction handling = {};
            handling.sa_handler = OnSignal;
            sigemptyset(&handling.sa_mask);
            sigaction(signal, &handling, nullptr);
        }
    }
}

}  // namespace

void RemoveOnSignal(int folder, const std::string& name) {
    InstallOnce();
    for (PendingName& slot : pendingNames) {
        if (!slot.used.load() && name.size() <= NAME_MAX) {
            slot.folder = folder;
            std::memcpy(slot.name, name.c_str(), name.size() + 1);
            slot.used.store(true, std::memory_order_release);
            return;
        }
    }
}

void KeepOnSignal(int folder, const std::string& name) {
    for (PendingName& slot : pendingNames) {
        if (slot.used.load() && slot.folder == folder && name == slot.name) {
            slot.used.store(false, std::memory_order_release);
        }
    }
}

InterruptionsNoted::InterruptionsNoted() {
    InstallOnce();
    noting.store(true);
}

InterruptionsNoted::~InterruptionsNoted() {
    noting.store(false);
}

InterruptionsHeldBack::InterruptionsHeldBack() {
    sigset_t set = Interruptions();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

InterruptionsHeldBack::~InterruptionsHeldBack() {
    sigset_t set = Interruptions();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void EndOnInterruptions() {
    noting.store(false);
}

int Interruption() {
    return noted.load();
}

std::string WhyInterrupted() {
    int signal = noted.load();
    return "the run was interrupted by signal " + std::to_string(signal) + " (" +
           strsignal(signal) + ")";
}

void EndIfInterrupted() {
    if (int signal = noted.load()) {
        std::fflush(nullptr);
        EndBy(signal);
    }
}
