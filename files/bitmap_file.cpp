// BMP writing and reading: 24-bit uncompressed pictures, bottom row first.
#include "files/bitmap_file.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "files/open_file.h"
#include "files/replace_file.h"

namespace {

// The 14-byte file header and the 40-byte information header after it.
const int kHeaderBytes = 54;
const uint32_t kPixelsPerMetre = 2834;  // about 72 dots per inch
// The largest picture has 32768 rows of 98304 bytes, 3221225472 in all, so its size with the
// header still fits the 32-bit size field.
const int kMaxSide = 32768;

// Rounds a row up to a multiple of four: width 5 gives 15 bytes, stored as 16, while width 4 gives
// 12 and needs no padding.
size_t RowBytes(int width) {
    return (3 * size_t(width) + 3) / 4 * 4;
}

// BMP numbers are little-endian; shifting byte by byte gives that order on any host and needs no
// alignment.
void Put16(unsigned char* at, uint32_t value) {
    at[0] = value & 0xff;
    at[1] = (value >> 8) & 0xff;
}

void Put32(unsigned char* at, uint32_t value) {
    Put16(at, value & 0xffff);
    Put16(at + 2, value >> 16);
}

uint32_t Get16(const unsigned char* at) {
    return at[0] | uint32_t(at[1]) << 8;
}
uint32_t Get32(const unsigned char* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Leaves the position at the end of the file, so the caller must seek before it reads on. Either
// call failing gives -1.
long FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    return std::ftell(file);
}

// Where a file's pixels lie, from a header this reader accepts.
struct BitmapLayout {
    int width, height;
    bool topDown;
    // The offset counts from the start of the file; storedBytes includes the padding of each row.
    uint32_t offset;
    size_t rowBytes, storedBytes;
};

// False for anything but a 24-bit uncompressed picture of a size this reader takes.
bool ParseHeader(const unsigned char* header, BitmapLayout* layout) {
    int32_t w = int32_t(Get32(header + 18));
    int32_t storedHeight = int32_t(Get32(header + 22));
    uint32_t offset = Get32(header + 10);
    bool topDown = storedHeight < 0;
    // Widened before it is negated: a stored height of -2147483648 has no positive int32_t, but
    // here becomes 2147483648 and is refused as too large.
    int64_t h = topDown ? -int64_t(storedHeight) : storedHeight;
    // 0x4D42 is "BM" read low byte first. The sides are checked before any size is computed from
    // them, and layout stays untouched on refusal.
    if (Get16(header) != 0x4D42 || Get16(header + 28) != 24 || Get32(header + 30) != 0 || w <= 0 ||
        w > kMaxSide || h <= 0 || h > kMaxSide || offset < kHeaderBytes) {
        return false;
    }
    size_t rowBytes = RowBytes(w);
    *layout = {w, int(h), topDown, offset, rowBytes, rowBytes * size_t(h)};
    return true;
}

// Turns the stored rows in block into a pixel block in place: blue-green-red becomes
// red-green-blue, padding goes, and a top-down picture is turned bottom row first.
void UnpackRows(unsigned char* block, const BitmapLayout& layout) {
    // A packed position never lies ahead of the stored one.
    size_t packedRow = 3 * size_t(layout.width);
    // Rows and pixels must go upward, so that each write lands only on bytes already read: at
    // width 5, row 1 moves from byte 16 to byte 15.
    for (size_t y = 0; y < size_t(layout.height); ++y) {
        const unsigned char* stored = block + y * layout.rowBytes;
        unsigned char* packed = block + y * packedRow;
        for (size_t x = 0; x < size_t(layout.width); ++x) {
            // All three are read before any is written, since in row 0 the packed pixel lies on
            // the stored one.
            unsigned char blue = stored[3 * x], green = stored[3 * x + 1], red = stored[3 * x + 2];
            packed[3 * x] = red;
            packed[3 * x + 1] = green;
            packed[3 * x + 2] = blue;
        }
    }
    if (layout.topDown) {
        std::unique_ptr<unsigned char[]> swap(new unsigned char[packedRow]);
        // Half the height, rounded down: of 5 rows, 0 and 4 change places, then 1 and 3, and row 2
        // stays.
        for (size_t y = 0; y < size_t(layout.height) / 2; ++y) {
            unsigned char* low = block + y * packedRow;
            unsigned char* high = block + (size_t(layout.height) - 1 - y) * packedRow;
            std::memcpy(swap.get(), low, packedRow);
            std::memcpy(low, high, packedRow);
            std::memcpy(high, swap.get(), packedRow);
        }
    }
}

// The pixel block of the stored rows, handed to the caller with its size.
unsigned char* Unpacked(std::unique_ptr<unsigned char[]> block, const BitmapLayout& layout,
                        int* width, int* height) {
    UnpackRows(block.get(), layout);
    *width = layout.width;
    *height = layout.height;
    // The block keeps its stored size, padding included, though the packed pixels may fill less of
    // it.
    return block.release();
}

}  // namespace

