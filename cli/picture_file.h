// Pictures written as PNG (libpng) or BMP files, chosen by the name's ending (".bmp", in
// either case, for BMP), each one whole or not at all.
#pragma once

#include <string>
#include <vector>

// Writes rows of red, green, blue, bottom row first; false if the file could not be
// created or written whole, with any earlier file of that name intact.
bool WritePictureFile(const std::string& path, int width, int height,
                      const std::vector<unsigned char>& pixels);
