// BMP files: the header, padding, byte order and row order we write, a round trip, files
// that are not what the reader takes, and agreement with ImageMagick and PIL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "files/bitmap_file.h"
#include "tests/test_files.h"

namespace {

// Checks the BMP writer, encoder, reader and decoder against fixed header bytes, against one
// another, and against PIL and ImageMagick. Blocks are packed red, green, blue with the bottom row
// first, while files hold blue, green, red in rows padded to four bytes. The refusal tests start
// from a file the writer made, spoil one part with With16, With32 or a cut, and expect null pixels
// and untouched sizes, so they rest on the writer being right.
uint32_t At16(const std::string& bytes, int offset) {
    // Each char goes through uint8_t first: where char is signed, a byte such as 0xff would
    // otherwise widen to a negative number and fill the upper bits.
    return uint8_t(bytes[offset]) | uint32_t(uint8_t(bytes[offset + 1])) << 8;
}

// A block whose every byte tells where it stands.
std::vector<unsigned char> Pattern(int width, int height) {
    std::vector<unsigned char> pixels(3 * width * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Seven is odd, so the values repeat only after 256 bytes: 3, 10, 17 and so on, with byte
        // 37 wrapping to 6. Swapped colours or shifted rows therefore show up in small blocks.
        pixels[i] = (unsigned char)(i * 7 + 3);
    }
    return pixels;
}

// Owns what the reader returns and frees it with delete[]. The sizes start at -1, which no picture
// has, so a test can tell that a refused file stored nothing.
struct Block {
    std::unique_ptr<unsigned char[]> pixels;
    int width = -1, height = -1;
};

Block Read(const std::string& path) {
    Block block;
    block.pixels.reset(ReadBitmapFile(path.c_str(), &block.width, &block.height));
    return block;
}

TEST(BitmapFile, HeaderOfAOnePixelPicture) {
    std::string path = TestFilePath("one.bmp");
    unsigned char red[3] = {255, 0, 0};
    ASSERT_TRUE(WriteBitmapFile(path.c_str(), 1, 1, red));
    std::string bytes = ReadWholeFile(path);
    // 54 header bytes, then one row of three colour bytes padded to four.
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    struct Field {
        int offset, size;
        uint32_t value;
    } fields[] = {{2, 4, 58}, {6, 2, 0},     {8, 2, 0},     {10, 4, 54}, {14, 4, 40},
                  {18, 4, 1}, {22, 4, 1},    {26, 2, 1},    {28, 2, 24}, {30, 4, 0},
                  {34, 4, 0}, {38, 4, 2834}, {42, 4, 2834}, {46, 4, 0},  {50, 4, 0}};
    for (const Field& f : fields) {
        EXPECT_EQ(f.size == 4 ? LittleEndian32(bytes, f.offset) : At16(bytes, f.offset), f.value)
            << "offset " << f.offset;
    }
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(bytes.substr(54), std::string("\0\0\xff\0", 4)) << "blue, green, red, one pad";
}

TEST(BitmapFile, RowsArePaddedToFourBytes) {
    struct Case {
        int width, height;
        // Width 5 needs 15 bytes a row and is padded to 16, so three rows make 48. Width 340 needs
        // 1020, already a multiple of four, and 296 such rows with the 54 header bytes make
        // 301974.
        size_t size;
    } cases[] = {{1, 1, 54 + 4},  {2, 1, 54 + 8},      {3, 1, 54 + 12},
                 {4, 1, 54 + 12}, {5, 3, 54 + 3 * 16}, {340, 296, 301974}};
    for (const Case& c : cases) {
        std::string path = TestFilePath("rows.bmp");
        std::vector<unsigned char> pixels = Pattern(c.width, c.height);
        ASSERT_TRUE(WriteBitmapFile(path.c_str(), c.width, c.height, pixels.data()));
        std::string bytes = ReadWholeFile(path);
        EXPECT_EQ(bytes.size(), c.size) << c.width << " x " << c.height;
        EXPECT_EQ(LittleEndian32(bytes, 2), c.size);
    }
}

TEST(BitmapFile, FirstStoredRowIsTheBlocksFirstRow) {
    std::string path = TestFilePath("order.bmp");
    unsigned char pixels[2 * 3] = {10, 20, 30, 40, 50, 60};  // width 1, two rows
    ASSERT_TRUE(WriteBitmapFile(path.c_str(), 1, 2, pixels));
    std::string bytes = ReadWholeFile(path);
    // The first row 10, 20, 30 is stored as 30, 20, 10 and a zero pad, ahead of the second row.
    EXPECT_EQ(bytes.substr(54, 8), std::string("\x1e\x14\x0a\0\x3c\x32\x28\0", 8));
}

TEST(BitmapFile, WhatIsWrittenReadsBackTheSame) {
    // Padding is the width modulo 4, so widths 1 to 8 meet each padding from 0 to 3 twice.
    for (int width = 1; width <= 8; ++width) {
        for (int height : {1, 2, 5}) {
            std::string path = TestFilePath("round.bmp");
            std::vector<unsigned char> pixels = Pattern(width, height);
            ASSERT_TRUE(WriteBitmapFile(path.c_str(), width, height, pixels.data()));
            Block block = Read(path);
            ASSERT_NE(block.pixels, nullptr);
            EXPECT_EQ(block.width, width);
            EXPECT_EQ(block.height, height);
            EXPECT_EQ(std::memcmp(block.pixels.get(), pixels.data(), pixels.size()), 0)
                << width << " x " << height;

            // The bytes alone say the same.
            std::vector<unsigned char> bytes = EncodeBitmap(width, height, pixels.data());
            std::string file = ReadWholeFile(path);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
            int w = 0, h = 0;
            std::unique_ptr<unsigned char[]> decoded(
                DecodeBitmap(bytes.data(), bytes.size(), &w, &h));
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_EQ(std::memcmp(decoded.get(), pixels.data(), pixels.size()), 0);
        }
    }
}

TEST(BitmapFile, FilesThatCannotBeWrittenReportFailure) {
    unsigned char pixel[3] = {1, 2, 3};
    EXPECT_FALSE(WriteBitmapFile("/nonexistent-folder/x.bmp", 1, 1, pixel));
    // /dev/full opens normally but fails writes for lack of space, so this covers an error after
    // the open, which small buffered output may meet only when it is flushed.
    EXPECT_FALSE(WriteBitmapFile("/dev/full", 1, 1, pixel));
    EXPECT_FALSE(WriteBitmapFile(TestFilePath("zero.bmp").c_str(), 0, 1, pixel));
}

// A well-formed 24-bit file of the given size whose header fields can then be spoilt.
std::string ValidFile(int width, int height) {
    std::string path = TestFilePath("valid.bmp");
    std::vector<unsigned char> pixels = Pattern(width, height);
    WriteBitmapFile(path.c_str(), width, height, pixels.data());
    return ReadWholeFile(path);
}

std::string With32(std::string bytes, int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, as BMP stores numbers. The text is taken by value, so the caller's
        // valid file stays whole for the next case.
        bytes[offset + i] = char(value >> (8 * i));
    }
    return bytes;
}

