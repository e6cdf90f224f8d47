// The copies beside files written in place, marked as this program's by an extended
// attribute that names the file and what the save wrote over it. A file system that keeps no
// such attribute keeps the copies unmarked: one a kill left there is then the user's to
// remove, and is never taken for the program's own.
#include "files/copy_beside.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "files/open_file.h"
#include "files/path_text.h"

namespace {

constexpr char kBeforeSave[] = ".before-save";
// A copy is made under its name and this, and named once whole.
constexpr char kPart[] = ".part";
// The attribute that marks a copy: "DEVICE:INODE SIZE HASH", the file it is of and the size
// and hash of what the save wrote over that file.
constexpr char kMark[] = "user.zarvek-modeler.copy-of";
// The bytes copied or read at a time.
constexpr size_t kBlock = size_t(1) << 20;

struct Mark {
    unsigned long long device = 0, inode = 0;
    Contents next;
};

// The mark of the copy of the file of that device and inode before next was written.
int MarkText(dev_t device, ino_t inode, const Contents& next, char* text, size_t size) {
    return std::snprintf(text, size, "%llu:%llu %llu %016llx", (unsigned long long)device,
                         (unsigned long long)inode, (unsigned long long)next.size,
                         (unsigned long long)next.hash);
}

// The mark of the file name in folder, where it is a regular file that bears one.
bool ReadMark(int folder, const std::string& name, Mark* mark) {
    int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat info;
    char text[128] = {};
    bool read = fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                fgetxattr(file, kMark, text, sizeof text - 1) > 0;
    close(file);
    unsigned long long size = 0, hash = 0;
    read = read &&
           std::sscanf(text, "%llu:%llu %llu %llx", &mark->device, &mark->inode, &size, &hash) == 4;
    mark->next = {size, hash};
    return read;
}

// Whether folder has an entry of that name, of whatever kind.
bool Taken(int folder, const std::string& name) {
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A descriptor that reads the file open as descriptor (perhaps for writing alone), or -1.
int ReadingOf(int descriptor) {
    std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

// The contents followed by more bytes.
Contents MoreOf(Contents contents, const char* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        contents.hash = (contents.hash ^ (unsigned char)bytes[k]) * 1099511628211u;  // FNV-1a
    }
    contents.size += size;
    return contents;
}

// Whether the file open as descriptor holds those contents.
bool Holds(int descriptor, const Contents& contents) {
    int file = descriptor >= 0 ? ReadingOf(descriptor) : -1;
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0 || uint64_t(info.st_size) != contents.size) {
        if (file >= 0) {
            close(file);
        }
        return false;
    }
    std::vector<char> block(kBlock);
    Contents read = ContentsOf(nullptr, 0);
    for (off_t at = 0;;) {
        ssize_t got = pread(file, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            close(file);
            return got == 0 && read.size == contents.size && read.hash == contents.hash;
        }
        read = MoreOf(read, block.data(), size_t(got));
        at += got;
    }
}

// Copies all that from holds into to; false with errno set.
bool CopyAll(int from, int to) {
    std::vector<char> block(kBlock);
    for (off_t at = 0;;) {
        ssize_t read = pread(from, block.data(), block.size(), at);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return read == 0;
        }
        if (!WriteAll(to, block.data(), size_t(read), false)) {
            return false;
        }
        at += read;
    }
}

}  // namespace

std::string CopyName(const std::string& target, int choice) {
    std::string name = std::string(LastNameOf(target)) + kBeforeSave;
    return choice == 0 ? name : name + "." + std::to_string(choice + 1);
}

Contents ContentsOf(const char* bytes, size_t size) {
    return MoreOf({0, 1469598103934665603u}, bytes, size);  // FNV-1a's start
}

CopiesBeside LookBeside(int folder, const std::string& target, dev_t device, ino_t inode,
                        int descriptor) {
    CopiesBeside found;
    auto ours = [&](const std::string& name, Mark* mark) {
        return ReadMark(folder, name, mark) && mark->device == device && mark->inode == inode;
    };
    for (int choice = 0; choice < kCopyNameChoices; ++choice) {
        std::string name = CopyName(target, choice), part = name + kPart;
        if (part.size() > NAME_MAX) {
            break;
        }
        Mark mark;
        // A copy of ours cut short before it was whole is nothing: it goes.
        if (ours(part, &mark)) {
            unlinkat(folder, part.c_str(), 0);
        }
        if (ours(name, &mark)) {
            std::string& which = Holds(descriptor, mark.next) ? found.stale : found.left;
            if (which.empty()) {
                which = name;
            }
        } else if (found.free.empty() && !Taken(folder, name) && !Taken(folder, part)) {
            found.free = name;
        }
    }
    return found;
}

bool KeepOldContents(int target, const struct stat& info, int folder, const std::string& name,
                     const Contents& next) {
    // The target is open for writing alone: it is read through a descriptor of its own.
    int old = ReadingOf(target);
    if (old < 0) {
        return false;
    }
    std::string part = name + kPart;
    int copy = openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    char mark[128];
    MarkText(info.st_dev, info.st_ino, next, mark, sizeof mark);
    // Marked first, so that a copy cut short is known for the program's own.
    bool marked =
        copy >= 0 && (fsetxattr(copy, kMark, mark, std::strlen(mark), 0) == 0 || errno == ENOTSUP);
    bool whole =
        marked && fchmod(copy, info.st_mode & 07777) == 0 && CopyAll(old, copy) && fsync(copy) == 0;
    close(old);
    whole = copy >= 0 && close(copy) == 0 && whole;
    // A file the user made of that name meanwhile stays.
    whole = whole && renameat2(folder, part.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0 &&
            fsync(folder) == 0;
    if (!whole && copy >= 0) {
        unlinkat(folder, part.c_str(), 0);
    }
    return whole;
}

void RemoveCopyBeside(int folder, const std::string& name, const std::string& target,
                      const char* leftBy) {
    if (unlinkat(folder, name.c_str(), 0) == 0) {
        fsync(folder);
    }
    if (leftBy) {
        int folderPart = int(target.rfind('/') + 1);  // 0 where it has no folder
        std::fprintf(stderr,
                     "Note: %.*s%s, the contents %s had before a save that %s, is removed now "
                     "that %s is saved whole\n",
                     folderPart, target.c_str(), name.c_str(), target.c_str(), leftBy,
                     target.c_str());
    }
}

std::string LastWholeCopyOf(const std::string& path) {
    std::string folderPath = FolderPartOf(path);
    int folder =
        open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int file = OpenWithoutWaiting(path.c_str(), O_RDONLY);
    struct stat info;
    std::string left;
    if (folder >= 0 && file >= 0 && fstat(file, &info) == 0) {
        left = LookBeside(folder, LastNameOf(path), info.st_dev, info.st_ino, file).left;
    }
    if (file >= 0) {
        close(file);
    }
    if (folder >= 0) {
        close(folder);
    }
    return left.empty() ? "" : folderPath + left;
}
