/*
 * Paints the round faces of the units and the ball, and the soft shadow. Faces are looked up in a
 * map by what decides their look, and a miss stores a deferred texture whose paint function
 * carries its own copies of the inputs. Sizes are clamped before they become part of a key, and
 * most lengths scale with the disc's radius, so one drawing serves small and large discs. The
 * shadow has one fixed size and is created once.
 */
#include "scenes/art/Pieces.h"

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>
#include <vector>

#include "platform/render/backends/SoftwareRaster.h"
#include "scenes/art/Paint.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
const Color kFirstSide = Color::rgb8(246, 100, 80), kOtherSide = Color::rgb8(26, 62, 168);
constexpr int kNotches = 6;

// Light from the top left: brighter there, darker at the bottom right, as on a domed button.
Color lit(const Color& c, vec2 p, vec2 centre, float r) {
    const vec2 d = (p - centre) / r;
    // Exactly 1 at the centre, about 1.23 at the top left rim and 0.77 at the bottom right; the
    // min keeps bright channels from passing 1.
    const float k = 1.0f - 0.16f * (d.x + d.y);
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

TexturePtr paintUnit(const TexturePtr& flag, int side, int pixels) {
    TexturePtr t = Texture::create(pixels, pixels, side == 0 ? "unit face first side" : "unit face other side");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    // Half a pixel short of the texture's edge, so the soft rim is not cut off: 100 pixels give R
    // = 49.5 around a centre at 50.
    const float R = pixels * 0.5f - 0.5f;
    const vec2 mid = c.centre();
    const float rf = R * 0.62f;
    const Color band = side == 0 ? kFirstSide : kOtherSide;

    // The band: the whole disc in the side's colour; the flag goes on top.
    c.shaded([&](vec2 p) { return circle(p, mid, R); }, [&](vec2 p) { return lit(band, p, mid, R); });
    if (side != 0) {
        // White notches across the band, evenly round it.
        const float halfArc = R * 0.09f;
        c.shape(
            [&](vec2 p) {
                const vec2 d = p - mid;
                // Turned by half a step, which puts the notches at 30, 90, 150 degrees and so on.
                const float a = std::atan2(d.y, d.x) + kTau / (2 * kNotches);
                const float step = kTau / kNotches;
                // The remainder is the signed angle to the nearest notch, from -30 to 30 degrees.
                // Times the distance from the centre it becomes an arc length, so a notch keeps
                // its width instead of widening outwards.
                const float off = std::fabs(std::remainder(a, step)) * glm::length(d);
                // Cut to the band: inside the outer edge and, by the negated circle, outside the
                // flag.
                return intersect(intersect(off - halfArc, circle(p, mid, R - 1.5f)), -circle(p, mid, rf + 1.0f));
            },
            Color(0.96f, 0.97f, 1.0f));
    }
    // A dark edge, so the piece stands off the grass.
    c.shape([&](vec2 p) { return std::fabs(circle(p, mid, R - 0.6f)) - 0.6f; }, Color(0.05f, 0.05f, 0.08f, 0.7f));

    // The flag, shrunk with an area filter to the circle it fills, with a thin white rim.
    const int fs = std::max(1, static_cast<int>(std::ceil(2.0f * rf)) + 2);
    // Grey to start with, which is what shows when there is no flag or it has no size.
    std::vector<uint32_t> small(static_cast<size_t>(fs) * fs, 0xFFC8C8C8u);
    if (flag && flag->width() > 0 && flag->height() > 0)
        resamplePicture(flag->pixels().data(), {flag->width(), flag->height()}, small.data(), {fs, fs});
    const vec2 corner = mid - vec2(fs * 0.5f);
    c.shapeIn(around(mid, rf + 2), [&](vec2 p) { return circle(p, mid, rf + 1.2f); }, Color(1, 1, 1, 0.95f));
    c.shadedIn(around(mid, rf + 1), [&](vec2 p) { return circle(p, mid, rf); },
               [&](vec2 p) {
                   const glm::ivec2 q = glm::clamp(glm::ivec2(p - corner), glm::ivec2(0), glm::ivec2(fs - 1));
                   // Lit with the whole disc's centre and radius, so the shading runs on from the
                   // band without a step.
                   return lit(unpack(small[static_cast<size_t>(q.y) * fs + q.x]).withAlpha(1.0f), p, mid, R);
               });
    // A soft shine across the top left.
    c.shape([&](vec2 p) { return intersect(circle(p, mid - vec2(R * 0.3f), R * 0.55f), circle(p, mid, R - 2.0f)); },
            Color(1, 1, 1, 0.12f), std::max(2.0f, R * 0.4f));
    return t;
}

TexturePtr paintBall(int pixels) {
    TexturePtr t = Texture::create(pixels, pixels, "ball face");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 mid = c.centre();
    const float r = pixels * 0.5f - 0.5f;
    c.shaded([&](vec2 p) { return circle(p, mid, r); },
             [&](vec2 p) { return lerp(Color::white(), Color::rgb8(188, 194, 204), std::clamp(glm::length(p - mid + vec2(r * 0.35f)) / (1.7f * r), 0.0f, 1.0f)); });
    const Color patch = Color::rgb8(28, 30, 36);
    // 0.809 is the cosine of 36 degrees, which puts the inner points on the middle of the edges,
    // so the star becomes a regular pentagon.
    auto pentagon = [](vec2 at, float radius, float turn) { return starPoints(at, radius, radius * 0.809f, 5, turn); };
    const std::vector<vec2> centre = pentagon(mid, r * 0.3f, 0.0f);
    c.shape([&](vec2 p) { return polygon(p, centre); }, patch);
    for (int i = 0; i < 5; ++i) {
        const float a = i * kTau / 5.0f;
        // The extra tenth of a turn points a tip at the centre. The patch reaches 1.1 r, so it is
        // cut to the ball below.
        const std::vector<vec2> o = pentagon(mid + vec2(std::sin(a), -std::cos(a)) * (r * 0.8f), r * 0.3f, a + kTau / 10.0f);
        c.shape([&](vec2 p) { return intersect(polygon(p, o), circle(p, mid, r)); }, patch);
    }
    c.shape([&](vec2 p) { return std::fabs(circle(p, mid, r - 0.6f)) - 0.6f; }, Color(0.08f, 0.08f, 0.1f, 0.75f));
    return t;
}

template <class Key>
TexturePtr cached(std::map<Key, TexturePtr>& cache, const Key& key, const std::function<TexturePtr()>& make) {
    // One mutex per key type. It is held while make() runs, so make() must not come back here with
    // the same key type.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Drops the whole map, not the oldest entry; faces still wanted are made again when next asked
    // for.
    if (cache.size() >= 32) cache.clear();  // old window sizes and flags no longer shown
    return cache[key] = make();
}

}  // namespace

