// New contents in an unnamed file (or a named temporary) beside the target, synced, named
// and renamed over it; in-place writes, with their room reserved first, where a rename would
// lose what the target is. Every name is taken relative to the target's folder, so that any
// path the system takes can be saved to, however long.
#include "files/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "files/open_file.h"
#include "files/path_text.h"
#include "files/process_signals.h"

namespace {

// Links followed before a save gives up, as the system does (ELOOP).
const int kMaxLinkHops = 40;

// Names tried for a temporary before a save gives up: the first is the same for every save
// of a target, the others add random letters.
const int kNameAttempts = 100;

// The name of a temporary of a save to the file called target: first the same for every save
// of it, so that a save finds what a killed one left, then with random letters added.
std::string TemporaryName(const char* target, int attempt) {
    uint64_t hash = 1469598103934665603u;  // FNV-1a
    for (const char* c = target; *c; ++c) {
        hash = (hash ^ (unsigned char)*c) * 1099511628211u;
    }
    char name[32];
    std::snprintf(name, sizeof name, ".saving-%016llx", static_cast<unsigned long long>(hash));
    if (attempt == 0) {
        return name;
    }
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string named = std::string(name) + "-";
    for (int i = 0; i < 6; ++i) {
        named += letters[random() % (sizeof letters - 1)];
    }
    return named;
}

// A lock on the new file, held for as long as this process has it open: another save can
// tell a live temporary from one that a killed save left.
bool LockAsLive(int descriptor) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

// Removes the folder's file name if it is a temporary that no live save holds; true if it
// did.
bool RemoveIfLeftBehind(int folder, const std::string& name) {
    int descriptor = openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool removed = false;
    if (descriptor >= 0) {
        struct stat opened, named;
        removed = fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
                  LockAsLive(descriptor) &&
                  fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                  named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
                  unlinkat(folder, name.c_str(), 0) == 0;
        close(descriptor);
    }
    return removed;
}

// A name for a temporary beside target that make (false with errno EEXIST where a name is
// taken) could give; a signal removes it until it is forgotten. Empty, with error saying
// why, when no name could be had.
template <typename Make>
std::string TakeTemporaryName(int folder, const char* target, Make make, int* error) {
    // The name, or why make could not give it.
    auto take = [&](const std::string& name) {
        RemoveOnSignal(folder, name);
        if (make(name)) {
            return 0;
        }
        int why = errno;
        KeepOnSignal(folder, name);
        return why;
    };
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(target, attempt);
        *error = take(name);
        // The first name may be taken by what a killed save left, which goes.
        if (*error == EEXIST && attempt == 0 && RemoveIfLeftBehind(folder, name)) {
            *error = take(name);
        }
        if (*error != EEXIST) {
            return *error ? "" : name;
        }
    }
    return "";
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new file in the target's folder, with no name where the file system allows, or else with
// a short name of its own, and locked as a live save's; -1, with error saying why, when
// there can be none.
int OpenNewFile(Replacement* replacement, int* error) {
    int descriptor = openat(replacement->folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        replacement->way = Replacement::Way::Unnamed;
        LockAsLive(descriptor);
        return descriptor;
    }
    *error = errno;
    if (*error != EOPNOTSUPP && *error != EISDIR && *error != EINVAL) {
        return -1;
    }
    replacement->temporary = TakeTemporaryName(
        replacement->folder, LastNameOf(replacement->target),
        [&](auto& name) {
            descriptor = openat(replacement->folder, name.c_str(),
                                O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (descriptor < 0) {
                return false;
            }
            LockAsLive(descriptor);
            return true;
        },
        error);
    if (replacement->temporary.empty()) {
        return -1;
    }
    replacement->way = Replacement::Way::Named;
    return descriptor;
}

// Removes a temporary that will not be used, and lets go of the folder.
void Discard(Replacement* replacement) {
    if (!replacement->temporary.empty()) {
        unlinkat(replacement->folder, replacement->temporary.c_str(), 0);
        KeepOnSignal(replacement->folder, replacement->temporary);
        replacement->temporary.clear();
    }
    if (replacement->folder >= 0) {
        close(replacement->folder);
        replacement->folder = -1;
    }
}

// A new file for writing with the mode and owner of existing (null for a new file). Null,
// with error saying why, when it cannot be made so.
FILE* OpenTemporary(Replacement* replacement, const struct stat* existing, const char* mode,
                    int* error) {
    std::string folder = FolderPartOf(replacement->target);
    replacement->folder =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    *error = errno;
    int descriptor = replacement->folder >= 0 ? OpenNewFile(replacement, error) : -1;
    if (descriptor < 0) {
        Discard(replacement);
        replacement->way = Replacement::Way::InPlace;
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
        *error = ownerKept ? errno : EPERM;
        close(descriptor);
        Discard(replacement);
        replacement->way = Replacement::Way::InPlace;
        return nullptr;
    }
    return file;
}

// Gives the unnamed file of descriptor a name of its own beside the target; empty, with
// error saying why, when no name could be given.
std::string NameUnnamed(int descriptor, Replacement* replacement, int* error) {
    std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return TakeTemporaryName(
        replacement->folder, LastNameOf(replacement->target),
        [&](auto& name) {
            return linkat(AT_FDCWD, self.c_str(), replacement->folder, name.c_str(),
                          AT_SYMLINK_FOLLOW) == 0;
        },
        error);
}

// The target's own descriptor kept for the finish, and a file in memory that takes what the
// save writes until then.
FILE* InPlace(int descriptor, Replacement* replacement) {
    replacement->inPlace = descriptor;
    replacement->held = std::make_unique<Replacement::Held>();
    return open_memstream(&replacement->held->bytes, &replacement->held->size);
}

// Writes what an in-place save holds over its target. A file first gets the room for all of
// it, so that a full disk fails the save before an old byte is changed; a file system that
// cannot set room aside is written as it comes. changed tells whether a failure came once
// the target had begun to change.
bool WriteInPlace(Replacement* replacement, bool* changed) {
    int descriptor = replacement->inPlace;
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        return false;
    }
    bool file = S_ISREG(info.st_mode);
    const Replacement::Held& held = *replacement->held;
    if (file && held.size > 0 &&
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, off_t(held.size)) != 0 &&
        errno != EOPNOTSUPP) {
        return false;
    }
    // A file's old contents are kept beside it while the new are written, unless a save cut
    // short left them there already: those are the last whole ones, and stay until this save
    // is whole. A copy left by a save that finished holds what came before the file's
    // present contents, and goes. A folder that takes no new file keeps none.
    std::string folderPath = FolderPartOf(replacement->target);
    int folder = file ? open(folderPath.empty() ? "." : folderPath.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                      : -1;
    const CopiesBeside& copies = replacement->copies;
    if (folder >= 0 && !copies.stale.empty()) {
        RemoveCopyBeside(folder, copies.stale, replacement->target, "finished");
    }
    bool kept =
        folder >= 0 && copies.left.empty() &&
        KeepOldContents(descriptor, info, folder, copies.free, ContentsOf(held.bytes, held.size));
    bool written =
        WriteAll(descriptor, held.bytes, held.size, file) &&
        (!file || (ftruncate(descriptor, off_t(held.size)) == 0 && fsync(descriptor) == 0));
    // A write that fails past the room reserved (the disk's own error) leaves the file cut.
    *changed = file && !written;
    if (folder >= 0) {
        int error = errno;
        if (written && !copies.left.empty()) {
            RemoveCopyBeside(folder, copies.left, replacement->target, "was cut short");
        } else if (written && kept) {
            RemoveCopyBeside(folder, copies.free, replacement->target, nullptr);
        }
        close(folder);
        errno = error;
    }
    return written;
}

// Finds the copies beside a file that is to be written in place: false where a copy is to
// be made (none that a save cut short left holds the last whole contents) and has no name.
bool CopiesInPlace(int descriptor, const struct stat& info, Replacement* replacement) {
    std::string folderPath = FolderPartOf(replacement->target);
    int folder =
        open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return true;  // a folder that cannot be read keeps no copy, as one that takes none
    }
    replacement->copies =
        LookBeside(folder, LastNameOf(replacement->target), info.st_dev, info.st_ino, descriptor);
    close(folder);
    return !replacement->copies.left.empty() || !replacement->copies.free.empty();
}

