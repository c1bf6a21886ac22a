/*
 * Makes, checks and reads match codes. Generation draws one alphabet index per character, from the
 * caller's random source or from one seeded by the system. isMatchCode accepts just the canonical
 * form, while readMatchCode turns loosely typed input into that form or gives an error line.
 */
#include "online/MatchCode.h"

#include <random>

namespace fb::online {
namespace {

// An index into the alphabet without the bias a plain modulo would give.
size_t draw(RandomSource& random) {
    constexpr uint32_t n = kMatchCodeAlphabet.size();
    // With 31 characters, 2^32 leaves 4 over, so the limit is UINT32_MAX - 4 and the top four
    // values are drawn again.
    constexpr uint32_t limit = UINT32_MAX - (UINT32_MAX % n + 1) % n;  // last value of whole rounds
    uint32_t v;
    do v = random.next();
    while (v > limit);
    return v % n;
}

}  // namespace

std::string newMatchCode(RandomSource& random) {
    std::string code;
    for (size_t i = 0; i < kMatchCodeLength; ++i) code += kMatchCodeAlphabet[draw(random)];
    return code;
}

std::string newMatchCode() {
    std::random_device device;
    RandomSource random(device());
    return newMatchCode(random);
}

bool isMatchCode(std::string_view code) {
    if (code.size() != kMatchCodeLength) return false;
    for (char c : code)
        if (kMatchCodeAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

TypedCode readMatchCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Tested after the capitals step, so a small l is caught too, and before the alphabet
        // test, whose message would not name the look-alikes.
        if (c == '0' || c == 'O' || c == '1' || c == 'I' || c == 'L')
            return {std::nullopt, std::string("a match code has no 0, O, 1, I or L; check the code on the host's screen")};
        if (kMatchCodeAlphabet.find(c) == std::string_view::npos)
            return {std::nullopt, "a match code has only letters and digits"};
        // Tested before appending, so a seventh character is refused while trailing spaces still
        // pass.
        if (code.size() == kMatchCodeLength) return {std::nullopt, "a match code has 6 characters"};
        code += c;
    }
    if (code.size() != kMatchCodeLength) return {std::nullopt, "a match code has 6 characters"};
    return {code, {}};
}

}  // namespace fb::online
