// Files for tests: a private path per test, whole-file reads, and a reader of ray files
// that splits them into their blocks.
#pragma once

#include <string>
#include <vector>

// A path in the temporary folder that belongs to the running test alone.
std::string TestFilePath(const std::string& name);

struct RayBlock {
    double transform[4][4];
    // The primitive's opening line, without its numbers: "sphere", "box", "cone", "polymesh".
    std::string kind;
    std::string text;
};

struct RayScene {
    std::string preamble;
    std::vector<RayBlock> blocks;
    bool allFinite = true;
};

std::string ReadWholeFile(const std::string& path);
RayScene ParseRayScene(const std::string& text);
