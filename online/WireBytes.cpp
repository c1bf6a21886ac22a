/*
 * Writes integers, float bits and short texts as bytes and reads them back in the same order. Each
 * fixed-size read asks take() for its whole width before touching the input, so no value is half
 * read; after a failure the position stays put. A caller can thus read a whole message and check
 * failed() once at the end. isCleanUtf8 stands apart and judges text already in hand.
 */
#include "online/WireBytes.h"

#include <cstring>

namespace fb::online {

void WireWriter::u16(uint16_t v) {
    for (int i = 0; i < 2; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void WireWriter::text(std::string_view v) {
    u8(static_cast<uint8_t>(v.size()));
    out_.insert(out_.end(), v.begin(), v.end());
}

bool WireReader::take(size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could overflow
    // for a huge n.
    if (failed_ || in_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t WireReader::u8() {
    if (!take(1)) return 0;
    return in_[pos_++];
}

uint16_t WireReader::u16() {
    if (!take(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t WireReader::u32() {
    if (!take(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

uint64_t WireReader::u64() {
    if (!take(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return v;
}

float WireReader::f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::span<const uint8_t> WireReader::bytes(size_t n) {
    if (!take(n)) return {};
    const auto v = in_.subspan(pos_, n);
    pos_ += n;
    return v;
}

bool isCleanUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;  // a continuation byte first, an overlong lead (C0, C1) or past F4
        // A sequence cut off by the end of the text is refused before its missing bytes are read;
        // i is below n, so n - i cannot wrap.
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // For C3 A9 the lead byte leaves 3, and 3 << 6 with 0x29 added gives 0xE9.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone lets some bad forms through: E0 80 80 decodes to 0, which needs no
        // three bytes, and F4 90 80 80 to 0x110000.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        // These controls take two bytes (C2 80 to C2 9F), so the single-byte test above cannot
        // catch them.
        if (cp >= 0x80 && cp <= 0x9F) return false;
        i += len;
    }
    return true;
}

}  // namespace fb::online
