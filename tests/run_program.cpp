// Starting a program in a child process with its own standard output and error files.
#include "tests/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/test_files.h"

namespace {

// The argument quoted for the shell: every character stands for itself.
std::string Quoted(const std::string& text) {
    // Inside single quotes the shell takes everything literally except a single quote, so each one
    // closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'. An
    // empty argument still comes out as '' and is not lost.
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// No run of a program in these tests takes this long: one that does is taken for hung, ended
// and reported.
constexpr int kDeadlineSeconds = 120;
// What timeout(1) exits with when it ended the program.
constexpr int kTimedOut = 124;

// The shell's command line that runs program with args and DISPLAY unset, ended (with its
// workers) if it runs past the deadline.
std::string WithoutDisplay(const char* program, const std::vector<std::string>& args) {
    // The time limit comes first, so env and the program both run under it; with -k 5 a program
    // that ignores the first signal is killed 5 seconds later.
    std::string command =
        "timeout -k 5 " + std::to_string(kDeadlineSeconds) + " env -u DISPLAY " + Quoted(program);
    for (const std::string& arg : args) {
        command += " " + Quoted(arg);
    }
    return command;
}

}  // namespace

const char* PencilRenderProgram() {
    return PENCIL_RENDER;
}

const char* ZulTraceProgram() {
    return ZUL_TRACE;
}

int RunShell(const std::string& command) {
    int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code. A process ended by a signal, or a failed
    // system() call, does not decode as a normal exit and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramRun RunProgram(const char* program, const std::vector<std::string>& args) {
    std::string command = WithoutDisplay(program, args);
    // The names are the same for each run within one test, so a second run overwrites these files;
    // both are read back before returning.
    std::string out = TestFilePath("run.stdout"), err = TestFilePath("run.stderr");
    ProgramRun run;
    run.status = RunShell(command + " </dev/null >" + Quoted(out) + " 2>" + Quoted(err));
    run.output = ReadWholeFile(out);
    run.errors = ReadWholeFile(err);
    // The failure is recorded without stopping the test, and 124 becomes -1 so that a hung program
    // is not mistaken for one that exited by itself. What it wrote until then is still returned.
    if (run.status == kTimedOut) {
        ADD_FAILURE() << program << " did not end within " << kDeadlineSeconds << " s";
        run.status = -1;
    }
    return run;
}

namespace {

// Whether the process runs program and has a handler of its own for signal, as the kernel
// records it.
bool Catches(pid_t process, const char* program, int signal) {
    // Until the child has become the program, it holds the handlers of this process, which
    // a test run before in it may have set.
    char runs[PATH_MAX] = {}, wanted[PATH_MAX] = {};
    ssize_t length =
        readlink(("/proc/" + std::to_string(process) + "/exe").c_str(), runs, sizeof runs - 1);
    if (length <= 0 || !realpath(program, wanted) || std::strcmp(runs, wanted) != 0) {
        return false;
    }
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "SigCgt:") == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

}  // namespace

int RunAndSignal(const char* program, const std::vector<std::string>& args, int signal,
                 double delay, bool group, const std::string& errorsPath, bool afterItCatches) {
    // The workers a program leaves when it ends come back to this process, to be waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<const char*> argv = {program};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        unsetenv("DISPLAY");
        // The program meets the signal as a user's shell gives it, whatever this suite was
        // started with: a suite started in the background of a shell ignores SIGINT, and the
        // program keeps a signal it finds ignored so.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        int none = open("/dev/null", O_RDWR);
        int errors = errorsPath.empty()
                         ? none
                         : open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(none, 0), dup2(none, 1), dup2(errors, 2);
        execv(program, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    setpgid(child, child);
    auto caughtBy = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
    while (afterItCatches && !Catches(child, program, signal) &&
           waitpid(child, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < caughtBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    kill(group ? -child : child, signal);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << program << " did not end within " << kDeadlineSeconds
                          << " s of signal " << signal;
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(-child, nullptr, WNOHANG) >= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

std::string OnTerminal(const char* program, const std::vector<std::string>& args) {
    std::string command = WithoutDisplay(program, args);
    std::string out = TestFilePath("terminal.out");
    // The command is quoted a second time because script takes it as one word and hands it to
    // another shell. Its own log goes to /dev/null; the terminal's text is taken from its standard
    // output.
    RunShell("script -qec " + Quoted(command) + " /dev/null </dev/null >" + Quoted(out));
    return ReadWholeFile(out);
}

std::string PixelsByImageMagick(const std::string& path) {
    std::string raw = TestFilePath("magick.rgb");
    // An older file must not be taken for the result of this conversion.
    std::remove(raw.c_str());
    if (RunShell("convert " + Quoted(path) + " -depth 8 rgb:" + Quoted(raw)) != 0) {
        return "";
    }
    return ReadWholeFile(raw);
}

bool PngcheckFindsItSound(const std::string& path) {
    return RunShell("pngcheck -q " + Quoted(path) + " >/dev/null") == 0;
}

std::string PictureDifference(const std::string& expected, const std::string& actual, int width) {
    if (expected.size() != actual.size()) {
        return std::to_string(actual.size()) + " bytes where " + std::to_string(expected.size()) +
               " were expected";
    }
    size_t differing = 0, first = 0;
    for (size_t i = 0; i + 2 < expected.size(); i += 3) {
        // The count is raised only for a pixel that differs, and its value before that is 0 just
        // once, so first keeps the earliest one.
        if (expected.compare(i, 3, actual, i, 3) != 0 && differing++ == 0) {
            first = i / 3;
        }
    }
    if (differing == 0) {
        return "";
    }
    auto colour = [first](const std::string& pixels) {
        std::string text;
        for (int k = 0; k < 3; ++k) {
            // Without the cast, a byte above 127 could print as a negative number where char is
            // signed.
            text += (k ? "," : "(") + std::to_string((unsigned char)pixels[3 * first + k]);
        }
        return text + ")";
    };
    // Width serves only to turn the index into a place: pixel 7 of a picture 5 wide is at (2, 1).
    return std::to_string(differing) + " of " + std::to_string(expected.size() / 3) +
           " pixels differ; the first, at (" + std::to_string(first % width) + ", " +
           std::to_string(first / width) + "), is " + colour(actual) + " where " +
           colour(expected) + " was expected";
}

size_t WidestLine(const std::string& text) {
    size_t widest = 0, start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, end - start);
        start = end + 1;
    }
    return widest;
}
