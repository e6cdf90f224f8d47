// Bytes streamed into a file as they are, or as base64 text (a glTF's data URI), so that a
// buffer of any size is written without a copy of it in memory.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes bytes to a file as they are, or as base64 in groups of three, what is left of a
// group carried to the next call. A write that fails leaves the stream's error.
class BufferWriter {
  public:
    BufferWriter(FILE* file, bool base64) : file(file), base64(base64) {}

    void Write(const void* data, size_t count);
    // The last group, padded with "=", and what waits to be written.
    void Finish();

  private:
    void Encode();

    FILE* file;
    bool base64;
    unsigned char group[3] = {};
    int grouped = 0;
    char text[4096];  // a multiple of 4
    size_t used = 0;
};