Color sideColour(int side) { return side == 0 ? kFirstSide : kOtherSide; }

TexturePtr unitFace(const TexturePtr& flag, int side, int pixels) {
    // The flag's version is in the key, so an edited flag gets a new face; no flag counts as 0, 0.
    static std::map<std::tuple<uint64_t, uint32_t, int, int>, TexturePtr> cache;
    // Sides other than 0 look alike, so they share one entry.
    const int s = side == 0 ? 0 : 1;
    const int px = std::clamp(pixels, 4, 1024);
    // Painted when first drawn, and given back with the screen that drew it, as a maker's picture.
    return cached(cache, std::tuple(flag ? flag->id() : 0, flag ? flag->version() : 0, s, px),
                  [&] { return Texture::deferred([flag, s, px] { return paintUnit(flag, s, px); }); });
}

TexturePtr ballFace(int pixels) {
    static std::map<int, TexturePtr> cache;
    const int px = std::clamp(pixels, 4, 1024);
    return cached(cache, px, [&] { return Texture::deferred([px] { return paintBall(px); }); });
}

TexturePtr softShadow() {
    static TexturePtr t;
    static std::once_flag once;
    std::call_once(once, [] {
        t = Texture::painted(64, 64, "soft shadow", [](Texture& out) {
            std::vector<uint32_t>& px = out.editPixels();
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const float d = glm::length(vec2(x + 0.5f, y + 0.5f) - vec2(32.0f)) / 32.0f;
                    // Full strength out to 0.55 of the radius, then a smooth fall to nothing at
                    // the rim: d = 0.775 gives k = 0.5 and alpha 0.5.
                    const float k = std::clamp((1.0f - d) / 0.45f, 0.0f, 1.0f);
                    px[static_cast<size_t>(y) * 64 + x] = Color(0, 0, 0, k * k * (3 - 2 * k)).argb();
                }
        });
    });
    return t;
}

}  // namespace fb
