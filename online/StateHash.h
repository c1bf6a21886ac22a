#pragma once
// The 64-bit hash two machines compare after each turn (the HASH message): FNV-1a over the
// bytes of the values fed in, floats by their bits, so two states hash alike only when they
// are the same to the last bit (0.0 and -0.0 differ). Feed the same values in the same order
// on both machines: every body's position, angle and velocity, then the clocks and the score.
#include <cstdint>
#include <string_view>

namespace fb::online {

class StateHash {
public:
    void add(uint32_t v);
    void add(int32_t v) { add(static_cast<uint32_t>(v)); }
    void add(uint64_t v);
    void add(float v);
    void addBytes(std::string_view bytes);
    uint64_t value() const { return hash_; }

private:
    void addByte(uint8_t b) {
        hash_ ^= b;
        hash_ *= 0x100000001b3ULL;
    }
    uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace fb::online