// Lets go of what an in-place save holds.
void CloseInPlace(Replacement* replacement) {
    if (replacement->inPlace >= 0) {
        close(replacement->inPlace);
        replacement->inPlace = -1;
    }
    if (replacement->held) {
        std::free(replacement->held->bytes);
        replacement->held.reset();
    }
}

// The first step of a finish that fails, with its reason, for the finish's result.
class FirstFailure {
  public:
    // A step that failed (done false) as errno tells.
    bool operator()(bool done) { return Because(done ? 0 : errno ? errno : EIO); }
    // A step that says why it failed: error, or 0 for none.
    bool Because(int why) {
        if (why && result.ok) {
            result = SaveResult::Failed(why);
        }
        return why == 0;
    }
    // The target of the save whose step failed, and whether that save had changed it.
    void Name(const std::string& target, bool changed) {
        if (!result.failed.empty()) {
            return;
        }
        result.failed = target;
        result.changedTarget = changed;
    }
    bool Failed() const { return !result.ok; }
    const SaveResult& Result() const { return result; }

  private:
    SaveResult result;
};

// Makes a new file whole beside its target, named: flushed, synced and given a name of its
// own, its file still open.
bool Settle(Replacement* replacement, FirstFailure& step) {
    FILE* file = replacement->file;
    bool written =
        step(std::fflush(file) == 0 && !std::ferror(file)) && step(fsync(fileno(file)) == 0);
    if (written && replacement->way == Replacement::Way::Unnamed) {
        int error = 0;
        replacement->temporary = NameUnnamed(fileno(file), replacement, &error);
        written = step.Because(replacement->temporary.empty() ? error : 0);
    }
    return written;
}