std::string With16(std::string bytes, int offset, uint32_t value) {
    bytes[offset] = char(value);
    bytes[offset + 1] = char(value >> 8);
    return bytes;
}

TEST(BitmapFile, ReaderRefusesWhatIsNotAWholeUncompressed24BitFile) {
    // 54 header bytes and two rows of 12, 78 in all. The last byte is padding, so the truncated
    // rows case asks that a file be refused even when every colour byte is there.
    std::string valid = ValidFile(3, 2);
    // Some cases aim at arithmetic. 30000 by 30000 at three bytes a pixel is 2,700,000,000, past
    // the signed 32-bit range though each side is within the limit, and 0x80000000 is a height
    // whose negation does not fit in 32 bits.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"truncated header", valid.substr(0, 30)},
        {"truncated rows", valid.substr(0, valid.size() - 1)},
        {"not BM", "XY" + valid.substr(2)},
        {"8 bits", With16(valid, 28, 8)},
        {"16 bits", With16(valid, 28, 16)},
        {"32 bits", With16(valid, 28, 32)},
        {"run-length compressed", With32(valid, 30, 1)},
        {"bit fields", With32(valid, 30, 3)},
        {"zero width", With32(valid, 18, 0)},
        {"zero height", With32(valid, 22, 0)},
        {"negative width", With32(valid, 18, uint32_t(-3))},
        {"huge width", With32(valid, 18, 40000)},
        {"huge height", With32(valid, 22, 0x7fffffff)},
        {"most negative height", With32(valid, 22, 0x80000000)},
        {"size overflowing 32 bits", With32(With32(valid, 18, 30000), 22, 30000)},
        {"offset past the end", With32(valid, 10, 0xfffffff0)},
        {"offset inside the header", With32(valid, 10, 4)},
    };
    for (const Case& c : cases) {
        std::string path = TestFilePath("hostile.bmp");
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is read.
        std::ofstream(path, std::ios::binary) << c.bytes;
        Block block = Read(path);
        EXPECT_EQ(block.pixels, nullptr) << c.name;
        EXPECT_EQ(block.width, -1) << c.name << ": nothing stored";
        int width = -1, height = -1;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(DecodeBitmap(bytes, c.bytes.size(), &width, &height), nullptr) << c.name;
        EXPECT_EQ(width, -1) << c.name << ": nothing stored";
    }
    // On Linux a folder can be opened for reading and fails only when read, unlike the missing
    // file below, which fails at the open.
    EXPECT_EQ(Read(testing::TempDir()).pixels, nullptr) << "a folder";
    EXPECT_EQ(Read(TestFilePath("missing.bmp")).pixels, nullptr);
}

