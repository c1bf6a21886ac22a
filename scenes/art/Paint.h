#pragma once
// Drawing helpers for the game's generated textures: shapes given as signed distances
// (negative inside, in pixels) painted with a soft one-pixel edge, and straight-alpha blending.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"

namespace fb::paint {

// Inline: they run once per pixel of every painted picture.
/// Straight-alpha "over": `src` with its alpha scaled by `coverage` 0..1 laid on `dst`.
inline Color over(const Color& dst, const Color& src, float coverage = 1.0f) {
    const float sa = std::clamp(src.a * coverage, 0.0f, 1.0f);
    const float da = dst.a * (1.0f - sa);
    const float a = sa + da;
    // Onto a transparent pixel the source colour is kept whole, so filtered edges never darken.
    if (a <= 0.0f) return {src.r, src.g, src.b, 0.0f};
    return {(src.r * sa + dst.r * da) / a, (src.g * sa + dst.g * da) / a, (src.b * sa + dst.b * da) / a, a};
}
/// Packed 0xAARRGGBB back to a colour.
inline Color unpack(uint32_t p) {
    return Color::rgb8(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                       static_cast<uint8_t>(p >> 24));
}
/// Linear mix of two colours, `t` 0..1.
inline Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// Pixel rectangle [x0, x1) x [y0, y1).
struct Area {
    int x0, y0, x1, y1;
};
/// Square area holding a circle of radius `r` around `c`, plus a pixel of edge.
inline Area around(glm::vec2 c, float r) {
    return {static_cast<int>(std::floor(c.x - r)) - 2, static_cast<int>(std::floor(c.y - r)) - 2,
            static_cast<int>(std::ceil(c.x + r)) + 2, static_cast<int>(std::ceil(c.y + r)) + 2};
}

/// Area holding every point of `pts` grown by `pad` (a shape's reach), plus a pixel of edge.
inline Area around(const std::vector<glm::vec2>& pts, float pad) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (glm::vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {static_cast<int>(std::floor(lo.x - pad)) - 2, static_cast<int>(std::floor(lo.y - pad)) - 2,
            static_cast<int>(std::ceil(hi.x + pad)) + 2, static_cast<int>(std::ceil(hi.y + pad)) + 2};
}

/// Writes straight into a texture's pixels (one version bump for the whole drawing).
class Canvas {
public:
    explicit Canvas(Texture& t) : w_(t.width()), h_(t.height()), rowEnd_(h_), px_(t.editPixels()) {}
    /// Paints only rows [rowBegin, rowEnd) of `pixels` (w x h), so threads can each paint a band
    /// of one picture with the same drawing: every pixel sees the same steps as painted whole.
    Canvas(std::vector<uint32_t>& pixels, int w, int h, int rowBegin, int rowEnd)
        : w_(w), h_(h), rowBegin_(std::max(0, rowBegin)), rowEnd_(std::min(h, rowEnd)), px_(pixels) {}

    int width() const { return w_; }
    int height() const { return h_; }
    /// The rows painted: all but for a band.
    int rowBegin() const { return rowBegin_; }
    int rowEnd() const { return rowEnd_; }
    glm::vec2 centre() const { return {w_ * 0.5f, h_ * 0.5f}; }
    Area all() const { return {0, 0, w_, h_}; }

    void fill(const Color& c) {
        if (rowEnd_ > rowBegin_)
            std::fill(px_.begin() + static_cast<ptrdiff_t>(rowBegin_) * w_, px_.begin() + static_cast<ptrdiff_t>(rowEnd_) * w_, c.argb());
    }
    Color get(int x, int y) const { return unpack(px_[static_cast<size_t>(y) * w_ + x]); }
    void blend(int x, int y, const Color& c, float coverage = 1.0f) {
        if (x < 0 || y < rowBegin_ || x >= w_ || y >= rowEnd_ || coverage <= 0.0f) return;
        uint32_t& p = px_[static_cast<size_t>(y) * w_ + x];
        // Whole and opaque, "over" gives the source exactly: skip the unpacking and blending.
        p = coverage >= 1.0f && c.a >= 1.0f ? c.argb() : over(unpack(p), c, coverage).argb();
    }

    /// Paints `c` where `sdf(pixel centre)` < 0; the edge fades over `softness` pixels (1 = crisp, anti-aliased).
    template <class Sdf>
    void shape(Sdf&& sdf, const Color& c, float softness = 1.0f) {
        shapeIn(all(), sdf, c, softness);
    }
    /// shape() limited to `area`, for small shapes on big textures.
    template <class Sdf>
    void shapeIn(Area area, Sdf&& sdf, const Color& c, float softness = 1.0f) {
        shadedIn(area, sdf, [&](glm::vec2) { return c; }, softness);
    }

    /// Like shape(), with a colour that varies over the texture (gradients, patterns).
    template <class Sdf, class Shade>
    void shaded(Sdf&& sdf, Shade&& colourAt, float softness = 1.0f) {
        shadedIn(all(), sdf, colourAt, softness);
    }
    template <class Sdf, class Shade>
    void shadedIn(Area area, Sdf&& sdf, Shade&& colourAt, float softness = 1.0f) {
        const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, rowBegin_);
        const int x1 = std::min(area.x1, w_), y1 = std::min(area.y1, rowEnd_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const glm::vec2 p(x + 0.5f, y + 0.5f);
                const float cov = std::clamp(0.5f - sdf(p) / softness, 0.0f, 1.0f);
                if (cov > 0.0f) blend(x, y, colourAt(p), cov);
            }
    }

private:
    int w_, h_;
    int rowBegin_ = 0, rowEnd_;
    std::vector<uint32_t>& px_;
};

// Signed distances in pixels, negative inside.
inline float circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
inline float ring(glm::vec2 p, glm::vec2 c, float r, float halfWidth) {
    return std::fabs(glm::length(p - c) - r) - halfWidth;
}
inline float box(glm::vec2 p, glm::vec2 c, glm::vec2 half) {
    const glm::vec2 d = glm::abs(p - c) - half;
    return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}
/// Axis-aligned rectangle from its corners.
inline float rect(glm::vec2 p, glm::vec2 lo, glm::vec2 hi) { return box(p, (lo + hi) * 0.5f, (hi - lo) * 0.5f); }
inline float roundBox(glm::vec2 p, glm::vec2 c, glm::vec2 half, float radius) {
    return box(p, c, half - glm::vec2(radius)) - radius;
}
/// Capsule around the segment a-b.
float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth);
/// Endless band of `halfWidth` along the line through `a` and `b`.
float band(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth);
/// Exact distance to a simple polygon (either winding).
float polygon(glm::vec2 p, const std::vector<glm::vec2>& pts);
/// Corners of a star with `points` tips, the first tip at `rotation` radians (0 = up).
std::vector<glm::vec2> starPoints(glm::vec2 c, float outer, float inner, int points = 5, float rotation = 0.0f);

inline float unite(float a, float b) { return std::min(a, b); }
inline float subtract(float a, float b) { return std::max(a, -b); }
inline float intersect(float a, float b) { return std::max(a, b); }

}  // namespace fb::paint
