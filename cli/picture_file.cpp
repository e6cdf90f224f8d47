// The PNG encoder, and the choice between it and the BMP encoder. A PNG's pixels are one
// zlib stream; here it is deflated in stripes of rows on the cores at once, each stripe's
// deflate going on from the rows above it as the reader will have them, so that the file
// is as small as one deflated whole (docs/performance.md).
#include "cli/picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include "cli/cores.h"
#include "cli/joined_threads.h"
#include "cli/output_kinds.h"
#include "files/bitmap_file.h"
#include "files/replace_file.h"

namespace {

// The pictures are flat colours on black: each row predicted from the one above it (PNG's
// "up" filter), and zlib's level 4, give files within a tenth of the default settings'
// size in about half their time.
constexpr int kCompressionLevel = 4;
constexpr unsigned char kFilterUp = 2;
// The stream's header: deflate with a 32 KB window, at a level of zlib's "fast" class.
constexpr unsigned char kZlibHeader[] = {0x78, 0x5E};
constexpr int kWindowBits = 15;
constexpr size_t kWindowBytes = size_t(1) << kWindowBits;
constexpr int kMemoryLevel = 8;  // zlib's default
// A stripe holds this much at least: starting a thread costs some tens of microseconds,
// deflating 512 KB of a picture some 1.5 ms.
constexpr size_t kMinStripeBytes = 512 * 1024;
// What deflate is given to write into at a time, and the most an IDAT chunk holds (a
// chunk's own limit is 2^31 - 1 bytes).
constexpr size_t kOutputStepBytes = 64 * 1024;
constexpr size_t kMaxChunkBytes = 1024 * 1024;

// Rows of red, green, blue, bottom row first.
struct Picture {
    int width, height;
    const unsigned char* pixels;
    size_t RowBytes() const { return size_t(width) * 3; }
    // A filtered row: its filter's byte, then the row less the one above it.
    size_t FilteredBytes() const { return RowBytes() + 1; }
};

// Row r from the top, filtered, into out.
void FilterRow(const Picture& picture, int r, unsigned char* out) {
    size_t rowBytes = picture.RowBytes();
    const unsigned char* row = picture.pixels + size_t(picture.height - 1 - r) * rowBytes;
    out[0] = kFilterUp;
    if (r == 0) {
        std::copy_n(row, rowBytes, out + 1);
        return;
    }
    const unsigned char* above = row + rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) {
        out[1 + i] = (unsigned char)(row[i] - above[i]);
    }
}

// Rows first to end (from the top), deflated as one part of the picture's stream.
struct Stripe {
    int first = 0, end = 0;
    std::vector<unsigned char> deflated;
    uLong adler = adler32(0, nullptr, 0);  // of the filtered rows
    bool onThread = false;
    bool succeeded = false;  // false when memory ran out
};

// A deflate stream that is ended however its stripe ends.
struct Deflater {
    z_stream z{};
    bool begun = false;
    ~Deflater() {
        if (begun) {
            deflateEnd(&z);
        }
    }
};

// Deflates size bytes, or flushes, onto the end of out, through step (kOutputStepBytes);
// false if zlib failed.
bool Deflate(z_stream* z, const unsigned char* bytes, size_t size, int flush, unsigned char* step,
             std::vector<unsigned char>* out) {
    z->next_in = const_cast<Bytef*>(bytes);
    z->avail_in = uInt(size);
    int status = Z_OK;
    do {
        z->next_out = step;
        z->avail_out = uInt(kOutputStepBytes);
        status = deflate(z, flush);
        out->insert(out->end(), step, z->next_out);
        // More may wait for room while deflate filled all it was given.
    } while ((status == Z_OK || status == Z_BUF_ERROR) && (z->avail_in > 0 || z->avail_out == 0));
    return flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK || status == Z_BUF_ERROR;
}

// The last 32 KB of the filtered rows above row r: what deflate may refer back to there.
std::vector<unsigned char> WindowAbove(const Picture& picture, int r) {
    int rows = int(std::min<size_t>(
        r, (kWindowBytes + picture.FilteredBytes() - 1) / picture.FilteredBytes()));
    std::vector<unsigned char> filtered(rows * picture.FilteredBytes());
    for (int k = 0; k < rows; ++k) {
        FilterRow(picture, r - rows + k, &filtered[k * picture.FilteredBytes()]);
    }
    filtered.erase(filtered.begin(), filtered.end() - std::min(filtered.size(), kWindowBytes));
    return filtered;
}

// Deflates the stripe as raw deflate, ended on a whole byte by a sync flush, or finished
// for the last. It runs on a thread of its own: running out of memory leaves the stripe
// not done.
void DeflateStripe(const Picture& picture, Stripe* stripe) noexcept {
    try {
        Deflater deflater;
        z_stream* z = &deflater.z;
        deflater.begun = deflateInit2(z, kCompressionLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel,
                                      Z_DEFAULT_STRATEGY) == Z_OK;
        if (!deflater.begun) {
            return;
        }
        if (stripe->first > 0) {
            std::vector<unsigned char> window = WindowAbove(picture, stripe->first);
            if (deflateSetDictionary(z, window.data(), uInt(window.size())) != Z_OK) {
                return;
            }
        }
        std::vector<unsigned char> row(picture.FilteredBytes()), step(kOutputStepBytes);
        for (int r = stripe->first; r < stripe->end; ++r) {
            FilterRow(picture, r, row.data());
            stripe->adler = adler32(stripe->adler, row.data(), uInt(row.size()));
            if (!Deflate(z, row.data(), row.size(), Z_NO_FLUSH, step.data(), &stripe->deflated)) {
                return;
            }
        }
        bool last = stripe->end == picture.height;
        int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        stripe->succeeded = Deflate(z, nullptr, 0, flush, step.data(), &stripe->deflated);
    } catch (const std::bad_alloc&) {
    }
}

