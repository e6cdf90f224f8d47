// zul-trace's command line: the scene to trace, the picture to write, and how.
#pragma once

#include <string>

#include "zul_trace/tracer.h"

// The largest picture side and grid of samples zul-trace takes.
constexpr int kMaxTraceSide = 16384;
constexpr int kMaxSamples = 16;

struct TraceCommand {
    std::string scenePath;
    std::string picturePath;
    TraceOptions trace;
    bool stats = false;  // the rays traced and their rate, on standard error
};

enum class TraceParse { Trace, Help, Usage };

// Reads the arguments after the program name. On Usage, error says what was wrong.
TraceParse ParseTraceCommand(int argc, const char* const* argv, TraceCommand* command,
                             std::string* error);

extern const char kTraceUsage[];
extern const char kTraceHelp[];
