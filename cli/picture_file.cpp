// The PNG encoder, and the choice between it and the BMP encoder.
#include "cli/picture_file.h"

#include <png.h>

#include <csetjmp>
#include <new>

#include "cli/output_kinds.h"
#include "files/bitmap_file.h"
#include "files/replace_file.h"

namespace {

// No exception may pass through libpng's frames; running out of memory is its error.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The pictures are flat colours on black: each row predicted from the one above it, and
// zlib's level 4, give files within a tenth of the default settings' size in about half
// their time (docs/performance.md).
constexpr int kPngCompressionLevel = 4;
constexpr int kPngFilters = PNG_FILTER_UP;

// Appends the PNG file of the picture to bytes; false if libpng failed. libpng reports a
// failure by a long jump back here, so this frame keeps nothing across one but libpng's own.
bool EncodePng(int width, int height, const unsigned char* pixels,
               std::vector<unsigned char>* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, AppendBytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kPngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
    png_write_info(png, info);
    // A PNG's first row is the top one.
    size_t rowBytes = size_t(width) * 3;
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, pixels + row * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePictureFile(const std::string& path, int width, int height,
                      const std::vector<unsigned char>& pixels) {
    if (OutputKindOf(path, OutputFamily::Picture) == OutputKind::Bmp) {
        return WriteBitmapFile(path.c_str(), width, height, pixels.data());
    }
    std::vector<unsigned char> bytes;
    return EncodePng(width, height, pixels.data(), &bytes) && ReplaceFileWith(path.c_str(), bytes);
}
