#include "platform/services/Random.h"

#include <algorithm>

namespace fb {

float RandomSource::value() {
    constexpr float kSteps = 16777215.0f;  // 2^24 - 1: every k/kSteps is exact in a float's mantissa
    return static_cast<float>(next() >> 8) / kSteps;
}

float RandomSource::range(float a, float b) {
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    const float v = a + (b - a) * value();
    // Rounding in the sum may step one ulp past an end.
    return std::clamp(v, lo, hi);
}

int RandomSource::range(int a, int b) {
    if (a >= b) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Reject the top sliver of raw values so every result is equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r = next();
    while (r >= limit) r = next();
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(r % span));
}

namespace {
RandomSource& processSource() {
    static RandomSource source{std::random_device{}()};
    return source;
}
RandomSource*& installed() {
    static RandomSource* source = nullptr;
    return source;
}
}  // namespace

RandomSource& Random::current() {
    RandomSource* s = installed();
    return s != nullptr ? *s : processSource();
}
float Random::value() { return current().value(); }
float Random::range(float a, float b) { return current().range(a, b); }
int Random::range(int a, int b) { return current().range(a, b); }
float Random::coinToss() { return current().coinToss(); }
void Random::reseed(uint32_t seed) { current().reseed(seed); }
void Random::install(RandomSource* source) { installed() = source; }

}  // namespace fb
