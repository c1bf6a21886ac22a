/*
 * Breaks each value into bytes by shifting, lowest first, so the hash does not depend on the
 * machine's own byte order.
 */
#include "online/StateHash.h"

#include <cstring>

namespace fb::online {

void StateHash::add(uint32_t v) {
    for (int i = 0; i < 4; ++i) addByte(static_cast<uint8_t>(v >> (8 * i)));
}

void StateHash::add(uint64_t v) {
    for (int i = 0; i < 8; ++i) addByte(static_cast<uint8_t>(v >> (8 * i)));
}

void StateHash::add(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    add(bits);
}

// No length is mixed in: "ab" then "c" hashes like "abc".
void StateHash::addBytes(std::string_view bytes) {
    for (char c : bytes) addByte(static_cast<uint8_t>(c));
}

}  // namespace fb::online
