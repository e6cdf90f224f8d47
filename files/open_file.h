// Opening the files of loads and saves without ever waiting on them, and reading one as a
// text stream.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>

// A descriptor for path opened with flags (O_RDONLY, O_WRONLY, ...), or -1 with errno set.
// A named pipe or a socket, which would wait for a peer, is refused (ENXIO); regular files
// and devices open as usual, and block as usual once open.
int OpenWithoutWaiting(const char* path, int flags);

// Why path (open as descriptor, or -1 when it did not open) is no file to read: "is a named
// pipe, not a file", "is a pipe, not a file" (one with no name, reached through /proc),
// "is a socket, not a file", "is a folder"; empty when it is a file or cannot be looked at.
std::string WhyNotAFile(const char* path, int descriptor);

// ": " and why the file at path could not be opened, read or saved, as the system's error
// says: a named pipe, which loads and saves refuse rather than wait on, by what it is; ""
// when error is 0.
std::string WhyNotUsable(const char* path, int error);

// Writes all of bytes to descriptor, at its start when it is a file; false with errno set.
bool WriteAll(int descriptor, const char* bytes, size_t size, bool atStart);

// The same as a C file with the given fopen mode, or null.
FILE* OpenFileWithoutWaiting(const char* path, int flags, const char* mode);

// A read buffer over a C file, so that a file opened as above reads as an input stream, and
// says on which line the reading stands.
class FileReadBuffer : public std::streambuf {
  public:
    explicit FileReadBuffer(FILE* file) : file(file) {}

    // The line, from 1, of the next character to be read.
    long Line() const;

  protected:
    int_type underflow() override;

  private:
    FILE* file;
    char buffer[4096];
    long linesBefore = 0;  // the newlines of the buffers read before this one
};
