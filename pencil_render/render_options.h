// pencil-render's command line: what to draw, how, and where to write it.
#pragma once

#include <string>

#include "drawing/draw_settings.h"

// The largest picture side pencil-render draws.
constexpr int kMaxPictureSide = 16384;

struct RenderOptions {
    std::string posePath;     // the pose of a single picture; the start-up pose when empty
    std::string picturePath;  // .png or .bmp; a frame-name pattern for a sequence
    std::string rayPath;      // likewise
    int width = 340;
    int height = 296;
    int renderMode = Normal;
    int qualityLevel = Medium;

    // A sequence goes from one position file to another, or sweeps "Animation1".
    std::string fromPath, toPath;
    bool sweep = false;
    double sweepFrom = 0, sweepTo = 0;
    int frames = 0;      // 0 for a single picture
    int onlyFrame = -1;  // the one frame to draw, or -1 for all of them
    int jobs = 0;        // processes drawing frames; 0 for one per core

    bool IsSequence() const { return frames > 0; }
};

enum class ParseOutcome { Render, Help, Usage };

// Reads the arguments after the program name. On Usage, error says what was wrong.
ParseOutcome ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                                std::string* error);

// The short usage lines, and the full description --help prints.
extern const char kRenderUsage[];
extern const char kRenderHelp[];
