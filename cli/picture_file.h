// Pictures written as PNG or BMP files, chosen by the name's ending (".bmp", in either case,
// for BMP), each one whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "files/save_result.h"

// Writes rows of red, green, blue, bottom row first; a failure if the file could not be
// created or written whole, with any earlier file of that name intact.
SaveResult WritePictureFile(const std::string& path, int width, int height,
                            const std::vector<unsigned char>& pixels);

// How many stripes of rows a PNG of that size is deflated in at once: one a core, each of
// half a megabyte at least.
int PngStripesFor(int width, int height);

// Writes the pixels as WritePictureFile does a PNG, deflated in that many stripes of rows
// (at least one, at most one a row), each on a thread of its own.
SaveResult WritePngFile(const std::string& path, int width, int height,
                        const std::vector<unsigned char>& pixels, int stripes);
