// The programs' common main, and their messages.
#include "cli/program_main.h"

#include <errno.h>

#include <cstdio>
#include <new>

namespace {

// Runs a program from its frame: the outcome of parse either ends it with a status or lets run
// give one. RunProgram sets the name Say prints before it parses, so usage errors carry it too.
const char* programName = program_invocation_short_name;

}  // namespace

void Say(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
}

int RunProgram(const ProgramFrame& frame, int argc, char** argv) {
    programName = frame.name;
    std::string error;
    switch (frame.parse(argc - 1, argv + 1, &error)) {
        case ParseOutcome::Help:
            std::fputs(frame.help().c_str(), stdout);
            return 0;
        case ParseOutcome::Version:
            std::printf("%s %s\n", frame.name, kVersion);
            return 0;
        case ParseOutcome::Usage:
            Say(error);
            std::fputs(frame.usage.c_str(), stderr);
            return 2;
        case ParseOutcome::Run:
            break;
    }
    // Only std::bad_alloc becomes a status here; another exception from run passes on to the
    // caller.
    try {
        return frame.run();
    } catch (const std::bad_alloc&) {
        Say("out of memory");
        return 1;
    }
}
