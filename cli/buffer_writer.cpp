// Bytes as they are or as base64, a group of three bytes to four digits.
#include "cli/buffer_writer.h"

#include <cstdint>

// Raw bytes go straight to the file, while base64 input collects in threes, which Encode turns
// into digits held in text until it fills. Finish must come last, or the tail is lost.
void BufferWriter::Write(const void* data, size_t count) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!base64) {
        std::fwrite(bytes, 1, count, file);
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        group[grouped++] = bytes[k];
        if (grouped == 3) {
            Encode();
        }
    }
}

void BufferWriter::Finish() {
    if (grouped > 0) {
        Encode();
    }
    std::fwrite(text, 1, used, file);
    used = 0;
}

void BufferWriter::Encode() {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int k = grouped; k < 3; ++k) {
        group[k] = 0;
    }
    uint32_t bits = uint32_t(group[0]) << 16 | uint32_t(group[1]) << 8 | group[2];
    for (int k = 0; k < 4; ++k) {
        // One leftover byte, 77, gives grouped 1, so two digits and two pads: "TQ==".
        text[used++] = k <= grouped ? digits[bits >> (18 - 6 * k) & 63] : '=';
    }
    grouped = 0;
    // Four digits at a time land exactly on 4096, so equality suffices.
    if (used == sizeof text) {
        std::fwrite(text, 1, used, file);
        used = 0;
    }
}