// Deflates every stripe, the first on this thread and each other on a thread of its own;
// one whose thread cannot start is deflated here.
void DeflateStripes(const Picture& picture, std::vector<Stripe>* stripes) {
    JoinedThreads joined;
    joined.threads.reserve(stripes->size());
    for (size_t k = 1; k < stripes->size(); ++k) {
        Stripe* stripe = &(*stripes)[k];
        try {
            joined.threads.emplace_back(DeflateStripe, std::cref(picture), stripe);
            stripe->onThread = true;
        } catch (const std::system_error&) {
        }
    }
    for (Stripe& stripe : *stripes) {
        if (!stripe.onThread) {
            DeflateStripe(picture, &stripe);
        }
    }
}

// The picture's rows in count stripes or fewer, the first begun by the stream's header.
std::vector<Stripe> StripesOf(const Picture& picture, int count) {
    count = std::max(1, count);
    int rowsEach = (picture.height + count - 1) / count;
    std::vector<Stripe> stripes;
    for (int first = 0; first < picture.height; first += rowsEach) {
        stripes.emplace_back();
        stripes.back().first = first;
        stripes.back().end = std::min(picture.height, first + rowsEach);
    }
    stripes.front().deflated.assign(std::begin(kZlibHeader), std::end(kZlibHeader));
    return stripes;
}

// A PNG's numbers are four bytes, the most significant first.
void PutBigEndian(uint32_t value, unsigned char* at) {
    for (int k = 0; k < 4; ++k) {
        at[k] = (unsigned char)(value >> (24 - 8 * k));
    }
}

// Writes a chunk: its length, its type, its data and the CRC of type and data. An empty
// chunk (IEND) has no data to sum or write: zlib's crc32 of no bytes is its starting value,
// not the sum so far. A write that fails leaves the stream's error, which fails the save.
void WriteChunk(FILE* file, const char* type, const unsigned char* data, size_t size) {
    unsigned char length[4], crc[4];
    PutBigEndian(uint32_t(size), length);
    uLong sum = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0) {
        sum = crc32(sum, data, uInt(size));
    }
    PutBigEndian(uint32_t(sum), crc);
    std::fwrite(length, 1, 4, file);
    std::fwrite(type, 1, 4, file);
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fwrite(crc, 1, 4, file);
}

// Ends the last stripe with the stream's check: the Adler-32 sum of every filtered row.
void AppendCheck(const Picture& picture, std::vector<Stripe>* stripes) {
    uLong adler = adler32(0, nullptr, 0);
    for (const Stripe& stripe : *stripes) {
        size_t size = size_t(stripe.end - stripe.first) * picture.FilteredBytes();
        adler = adler32_combine(adler, stripe.adler, z_off_t(size));
    }
    std::vector<unsigned char>& last = stripes->back().deflated;
    last.resize(last.size() + 4);
    PutBigEndian(uint32_t(adler), &last[last.size() - 4]);
}

// The stripes, one after another, as IDAT chunks.
void WriteStream(FILE* file, const std::vector<Stripe>& stripes) {
    for (const Stripe& stripe : stripes) {
        for (size_t at = 0; at < stripe.deflated.size(); at += kMaxChunkBytes) {
            WriteChunk(file, "IDAT", &stripe.deflated[at],
                       std::min(kMaxChunkBytes, stripe.deflated.size() - at));
        }
    }
}

SaveResult WritePng(const std::string& path, const Picture& picture, int stripeCount) {
    // A PNG has a row and a column at least.
    if (picture.width < 1 || picture.height < 1) {
        return SaveResult::Failed(EINVAL, path);
    }
    std::vector<Stripe> stripes = StripesOf(picture, stripeCount);
    DeflateStripes(picture, &stripes);
    if (!std::all_of(stripes.begin(), stripes.end(), [](const Stripe& s) { return s.succeeded; })) {
        return SaveResult::Failed(ENOMEM, path);
    }
    AppendCheck(picture, &stripes);
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Eight bits a sample, red-green-blue, deflate, per-row filters, no interlacing.
    unsigned char header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    PutBigEndian(uint32_t(picture.width), header);
    PutBigEndian(uint32_t(picture.height), header + 4);
    Replacement save = BeginReplacement(path.c_str(), "wb");
    if (save.file) {
        std::fwrite(kSignature, 1, sizeof kSignature, save.file);
        WriteChunk(save.file, "IHDR", header, sizeof header);
        WriteStream(save.file, stripes);
        WriteChunk(save.file, "IEND", nullptr, 0);
    }
    return FinishReplacement(save);
}

}  // namespace

int PngStripesFor(int width, int height) {
    size_t bytes = Picture{width, height, nullptr}.FilteredBytes() * size_t(height);
    size_t stripes = std::min(bytes / kMinStripeBytes, size_t(std::min(CoresAvailable(), height)));
    return int(std::max<size_t>(1, stripes));
}

SaveResult WritePngFile(const std::string& path, int width, int height,
                        const std::vector<unsigned char>& pixels, int stripes) {
    return WritePng(path, Picture{width, height, pixels.data()}, stripes);
}

SaveResult WritePictureFile(const std::string& path, int width, int height,
                            const std::vector<unsigned char>& pixels) {
    if (OutputKindOf(path, OutputFamily::Picture) == OutputKind::Bmp) {
        return WriteBitmapFile(path.c_str(), width, height, pixels.data());
    }
    return WritePngFile(path, width, height, pixels, PngStripesFor(width, height));
}
