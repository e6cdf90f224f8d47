// Saving over a file without ever leaving it half written: a save writes to a temporary
// file beside the target, which takes the target's place only once all of it is on disk.
#pragma once

#include <cstdio>
#include <string>

struct Replacement {
    FILE* file = nullptr;  // null when the save could not begin
    std::string target;
    // Empty when the target is no regular file (a device, say) and is written in place.
    std::string temporary;
};

// Opens what a save to path writes to ("w" or "wb").
Replacement BeginReplacement(const char* path, const char* mode);

// Flushes and closes the file and puts it in the target's place. False, with the target
// as it was and no temporary left behind, if any of that failed or the file holds a
// write error.
bool FinishReplacement(Replacement& replacement);
