// Non-waiting opens: O_NONBLOCK for the open alone, so a pipe with no peer cannot hold the
// program, and a check of what was opened.
#include "files/open_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

// Opens paths without blocking, wraps them as C files or stream input, and words the reason when a
// path is of no use. A refused pipe or socket is reported as ENXIO, which WhyNotUsable turns back
// into a description by looking at the path again. That makes errno the link between the two, to
// be left alone between the failure and the question.
int OpenWithoutWaiting(const char* path, int flags) {
    int descriptor = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        errno = ENXIO;
        return -1;
    }
    return descriptor;
}

FILE* OpenFileWithoutWaiting(const char* path, int flags, const char* mode) {
    int descriptor = OpenWithoutWaiting(path, flags);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = fdopen(descriptor, mode);
    if (!file) {
        // A successful fdopen takes over the descriptor, to be closed by fclose; after a failed
        // one it is still ours to close.
        close(descriptor);
    }
    return file;
}

long FileReadBuffer::Line() const {
    return 1 + linesBefore + std::count(eback(), gptr(), '\n');
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
    linesBefore += std::count(eback(), egptr(), '\n');
    size_t count = std::fread(buffer, 1, sizeof buffer, file);
    // At the end the buffer is left empty, so that its newlines, now counted, are not
    // counted again by Line() or by the next call.
    setg(buffer, buffer, buffer + count);
    if (count == 0) {
        return traits_type::eof();
    }
    return traits_type::to_int_type(buffer[0]);
}

std::string WhyNotAFile(const char* path, int descriptor) {
    struct stat info;
    int found = descriptor >= 0 ? fstat(descriptor, &info) : stat(path, &info);
    if (found != 0) {
        return "";
    }
    if (S_ISFIFO(info.st_mode)) {
        // A pipe reached through a link of /proc (/dev/stdout to a pipe) has no path of its
        // own to resolve to.
        char resolved[PATH_MAX];
        return realpath(path, resolved) ? "is a named pipe, not a file" : "is a pipe, not a file";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "is a socket, not a file";
    }
    return S_ISDIR(info.st_mode) ? "is a folder" : "";
}

std::string WhyNotUsable(const char* path, int error) {
    if (error == ENXIO) {
        std::string what = WhyNotAFile(path, -1);
        if (!what.empty()) {
            return ": it " + what;
        }
    }
    return error ? std::string(": ") + std::strerror(error) : "";
}

bool WriteAll(int descriptor, const char* bytes, size_t size, bool atStart) {
    for (size_t done = 0; done < size;) {
        ssize_t written = atStart ? pwrite(descriptor, bytes + done, size - done, off_t(done))
                                  : write(descriptor, bytes + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += size_t(written);
    }
    return true;
}