std::vector<unsigned char> EncodeBitmap(int width, int height, const unsigned char* pixels) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return {};
    }
    size_t rowBytes = RowBytes(width);
    // The vector starts zeroed, which leaves the reserved and compression fields and the row
    // padding at 0 without being written.
    std::vector<unsigned char> bytes(kHeaderBytes + size_t(height) * rowBytes);
    unsigned char* header = bytes.data();
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, uint32_t(bytes.size()));
    Put32(header + 10, kHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, width);
    // A positive height means bottom row first, the order of the pixel block, so rows are copied
    // without turning.
    Put32(header + 22, height);
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 38, kPixelsPerMetre);
    Put32(header + 42, kPixelsPerMetre);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = pixels + size_t(y) * 3 * width;
        unsigned char* row = header + kHeaderBytes + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }
    return bytes;
}

SaveResult WriteBitmapFile(const char* path, int width, int height, const unsigned char* pixels) {
    std::vector<unsigned char> bytes = EncodeBitmap(width, height, pixels);
    // Even the smallest picture has a header, so no bytes means a refused size, and the file at
    // path is not touched.
    if (bytes.empty()) {
        return SaveResult::Failed(0, path);
    }
    return ReplaceFileWith(path, bytes);
}

unsigned char* DecodeBitmap(const unsigned char* bytes, size_t size, int* width, int* height) {
    BitmapLayout layout;
    // The length is tested first because ParseHeader reads fixed positions in the header. The sum
    // is taken in 64 bits, where a large offset cannot wrap round.
    if (size < size_t(kHeaderBytes) || !ParseHeader(bytes, &layout) ||
        uint64_t(size) < uint64_t(layout.offset) + layout.storedBytes) {
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[layout.storedBytes]);
    std::memcpy(block.get(), bytes + layout.offset, layout.storedBytes);
    return Unpacked(std::move(block), layout, width, height);
}

unsigned char* ReadBitmapFile(const char* path, int* width, int* height) {
    File file(OpenFileWithoutWaiting(path, O_RDONLY, "rb"));
    unsigned char header[kHeaderBytes];
    BitmapLayout layout;
    if (!file || std::fread(header, 1, kHeaderBytes, file.get()) != kHeaderBytes ||
        !ParseHeader(header, &layout)) {
        return nullptr;
    }
    long size = FileSize(file.get());
    // Checked before the block is allocated, so a short file with a huge size in its header costs
    // no memory. The seek also undoes FileSize's move to the end.
    if (size < 0 || uint64_t(size) < uint64_t(layout.offset) + layout.storedBytes ||
        std::fseek(file.get(), long(layout.offset), SEEK_SET) != 0) {
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[layout.storedBytes]);
    // The file may have shrunk since it was measured, so a short read is refused too; the block
    // and the file are released on return.
    if (std::fread(block.get(), 1, layout.storedBytes, file.get()) != layout.storedBytes) {
        return nullptr;
    }
    return Unpacked(std::move(block), layout, width, height);
}
