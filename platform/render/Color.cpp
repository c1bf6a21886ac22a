/*
 * Packs a colour into 32 bits, clamping each channel and rounding it to the nearest byte.
 */
#include "platform/render/Color.h"

#include <algorithm>

namespace fb {
namespace {
uint32_t channel(float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

uint32_t Color::argb() const { return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b); }

}  // namespace fb