// Writes an in-place save over its target and closes it; changed tells whether a failure
// came once the target had begun to change.
bool SettleInPlace(Replacement* replacement, FirstFailure& step, bool* changed) {
    bool written = step(std::fflush(replacement->file) == 0 && !std::ferror(replacement->file));
    std::fclose(replacement->file);
    replacement->file = nullptr;
    written = written && step(WriteInPlace(replacement, changed));
    written = step(close(replacement->inPlace) == 0) && written;
    replacement->inPlace = -1;
    CloseInPlace(replacement);
    return written;
}

// Puts a settled new file in its target's place.
bool Place(Replacement* replacement, FirstFailure& step) {
    // A copy that a save cut short left beside the target goes once this one has taken its
    // place (looked for with no contents to hold, every copy of the old file is such a one).
    const std::string& left = replacement->copies.left;
    bool placed = step(renameat(replacement->folder, replacement->temporary.c_str(),
                                replacement->folder, LastNameOf(replacement->target)) == 0);
    if (placed) {
        KeepOnSignal(replacement->folder, replacement->temporary);
        replacement->temporary.clear();
        if (!left.empty()) {
            RemoveCopyBeside(replacement->folder, left, replacement->target, "was cut short");
        }
    }
    placed = step(std::fclose(replacement->file) == 0) && placed;
    replacement->file = nullptr;
    Discard(replacement);
    return placed;
}

}  // namespace

std::string FinalTarget(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) {
            break;
        }
        link[length] = '\0';
        std::string next = link[0] == '/' ? std::string(link) : FolderPartOf(path) + link;
        // A link of /proc to what has no name ("pipe:[1234]", /dev/stdout's to a pipe) is
        // followed by the kernel alone: the path that reaches it stays the target.
        struct stat named, reached;
        if (lstat(next.c_str(), &named) != 0 && stat(path.c_str(), &reached) == 0) {
            break;
        }
        path = next;
    }
    return path;
}

Replacement::Replacement(Replacement&& other) noexcept {
    *this = std::move(other);
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        AbandonReplacement(*this);
        file = other.file;
        error = other.error;
        target = std::move(other.target);
        way = other.way;
        folder = other.folder;
        temporary = std::move(other.temporary);
        copies = std::move(other.copies);
        inPlace = other.inPlace;
        held = std::move(other.held);
        other.file = nullptr;
        other.folder = other.inPlace = -1;
        other.temporary.clear();
    }
    return *this;
}

Replacement::~Replacement() {
    AbandonReplacement(*this);
}

