// libFuzzer target: any bytes as a BMP file. The decoder must return a block that holds
// the size it reports, or null; never crash, leak or read out of bounds.
#include <cstdint>
#include <cstdlib>

#include "files/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    unsigned char* pixels = DecodeBitmap(data, size, &width, &height);
    if (pixels) {
        if (width <= 0 || height <= 0) {
            std::abort();
        }
        unsigned sum = 0;
        for (size_t i = 0; i < size_t(width) * height * 3; ++i) {
            sum += pixels[i];
        }
        delete[] pixels;
        return sum == 0xdeadbeef;
    }
    return 0;
}
