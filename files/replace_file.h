// Saving over a file without ever leaving it half written: a save writes to a file of no
// name beside the target, which is given the target's name only once all of it is on disk,
// so that a program ended at any moment, even killed, leaves nothing behind. Where the file
// system has no unnamed files, a named temporary serves, which the program removes when a
// signal ends it (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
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
    enum class Way { InPlace, Unnamed, Named } way = Way::InPlace;
    std::string temporary;  // the named temporary's name
};

// Opens what a save to path writes to ("w" or "wb"). It refuses what opening path for
// writing would refuse, and a named pipe.
Replacement BeginReplacement(const char* path, const char* mode);

// Flushes and closes the file and puts it in the target's place. False, with the target
// as it was, no temporary left behind and errno saying why, if any of that failed or the
// file holds a write error.
bool FinishReplacement(Replacement& replacement);

// Closes a save that is not to be finished: the file written so far goes, and the target
// stays as it was (unless it was being written in place).
void AbandonReplacement(Replacement& replacement);
// Saves bytes as the whole file at path; false, with any earlier file there intact, when
// they could not all be written.
bool ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes);
