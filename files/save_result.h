// What a save comes to, which the code that writes a file hands back to the code that says
// what became of it.
#pragma once

#include <string>
#include <utility>

// What became of a save, or of saves finished together: whether it is made and, where not,
// why, as the system said (0 where it gave no reason) or else in the program's own words,
// which target failed, and whether that target was changed before the failure, so that its
// old contents could not be kept.
struct SaveResult {
    bool ok = true;
    int error = 0;
    std::string failed;
    bool changedTarget = false;
    std::string why;

    explicit operator bool() const { return ok; }
    static SaveResult Failed(int error, std::string failed = "") {
        return {false, error, std::move(failed), false, ""};
    }
    static SaveResult Refused(std::string why, std::string failed = "") {
        return {false, 0, std::move(failed), false, std::move(why)};
    }
};
