// zul-trace's command line: the scene to trace, the picture to write, and how.
#pragma once

#include <string>
#include <vector>

#include "cli/option_table.h"
#include "zul_trace/trace_settings.h"

// The largest grid of samples in a pixel: 256 camera rays a pixel, past which a picture no
// longer looks smoother.
constexpr int kMaxSamples = 16;

struct TraceCommand {
    std::string scenePath;
    std::string picturePath;
    TraceOptions trace;
    bool stats = false;  // the rays traced and their rate, on standard error
};

// zul-trace's options, reading into command.
std::vector<Option> TraceOptionTable(TraceCommand* command);

// Reads the arguments after the program name. On Usage, error says what was wrong.
ParseOutcome ParseTraceCommand(int argc, const char* const* argv, TraceCommand* command,
                               std::string* error);

// The short usage lines, and the full description --help prints.
std::string TraceUsage();
std::string TraceHelp();
