// Uncompressed 24-bit BMP files.
// A pixel block is height rows of 3 x width bytes, red, green, blue, bottom row first.
#pragma once

// Writes the block as a BMP file; false if the file could not be created or written whole.
bool WriteBitmapFile(const char* path, int width, int height, const unsigned char* pixels);

// Reads a 24-bit uncompressed BMP into a new block (release it with delete[]), or returns
// null for anything else: a missing or malformed file, another depth, compression, a size
// beyond 32768 pixels, or fewer pixel bytes than the header promises.
unsigned char* ReadBitmapFile(const char* path, int* width, int* height);
