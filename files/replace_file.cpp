// New contents in an unnamed file (or a named temporary) beside the target, synced, named
// and renamed over it; in-place writes where a rename would lose what the target is.
#include "files/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>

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

// The named temporaries of this process that a signal must not leave behind. A save has
// one at a time; a few slots leave room for saves begun inside one another.
constexpr int kNameSlots = 4;
char pendingNames[kNameSlots][PATH_MAX];

void RemovePendingAndEnd(int signal) {
    for (char* name : pendingNames) {
        if (name[0]) {
            unlink(name);
        }
    }
    // The handler was reset as it ran: the signal, raised again, ends the process as it would
    // have.
    raise(signal);
}

// Installs the handler once, for each signal the process has left at its default action.
void RemovePendingOnSignals() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now;
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
            struct sigaction removing = {};
            removing.sa_handler = RemovePendingAndEnd;
            removing.sa_flags = SA_RESETHAND;
            sigemptyset(&removing.sa_mask);
            sigaction(signal, &removing, nullptr);
        }
    }
}

// A slot holding name until Forget; null when every slot is taken.
char* Remember(const std::string& name) {
    RemovePendingOnSignals();
    for (char* slot : pendingNames) {
        if (!slot[0] && name.size() < PATH_MAX) {
            std::memcpy(slot + 1, name.c_str() + 1, name.size());
            slot[0] = name[0];  // the name counts once it is whole
            return slot;
        }
    }
    return nullptr;
}

void Forget(const std::string& name) {
    for (char* slot : pendingNames) {
        if (slot[0] && name == slot) {
            slot[0] = '\0';
        }
    }
}

std::string TemporaryName(const std::string& target) {
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = FolderOf(target) + ".saving-";
    for (int i = 0; i < 6; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new file beside the target, with no name where the file system allows, or else with a
// short name of its own so that any name the folder takes can be saved.
int OpenNewFile(Replacement* replacement) {
    std::string folder = FolderOf(replacement->target);
    int descriptor = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (descriptor >= 0) {
        replacement->way = Replacement::Way::Unnamed;
        return descriptor;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    std::string name = folder + ".saving-XXXXXX";
    char* slot = Remember(name);
    descriptor = mkstemp(slot ? slot : name.data());
    if (slot) {
        name = slot;
    }
    if (descriptor < 0) {
        Forget(name);
        return -1;
    }
    replacement->way = Replacement::Way::Named;
    replacement->temporary = name;
    return descriptor;
}

// Removes a named temporary that will not be used.
void Discard(Replacement* replacement) {
    if (replacement->way == Replacement::Way::Named && !replacement->temporary.empty()) {
        unlink(replacement->temporary.c_str());
        Forget(replacement->temporary);
    }
}

// A new file for writing with the mode and owner of existing (null for a new file). Null,
// with errno set, when it cannot be made so.
FILE* OpenTemporary(Replacement* replacement, const struct stat* existing, const char* mode) {
    int descriptor = OpenNewFile(replacement);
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
        Discard(replacement);
        replacement->way = Replacement::Way::InPlace;
        errno = error;
        return nullptr;
    }
    return file;
}

// Gives the unnamed file of descriptor a name of its own beside target, which a signal
// removes until it is renamed; empty when no name could be given.
std::string NameUnnamed(int descriptor, const std::string& target) {
    std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(target);
        Remember(name);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        Forget(name);
        if (errno != EEXIST) {
            break;
        }
    }
    return "";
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
    // The reason of the first step that fails is what errno tells the caller.
    int failure = 0;
    auto step = [&failure](bool done) {
        if (!done && !failure) {
            failure = errno;
        }
        return done;
    };
    bool written = step(std::fflush(file) == 0 && !std::ferror(file));
    if (replacement.way == Replacement::Way::InPlace) {
        written = step(std::fclose(file) == 0) && written;
        errno = failure;
        return written;
    }
    written = step(fsync(fileno(file)) == 0) && written;
    if (written && replacement.way == Replacement::Way::Unnamed) {
        // A whole file's name can appear only beside the target: named, then renamed over it.
        replacement.temporary = NameUnnamed(fileno(file), replacement.target);
        replacement.way = Replacement::Way::Named;
        written = step(!replacement.temporary.empty());
    }
    written = step(std::fclose(file) == 0) && written;
    if (written &&
        step(std::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0)) {
        Forget(replacement.temporary);
        return true;
    }
    Discard(&replacement);
    errno = failure;
    return false;
}

void AbandonReplacement(Replacement& replacement) {
    if (replacement.file) {
        std::fclose(replacement.file);
        replacement.file = nullptr;
    }
    Discard(&replacement);
}

bool ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes) {
    Replacement save = BeginReplacement(path, "wb");
    if (!save.file) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), save.file) == bytes.size();
    return FinishReplacement(save) && written;
}