TEST(BitmapFile, SidesOf32768AreTakenAndOnePastRefusedInBothDirections) {
    for (auto [width, height, taken] : {std::tuple{32768, 1, true}, std::tuple{1, 32768, true},
                                        std::tuple{32769, 1, false}, std::tuple{1, 32769, false}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<unsigned char> pixels = Pattern(width, height);
        std::string path = TestFilePath("edge.bmp");
        std::remove(path.c_str());
        EXPECT_EQ(bool(WriteBitmapFile(path.c_str(), width, height, pixels.data())), taken);
        EXPECT_EQ(EncodeBitmap(width, height, pixels.data()).empty(), !taken);
        // A file of that size, whole, as the reader would be given it.
        std::string file = With32(With32(ValidFile(1, 1), 18, width), 22, height);
        // Rounds up to a multiple of four: width 1 gives 4, and width 32769 needs 98307 and gives
        // 98308. With its rows complete, a file one past the limit is refused for its side and not
        // for being short.
        size_t rowBytes = (3 * size_t(width) + 3) / 4 * 4;
        file = file.substr(0, 54) + std::string(rowBytes * height, '\x5a');
        std::ofstream(path, std::ios::binary) << file;
        Block block = Read(path);
        EXPECT_EQ(block.pixels != nullptr, taken);
        EXPECT_EQ(block.width, taken ? width : -1);
    }
}

TEST(BitmapFile, PixelsMayStartAfterTheHeaderWhereTheOffsetSays) {
    std::string valid = ValidFile(3, 2);
    for (uint32_t offset : {55u, 60u, 1078u}) {
        SCOPED_TRACE(offset);
        // The filler makes a reader that ignores the offset and starts at byte 54 return wrong
        // pixels. Offset 55 also puts the rows at an odd position.
        std::string gap(offset - 54, '\x77');
        std::string path = TestFilePath("offset.bmp");
        std::ofstream(path, std::ios::binary)
            << With32(valid.substr(0, 54) + gap + valid.substr(54), 10, offset);
        Block block = Read(path);
        ASSERT_NE(block.pixels, nullptr);
        std::vector<unsigned char> pattern = Pattern(3, 2);
        EXPECT_EQ(std::memcmp(block.pixels.get(), pattern.data(), pattern.size()), 0);
        // One byte short of the rows the offset puts there is refused.
        std::ofstream(path, std::ios::binary)
            << With32(valid.substr(0, 54) + gap + valid.substr(54, valid.size() - 55), 10, offset);
        // Taking 55 from the 78 bytes leaves 23 of the 24 row bytes, so even a missing last pad
        // byte is refused.
        EXPECT_EQ(Read(path).pixels, nullptr);
    }
}

TEST(BitmapFile, TopDownFileReadsBottomRowFirst) {
    // A negative height marks a file whose top row is stored first. The rows themselves stay as
    // they were written, and only their meaning turns over.
    std::string bytes = With32(ValidFile(2, 3), 22, uint32_t(-3));
    std::string path = TestFilePath("topdown.bmp");
    std::ofstream(path, std::ios::binary) << bytes;
    Block block = Read(path);
    ASSERT_NE(block.pixels, nullptr);
    EXPECT_EQ(block.height, 3);
    std::vector<unsigned char> pattern = Pattern(2, 3);
    for (int row = 0; row < 3; ++row) {
        // Two pixels make 6 bytes a row in the block, without padding. Block row 0 must be the
        // last stored row, 2, and row 1 stays in place.
        EXPECT_EQ(std::memcmp(block.pixels.get() + row * 6, pattern.data() + (2 - row) * 6, 6), 0)
            << "row " << row;
    }
}

// Runs a short Python program with PIL and returns what it printed.
std::string Python(const std::string& program) {
    std::string script = TestFilePath("probe.py");
    // The script must be closed, and so flushed, before Python starts; the temporary stream sees
    // to that.
    std::ofstream(script) << program;
    std::string command = "/usr/bin/python3 " + script;
    // pclose runs when the pointer goes out of scope, and not for a null pipe. If popen fails the
    // output is empty. Only standard output is captured, so a script's error message is not in the
    // result.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
        output += buffer;
    }
    return output;
}

