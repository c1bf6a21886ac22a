/*
 * Holds a colour as four floats that arithmetic may carry outside 0..1; clamping waits until the
 * colour is packed into bytes.
 */
#pragma once
#include <cstdint>

namespace fb {

/// Linear RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color rgb8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    /// Packed as 0xAARRGGBB (inline: painting packs every pixel).
    uint32_t argb() const { return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b); }
    Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Tints channel by channel, alpha included, so white leaves a colour unchanged.
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color&) const = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

private:
    static uint32_t channel(float v) {
        // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, while
        // 1 gives 255.5, cut to 255.
        return static_cast<uint32_t>((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f + 0.5f);
    }
};

}  // namespace fb