void SayNotSaved(const char* kind, const std::string& path, const SaveResult& result) {
    std::string why = result.error || result.why.empty() ? WhyNotUsable(path.c_str(), result.error)
                                                         : ": " + result.why;
    std::string copy = result.changedTarget ? LastWholeCopyOf(FinalTarget(path)) : "";
    std::string lost = !result.changedTarget ? ""
                       : !copy.empty()       ? "; the old contents are kept in " + copy
                                             : "; the old file could not be kept";
    std::fprintf(stderr, "Error: couldn't write %s %s%s%s\n", kind, path.c_str(), why.c_str(),
                 lost.c_str());
}

Replacement BeginReplacement(const char* path, const char* mode) {
    Replacement replacement;
    replacement.target = FinalTarget(path);
    // Opening the target first refuses whatever an in-place save would be refused.
    int existing = OpenWithoutWaiting(replacement.target.c_str(), O_WRONLY);
    int error = errno;
    if (existing < 0) {
        if (error == ENOENT) {
            replacement.file = OpenTemporary(&replacement, nullptr, mode, &error);
        }
        replacement.error = replacement.file ? 0 : error;
        return replacement;
    }
    struct stat info;
    if (fstat(existing, &info) != 0) {
        replacement.error = errno;
        close(existing);
        return replacement;
    }
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
        replacement.file = OpenTemporary(&replacement, &info, mode, &error);
        bool folderOrOwnerRefused = !replacement.file && (error == EACCES || error == EPERM);
        if (!folderOrOwnerRefused) {
            close(existing);
            if (replacement.file) {
                replacement.copies = LookBeside(replacement.folder, LastNameOf(replacement.target),
                                                info.st_dev, info.st_ino, -1);
            }
            replacement.error = replacement.file ? 0 : error;
            return replacement;
        }
    }
    // A device, a file with other names, a folder that takes no new file, or an owner that a
    // new file cannot have: the target itself is written, a file with a copy of its old
    // contents beside it, which needs a name (one that fits, that no file of the user's has).
    if (S_ISREG(info.st_mode) && !CopiesInPlace(existing, info, &replacement)) {
        replacement.error = ENAMETOOLONG;
        close(existing);
        return replacement;
    }
    replacement.file = InPlace(existing, &replacement);
    if (!replacement.file) {
        replacement.error = errno;
        CloseInPlace(&replacement);
    }
    return replacement;
}

SaveResult FinishReplacements(std::initializer_list<Replacement*> saves) {
    FirstFailure step;
    auto settle = [&](bool inPlace) {
        for (Replacement* save : saves) {
            if (!step.Failed() && (save->way == Replacement::Way::InPlace) == inPlace) {
                bool changed = false;
                bool settled = step.Because(save->file    ? 0
                                            : save->error ? save->error
                                                          : EIO) &&
                               (inPlace ? SettleInPlace(save, step, &changed) : Settle(save, step));
                if (!settled) {
                    step.Name(save->target, changed);
                }
            }
        }
    };
    // The new files first, so that an in-place target is changed only once they are whole.
    settle(false);
    settle(true);
    bool settled = !step.Failed();
    for (Replacement* save : saves) {
        if (!settled) {
            AbandonReplacement(*save);
        } else if (save->file && !Place(save, step)) {
            step.Name(save->target, false);
        }
    }
    return step.Result();
}

SaveResult FinishReplacement(Replacement& replacement) {
    return FinishReplacements({&replacement});
}

void AbandonReplacement(Replacement& replacement) {
    if (replacement.file) {
        std::fclose(replacement.file);
        replacement.file = nullptr;
    }
    CloseInPlace(&replacement);
    Discard(&replacement);
}

SaveResult ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes) {
    Replacement save = BeginReplacement(path, "wb");
    if (save.file) {
        std::fwrite(bytes.data(), 1, bytes.size(), save.file);
    }
    // A short write leaves the stream's error, which fails the finish.
    return FinishReplacement(save);
}

SaveResult SaveCanBegin(const std::string& path) {
    Replacement save = BeginReplacement(path.c_str(), "wb");
    SaveResult begun = save.file ? SaveResult() : SaveResult::Failed(save.error, save.target);
    AbandonReplacement(save);
    return begun;
}
