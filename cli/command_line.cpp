// Option values by strtol, refusing anything strtol would pass over or cut short.
#include "cli/command_line.h"

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/path_text.h"
#include "files/replace_file.h"

// Checks and words what a command line gives: numbers and picture sizes are parsed within bounds,
// messages are put together from lists and errno values, and NamedFile tells whether two paths
// mean one file.
bool ParseWholeNumber(const std::string& text, int low, int high, int* value) {
    // A first digit is required because strtol itself would accept leading spaces and a sign.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    // strtol leaves errno alone on success, so a stale error would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = int(number);
    return true;
}

bool ParsePictureSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    // "640x480x2" fails, as "480x2" is no whole number; width has been set by then.
    return x != std::string::npos &&
           ParseWholeNumber(text.substr(0, x), 1, kMaxPictureSide, width) &&
           ParseWholeNumber(text.substr(x + 1), 1, kMaxPictureSide, height);
}

std::string SaidAsList(const std::vector<std::string>& words) {
    std::string said;
    for (size_t i = 0; i < words.size(); ++i) {
        // Three words read "a, b or c", two "a or b".
        said += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    return said;
}

bool HoldsControlCharacter(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        if (ControlCharacterAt(text, k)) {
            return true;
        }
    }
    return false;
}

const char kControlCharacterRule[] =
    "a file's name may hold no newline, tab or other control character";

std::string BecauseOf(int error) {
    return error ? std::string(": ") + std::strerror(error) : "";
}

std::string FormatNumber(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

NamedFile::NamedFile(const std::string& path) : name(FinalTarget(path)) {
    struct stat info;
    if (stat(name.c_str(), &info) == 0) {
        exists = true;
        device = info.st_dev;
        inode = info.st_ino;
    }
    // Only the folder is resolved, since an output may not exist yet; if that fails, the name
    // stays as it was.
    char real[PATH_MAX];
    if (realpath(FolderOf(name).c_str(), real)) {
        name = std::string(real) + "/" + LastNameOf(name);
    }
}

bool NamedFile::operator==(const NamedFile& other) const {
    // Device and inode catch hard links, whose names differ.
    return name == other.name ||
           (exists && other.exists && device == other.device && inode == other.inode);
}
