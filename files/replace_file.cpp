// Temporary files beside the target, synced and renamed over it; in-place writes where a
// rename would lose what the target is.
#include "files/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "files/open_file.h"

namespace {

// Links followed before a save gives up, as the system does (ELOOP).
const int kMaxLinkHops = 40;

// The folder part of path with its slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a save to path really means: the end of any chain of links, which need not
// exist yet (a dangling link makes the file it names, as an in-place open does).
std::string FinalTarget(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) {
            break;
        }
        link[length] = '\0';
        path = link[0] == '/' ? std::string(link) : FolderOf(path) + link;
    }
    return path;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary beside the target with a short name of its own, so that any name the folder
// takes can be saved, open for writing with the mode and owner of existing (null for a new
// file). Null, with errno set, when it cannot be made so.
FILE* OpenTemporary(Replacement* replacement, const struct stat* existing, const char* mode) {
    std::string name = FolderOf(replacement->target) + ".saving-XXXXXX";
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        return nullptr;
    }
    bool ownerKept = !existing ||
                     (existing->st_uid == geteuid() && existing->st_gid == getegid()) ||
                     fchown(descriptor, existing->st_uid, existing->st_gid) == 0;
    mode_t permissions = existing ? existing->st_mode & 07777 : NewFileMode();
    FILE* file = nullptr;
    if (ownerKept && fchmod(descriptor, permissions) == 0) {
        file = fdopen(descriptor, mode);
    }
    if (!file) {
        int error = ownerKept ? errno : EPERM;
        close(descriptor);
        unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    replacement->temporary = name;
    return file;
}

// The target's own descriptor, emptied as an in-place open would, for writing.
FILE* InPlace(int descriptor, const struct stat& info, const char* mode) {
    FILE* file = nullptr;
    if (!S_ISREG(info.st_mode) || ftruncate(descriptor, 0) == 0) {
        file = fdopen(descriptor, mode);
    }
    if (!file) {
        close(descriptor);
    }
    return file;
}

}  // namespace

Replacement BeginReplacement(const char* path, const char* mode) {
    Replacement replacement;
    replacement.target = FinalTarget(path);
    // Opening the target first refuses whatever an in-place save would be refused.
    int existing = OpenWithoutWaiting(replacement.target.c_str(), O_WRONLY);
    if (existing < 0) {
        if (errno == ENOENT) {
            replacement.file = OpenTemporary(&replacement, nullptr, mode);
        }
        return replacement;
    }
    struct stat info;
    if (fstat(existing, &info) != 0) {
        close(existing);
        return replacement;
    }
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
        replacement.file = OpenTemporary(&replacement, &info, mode);
        bool folderOrOwnerRefused = !replacement.file && (errno == EACCES || errno == EPERM);
        if (!folderOrOwnerRefused) {
            close(existing);
            return replacement;
        }
    }
    // A device, a file with other names, a folder that takes no new file, or an owner that a
    // new file cannot have: the target itself is written.
    replacement.file = InPlace(existing, info, mode);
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

bool ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes) {
    Replacement save = BeginReplacement(path, "wb");
    if (!save.file) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), save.file) == bytes.size();
    return FinishReplacement(save) && written;
}
