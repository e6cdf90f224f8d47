// The frame every program beside the modeler runs in: its options read, --help and
// --version answered, a wrong call told its usage with status 2, the program run, and
// running out of memory said with status 1. The frame owns the program's name, which every
// message the program gives begins with.
#pragma once

#include <functional>
#include <string>

#include "cli/option_table.h"

struct ProgramFrame {
    const char* name;  // "pencil-render"
    // Reads the arguments after the program's name; on Usage, error says what was wrong.
    std::function<ParseOutcome(int argc, const char* const* argv, std::string* error)> parse;
    std::function<std::string()> help;
    std::string usage;
    // Runs what was read, giving the exit status.
    std::function<int()> run;
};

// main's whole body: RunProgram(frame, argc, argv).
int RunProgram(const ProgramFrame& frame, int argc, char** argv);

// Says message on standard error as one line after the program's name:
// "pencil-render: message". Before RunProgram names the program, the name it was started by.
void Say(const std::string& message);
