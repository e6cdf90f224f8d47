// Temporary files beside the target, synced and renamed over it.
#include "files/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// The file a save to path really means: a link's target, for a link.
std::string ResolvedTarget(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

// The mode a new file gets, or the existing file's mode.
mode_t ModeFor(const std::string& target) {
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Replacement BeginReplacement(const char* path, const char* mode) {
    Replacement replacement;
    replacement.target = ResolvedTarget(path);
    struct stat existing;
    if (stat(replacement.target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        replacement.file = std::fopen(replacement.target.c_str(), mode);
        return replacement;
    }

    std::string pattern = replacement.target + ".saving-XXXXXX";
    int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        return replacement;
    }
    fchmod(descriptor, ModeFor(replacement.target));
    replacement.file = fdopen(descriptor, mode);
    if (!replacement.file) {
        close(descriptor);
        unlink(pattern.c_str());
        return replacement;
    }
    replacement.temporary = pattern;
    return replacement;
}

bool FinishReplacement(Replacement& replacement) {
    FILE* file = replacement.file;
    replacement.file = nullptr;
    if (!file) {
        return false;
    }
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    if (!replacement.temporary.empty()) {
        written = fsync(fileno(file)) == 0 && written;
    }
    written = std::fclose(file) == 0 && written;
    if (replacement.temporary.empty()) {
        return written;
    }
    if (written && std::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0) {
        return true;
    }
    unlink(replacement.temporary.c_str());
    return false;
}
