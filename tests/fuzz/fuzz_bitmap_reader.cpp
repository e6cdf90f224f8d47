// libFuzzer target: any bytes as a BMP file. The reader must return a block that holds
// the size it reports, or null; never crash, leak or read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/dev/shm/fuzz-bitmap-" + std::to_string(getpid()) + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    int width = 0, height = 0;
    unsigned char* pixels = ReadBitmapFile(path.c_str(), &width, &height);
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
