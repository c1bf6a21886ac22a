/*
 * Paints the left half of the pitch with a formation's five spots and keeps one texture per
 * formation id, plus a flipped copy. Positions come in world units and are mapped linearly to
 * pixels, then the grass, markings and spots go on from back to front. Both getters return a
 * deferred texture, so painting waits until it is needed; the flipped one reads its pixels from
 * the plain one.
 */
#include "scenes/art/FormationDiagram.h"

#include <map>

#include "pieces/FormationManager.h"
#include "scenes/TableLayout.h"
#include "scenes/art/Paint.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

const Color kGold = Color::rgb8(255, 214, 102);

}  // namespace

namespace {

TexturePtr paintDiagram(int formation) {
    constexpr int W = 120, H = 138, pad = 6;
    TexturePtr t = Texture::create(W, H, "formation " + FormationManager::getFormationString(formation));
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 lo{pad, pad}, hi{W - pad, H - pad};
    // World x from table::left to 0 spans pixels 6 to 114, and y is flipped because rows grow
    // downwards: halfway across, u = 0.5 gives 6 + 0.5 * 108 = 60.
    auto toPx = [&](vec2 world) {
        const float u = (world.x - table::left) / (0.0f - table::left);
        const float v = (table::top - world.y) / (table::top - table::bottom);
        return vec2(lo.x + u * (hi.x - lo.x), lo.y + v * (hi.y - lo.y));
    };
    c.shape([&](vec2 p) { return roundBox(p, {W * 0.5f, H * 0.5f}, {W * 0.5f - 1, H * 0.5f - 1}, 8); },
            Color::rgb8(34, 112, 54));
    c.shaded([&](vec2 p) { return rect(p, lo, hi); },
             [&](vec2 p) { return int((p.x - lo.x) / 18) % 2 ? Color::rgb8(50, 138, 68) : Color::rgb8(44, 128, 62); });
    const Color line(1, 1, 1, 0.8f);
    auto outline = [&](vec2 a, vec2 b) {
        c.shape([&](vec2 p) { return subtract(rect(p, a - vec2(1), b + vec2(1)), rect(p, a + vec2(1), b - vec2(1))); },
                line);
    };
    outline(lo, hi);
    // The low pixel corner takes the larger world y, since the mapping turns y over; rect needs lo
    // below hi on both axes.
    const vec2 boxLo = toPx({table::left, table::centreY + 5.5f}), boxHi = toPx({table::left + 4.5f, table::centreY - 5.5f});
    outline(boxLo, boxHi);
    const vec2 centre = toPx({0, table::centreY});
    // The second distance is negative left of the halfway line, so half a circle stays.
    c.shape([&](vec2 p) { return intersect(ring(p, centre, 20, 1), p.x - centre.x); }, line);
    // Counts down so that the keeper, unit 0, is painted last and lies on top.
    for (int unit = 4; unit >= 0; --unit) {
        const glm::vec3 spot = FormationManager::getPositionInFormation(formation, unit);
        const vec2 at = toPx({spot.x, spot.y});
        c.shapeIn(around(at, 9), [&](vec2 p) { return circle(p, at, 8.5f); }, Color::rgb8(20, 24, 30));
        c.shapeIn(around(at, 9), [&](vec2 p) { return circle(p, at, 6.5f); },
                  unit == 0 ? kGold : Color::rgb8(236, 238, 242));
    }
    return t;
}

}  // namespace

// Painted when first drawn: most matches never open the formation panel.
TexturePtr formationDiagram(int formation) {
    static std::map<int, TexturePtr> cache;
    TexturePtr& t = cache[formation];
    if (!t) t = Texture::deferred([formation] { return paintDiagram(formation); });
    return t;
}

TexturePtr mirroredFormationDiagram(int formation) {
    static std::map<int, TexturePtr> cache;
    TexturePtr& t = cache[formation];
    if (t) return t;
    t = Texture::deferred([src = formationDiagram(formation)] {
        TexturePtr m = Texture::create(src->width(), src->height(), src->name() + " mirrored");
        std::vector<uint32_t>& px = m->editPixels();
        const int w = src->width();
        for (int y = 0; y < src->height(); ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<size_t>(y) * w + x] = src->pixels()[static_cast<size_t>(y) * w + (w - 1 - x)];
        return m;
    });
    return t;
}

}  // namespace fb
