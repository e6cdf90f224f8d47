// Uncompressed 24-bit BMP files, as bytes and as files.
// A pixel block is height rows of 3 x width bytes, red, green, blue, bottom row first.
#pragma once

#include <cstddef>
#include <vector>

#include "files/save_result.h"

// The BMP file of the block: a 54-byte header, then rows of blue, green, red padded to four
// bytes, bottom row first. Empty for a size of 0 or beyond 32768 pixels.
std::vector<unsigned char> EncodeBitmap(int width, int height, const unsigned char* pixels);

// Writes the block as a BMP file; a failure if the file could not be created or written
// whole, or the size has no BMP.
SaveResult WriteBitmapFile(const char* path, int width, int height, const unsigned char* pixels);

// Reads a 24-bit uncompressed BMP into a new block (release it with delete[]), or returns
// null for anything else: a malformed picture, another depth, compression, a size beyond
// 32768 pixels, or fewer pixel bytes than the header promises.
unsigned char* DecodeBitmap(const unsigned char* bytes, size_t size, int* width, int* height);

// The same for a file, null also when it cannot be opened.
unsigned char* ReadBitmapFile(const char* path, int* width, int* height);
