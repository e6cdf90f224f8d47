// Files for tests: a private path per test, whole-file reads, and a reader of ray files
// that splits them into their blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A path that belongs to the running test alone, in a temporary folder of this run's own
// (made in TEST_TMPDIR, TMPDIR or /tmp), which is emptied as each test ends and removed as
// the run ends, unless KEEP_TEST_FILES is set.
std::string TestFilePath(const std::string& name);
// Makes folder, ending in a slash, the one the run's folder is made in from then on.
void UseTestFolder(const std::string& folder);

// The little-endian 32-bit number at byte at of a file's bytes, as BMP, glTF and STL keep it.
uint32_t LittleEndian32(const std::string& bytes, size_t at);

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

// The shell command of the text file at path (a README) whose first line begins with start,
// its lines that go on after a backslash joined; empty where there is none.
std::string CommandIn(const std::string& path, const std::string& start);
// The block of the text file at path (a README's, indented four spaces) from its line that
// is firstLine, indented, to the first line that is not, its lines without the indent;
// empty where there is none.
std::string BlockIn(const std::string& path, const std::string& firstLine);

// The names in a folder, with their sizes, in the order of their names.
std::vector<std::pair<std::string, long long>> FolderListing(const std::string& folder);

// The part a block of a ray file draws, in a scene of all 169 parts: the floor, the tip,
// body strips 1 to 66, each arm's 30 parts ("right arm's forearm"), strips 67 to 96, each
// eye's white and pupil (the left eye first), strips 97 to 101, the band and the eraser.
// Other scenes name blocks by number.
std::string RayPartName(int block, size_t blocks);
RayScene ParseRayScene(const std::string& text);
