#pragma once
// Little-endian bytes for the online messages. Floats travel as their IEEE bits (memcpy), so
// both machines see the very value the other simulated with. The reader never reads past its
// end: the first short read marks it failed, and every later read gives zero.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::online {

class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v);
    void bytes(std::span<const uint8_t> v) { out_.insert(out_.end(), v.begin(), v.end()); }
    /// A one-byte length, then the bytes; the caller has checked the length fits.
    void text(std::string_view v);

private:
    std::vector<uint8_t>& out_;
};

class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> in) : in_(in) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32();
    /// `n` bytes, or an empty span (and failed) when fewer are left.
    std::span<const uint8_t> bytes(size_t n);

    size_t left() const { return failed_ ? 0 : in_.size() - pos_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

private:
    bool take(size_t n);
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool failed_ = false;
};

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF) with no control characters (C0, DEL, C1).
bool isCleanUtf8(std::string_view text);

}  // namespace fb::online
