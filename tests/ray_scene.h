// Reads a ray file back into its blocks, for tests of what the exports wrote.
#pragma once

#include <string>
#include <vector>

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
