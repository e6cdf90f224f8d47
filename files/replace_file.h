// Saving over a file without ever leaving it half written: a save writes to a temporary
// file beside the target, which takes the target's place only once all of it is on disk.
// Where a new file would break what writing in place keeps (the target's other hard links,
// its owner, a folder that takes no new file) or cannot stand in for it (a device), the
// target is written in place instead.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Replacement {
    FILE* file = nullptr;  // null when the save could not begin
    std::string target;
    // Empty when the target is written in place.
    std::string temporary;
};

// Opens what a save to path writes to ("w" or "wb"). It refuses what opening path for
// writing would refuse, and a named pipe.
Replacement BeginReplacement(const char* path, const char* mode);

// Flushes and closes the file and puts it in the target's place. False, with the target
// as it was and no temporary left behind, if any of that failed or the file holds a
// write error.
bool FinishReplacement(Replacement& replacement);

// Saves bytes as the whole file at path; false, with any earlier file there intact, when
// they could not all be written.
bool ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes);