TEST(BitmapFile, ImageReadersAgreeWithUs) {
    // PIL and ImageMagick read what we write...
    std::string ours = TestFilePath("ours.bmp");
    std::vector<unsigned char> pixels = Pattern(5, 3);
    ASSERT_TRUE(WriteBitmapFile(ours.c_str(), 5, 3, pixels.data()));
    std::string expected;
    for (int y = 2; y >= 0; --y) {  // PIL lists the top row first
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = pixels.data() + 3 * (5 * y + x);
            expected += std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                        std::to_string(p[2]) + " ";
        }
    }
    std::string listing =
        "from PIL import Image\n"
        "import sys\n"
        "image = Image.open(sys.argv[1] if len(sys.argv) > 1 else '" +
        ours +
        "').convert('RGB')\n"
        "print(image.size, ' '.join('%d,%d,%d' % p for p in image.getdata()) + ' ')\n";
    EXPECT_EQ(Python(listing), "(5, 3) " + expected + "\n");
    std::string magick = TestFilePath("magick.txt");
    std::string convert = "convert " + ours + " -depth 8 rgb:" + magick;
    ASSERT_EQ(std::system(convert.c_str()), 0);
    std::string raw = ReadWholeFile(magick);
    // 15 pixels of three bytes, with no header and no padding.
    ASSERT_EQ(raw.size(), 45u);
    // The block's top row is its last, row 2, which starts at byte 30 after two rows of 15.
    EXPECT_EQ(std::memcmp(raw.data(), pixels.data() + 30, 15), 0) << "top row first";

    // ...and we read what they write.
    std::string fromPil = TestFilePath("pil.bmp"), fromMagick = TestFilePath("magick.bmp");
    Python(
        "from PIL import Image\n"
        "image = Image.new('RGB', (7, 2))\n"
        "image.putdata([(i * 30 % 256, i * 50 % 256, i * 70 % 256) for i in range(14)])\n"
        "image.save('" +
        fromPil + "')\n");
    // The BMP3 prefix asks ImageMagick for the version 3 format, with the 40-byte information
    // header. This step also fails if the script above wrote no picture.
    ASSERT_EQ(std::system(("convert " + fromPil + " BMP3:" + fromMagick).c_str()), 0);
    for (const std::string& path : {fromPil, fromMagick}) {
        Block block = Read(path);
        ASSERT_NE(block.pixels, nullptr) << path;
        EXPECT_EQ(block.width, 7);
        EXPECT_EQ(block.height, 2);
        for (int i = 0; i < 14; ++i) {
            int x = i % 7, topRow = i / 7;
            // PIL numbers pixels from the top left, the block from the bottom left. Pixel 9 is x 2
            // in the lower row, at byte 6, while pixel 0 is at byte 21. Products wrap at 256 as in
            // the script, so pixel 9 has red 270 - 256 = 14.
            const unsigned char* p = block.pixels.get() + 3 * ((1 - topRow) * 7 + x);
            EXPECT_EQ(p[0], i * 30 % 256) << path << " pixel " << i;
            EXPECT_EQ(p[1], i * 50 % 256);
            EXPECT_EQ(p[2], i * 70 % 256);
        }
    }
}

}  // namespace
