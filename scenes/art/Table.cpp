/*
 * Paints the whole match table into one texture: background, mown grass, white markings, wooden
 * walls and the two goals, in that order, since later layers cover earlier ones. Positions are in
 * world units with y up; a Mapping built from the art's centre and the pixels per unit turns them
 * into texels with y down. The picture is cut into bands of rows painted in parallel, and every
 * band runs the same steps through its own canvas, sharing the pixel buffer but writing separate
 * rows.
 */
#include "scenes/art/Table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/WorkerPool.h"
#include "scenes/TableLayout.h"
#include "scenes/art/Paint.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;
using namespace table;

const Color kGrassDark = Color::rgb8(42, 124, 60), kGrassLight = Color::rgb8(52, 140, 70);
const Color kLine = Color(1, 1, 1, 0.88f);
const Color kWood = Color::rgb8(128, 84, 46), kWoodDark = Color::rgb8(84, 52, 26), kWoodLight = Color::rgb8(168, 118, 70);
const Color kNetShade = Color::rgb8(22, 70, 40);
const Color kFrame = Color::rgb8(244, 246, 248), kFrameEdge = Color::rgb8(120, 128, 140);
constexpr float kLineHalf = 0.06f;

// World to texel conversion that puts `centre` in the middle of the texture. With centre (0, 0),
// half (400, 300) and ppu 40, the world point (1, 2) becomes (440, 220): y is flipped because rows
// count downwards.
struct Mapping {
    vec2 centre;
    vec2 half;  // texture size / 2, in texels
    float ppu;
    vec2 px(vec2 w) const { return {(w.x - centre.x) * ppu + half.x, (centre.y - w.y) * ppu + half.y}; }
    float len(float units) const { return units * ppu; }
    // Pixel area of a world rectangle, with a margin of `pad` world units.
    Area area(vec2 a, vec2 b, float pad = 0.0f) const {
        // Any two opposite corners will do. The flip swaps low and high y, so they are sorted
        // after the conversion. The 2 extra texels leave room for the soft edge.
        const vec2 p = px(a), q = px(b);
        const vec2 lo = glm::min(p, q) - vec2(pad * ppu + 2), hi = glm::max(p, q) + vec2(pad * ppu + 2);
        return {static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)), static_cast<int>(std::ceil(hi.x)),
                static_cast<int>(std::ceil(hi.y))};
    }
    // Signed distance in texels to a world rectangle.
    float rect(vec2 p, vec2 a, vec2 b) const {
        // Sorted here too, because paint::rect needs the low corner first; otherwise its half size
        // would turn negative.
        const vec2 u = px(a), v = px(b);
        return paint::rect(p, glm::min(u, v), glm::max(u, v));
    }
};

// Grass with mown stripes (edges blended by the share of each pixel they cover) and a soft
// shadow along the walls, written straight into every pixel of the board's floor.
void grass(Canvas& c, const Mapping& m, const TableArt& art) {
    const float x0 = left - wallGap, x1 = right + wallGap, y0 = bottom - wallGap, y1 = top + wallGap;
    const float stripe = (right - left) / 10.0f;
    const float shadow = 0.45f;
    std::vector<float> lightShare(static_cast<size_t>(c.width()));
    for (int x = 0; x < c.width(); ++x) {
        // Sample the pixel's width at four points: enough for a soft stripe edge.
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float wx = m.centre.x + ((x + (k + 0.5f) / 4.0f) - m.half.x) / m.ppu;
            const int i = static_cast<int>(std::floor((wx - left) / stripe));
            // Even stripes, counted from the left line, are light. The double modulo gives 0 or 1
            // for negative indexes as well: -1 gives 1, dark, so the pattern carries on past the
            // line. Three of four samples in a light stripe make a share of 0.75.
            s += (i % 2 + 2) % 2 == 0 ? 0.25f : 0.0f;
        }
        lightShare[static_cast<size_t>(x)] = s;
    }
    const Area a = m.area({x0, y1}, {x1, y0});
    for (int y = std::max(c.rowBegin(), a.y0); y < std::min(c.rowEnd(), a.y1); ++y) {
        const float wy = m.centre.y - ((y + 0.5f) - m.half.y) / m.ppu;
        if (wy < y0 || wy > y1) continue;
        const float dy = std::min(wy - y0, y1 - wy);
        const bool inMouth = wy > mouthLow && wy < mouthHigh;
        for (int x = std::max(0, a.x0); x < std::min(c.width(), a.x1); ++x) {
            const float wx = m.centre.x + ((x + 0.5f) - m.half.x) / m.ppu;
            if (wx < x0 || wx > x1) continue;
            // Rows level with the goal mouth are open at their ends; the huge distance leaves just
            // the top and bottom walls to shade them.
            const float dx = inMouth ? 1e9f : std::min(wx - x0, x1 - wx);
            const float d = std::min(dx, dy);
            // Quadratic fade: 0.22 darker at the wall, 0.055 at half of `shadow`, nothing from
            // 0.45 units on. Taking the nearer wall keeps corners from being shaded twice.
            const float dark = d < shadow ? 0.22f * (1.0f - d / shadow) * (1.0f - d / shadow) : 0.0f;
            const Color g = lerp(kGrassDark, kGrassLight, lightShare[static_cast<size_t>(x)]);
            c.blend(x, y, {g.r * (1 - dark), g.g * (1 - dark), g.b * (1 - dark), 1.0f});
        }
    }
    (void)art;
}

void lineRect(Canvas& c, const Mapping& m, vec2 a, vec2 b) {
    c.shapeIn(m.area(a, b, kLineHalf), [&](vec2 p) { return m.rect(p, a, b); }, kLine);
}
// A straight line of the markings from a to b (axis-aligned), kLineHalf either side.
void line(Canvas& c, const Mapping& m, vec2 a, vec2 b) {
    // The half width is added at the ends too, so lines that meet at a corner fill it squarely.
    lineRect(c, m, glm::min(a, b) - vec2(kLineHalf), glm::max(a, b) + vec2(kLineHalf));
}

void markings(Canvas& c, const Mapping& m) {
    line(c, m, {left, top}, {right, top});
    line(c, m, {left, bottom}, {right, bottom});
    line(c, m, {left, bottom}, {left, top});
    line(c, m, {right, bottom}, {right, top});
    line(c, m, {0, bottom}, {0, top});
    const vec2 mid = m.px({0, centreY});
    // The ring's middle is pulled in by half a line, which puts its outer edge at a radius of
    // exactly 3 units.
    c.shapeIn(m.area({-3.2f, centreY + 3.2f}, {3.2f, centreY - 3.2f}),
              [&](vec2 p) { return ring(p, mid, m.len(3.0f - kLineHalf), m.len(kLineHalf)); }, kLine);
    auto spot = [&](vec2 at, float r) {
        const vec2 q = m.px(at);
        c.shapeIn(around(q, m.len(r) + 2), [&](vec2 p) { return circle(p, q, m.len(r)); }, kLine);
    };
    spot({0, centreY}, 0.2f);
    // `side` points from midfield to the goal, so x - side * d lies d units into the pitch at
    // either end. The goal line is already there from the outline.
    for (int side : {-1, 1}) {
        const float x = side < 0 ? left : right;
        const float boxW = 4.5f, boxH = 11.0f;
        line(c, m, {x - side * boxW, centreY - boxH * 0.5f}, {x - side * boxW, centreY + boxH * 0.5f});
        line(c, m, {x, centreY + boxH * 0.5f}, {x - side * boxW, centreY + boxH * 0.5f});
        line(c, m, {x, centreY - boxH * 0.5f}, {x - side * boxW, centreY - boxH * 0.5f});
        spot({x - side * 3.2f, centreY}, 0.15f);
        // The arc at the top of the box, outside it.
        const vec2 ps = m.px({x - side * 3.2f, centreY});
        const float boxEdge = m.px({x - side * boxW, 0}).x;
        // The ring round the spot reaches 3.2 + 2.8 = 6 units from the goal line, while the box
        // ends at 4.5. The second term is negative on the midfield side of the box edge, so the
        // intersection keeps just the part beyond it.
        c.shapeIn(m.area({x - side * 7.5f, centreY + 3}, {x - side * 4.0f, centreY - 3}),
                  [&](vec2 p) { return intersect(ring(p, ps, m.len(2.8f - kLineHalf), m.len(kLineHalf)), side * (p.x - boxEdge)); },
                  kLine);
    }
}

// Wooden walls: a lighter bevel on top, darker towards the outside, and a faint grain.
void walls(Canvas& c, const Mapping& m, const TableArt& art) {
    for (const glm::vec4& w : art.walls) {
        const vec2 a{w.x, w.y}, b{w.z, w.w};
        const vec2 lo = glm::min(m.px(a), m.px(b)), hi = glm::max(m.px(a), m.px(b));
        const bool across = (hi.x - lo.x) > (hi.y - lo.y);  // grain runs along the wall
        c.shadedIn(m.area(a, b), [&](vec2 p) { return m.rect(p, a, b); },
                   [&](vec2 p) {
                       const float along = across ? p.x : p.y, t = across ? (p.y - lo.y) / (hi.y - lo.y) : (p.x - lo.x) / (hi.x - lo.x);
                       // The inner sine shifts the phase by up to 3 radians, which makes the grain
                       // uneven. Its lengths are in texels, so they do not grow with the scale.
                       const float grain = 0.06f * std::sin(along * 0.09f + std::sin(along * 0.023f) * 3.0f);
                       const Color base = lerp(kWoodLight, kWood, std::clamp(std::fabs(t - 0.5f) * 1.6f, 0.0f, 1.0f));
                       return Color(base.r + grain, base.g + grain * 0.7f, base.b + grain * 0.4f, 1.0f);
                   });
        // A dark outline lying 0.4 to 1.6 texels inside the edge.
        c.shapeIn(m.area(a, b), [&](vec2 p) { return std::fabs(m.rect(p, a, b) + 1.0f) - 0.6f; }, kWoodDark.withAlpha(0.8f));
    }
}

// A goal seen from above: the net's floor in shade with a diamond mesh, a white frame round the
// net and the two posts at the mouth.
void goal(Canvas& c, const Mapping& m, int side) {
    const float lineX = side < 0 ? left : right;
    const float backX = lineX + side * (goalDepth + wallGap);
    const vec2 a{std::min(lineX, backX), mouthLow}, b{std::max(lineX, backX), mouthHigh};
    const Area area = m.area(a, b);
    // Darker towards the back, where the net's roof shades the floor.
    c.shadedIn(area, [&](vec2 p) { return m.rect(p, a, b); },
               [&](vec2 p) {
                   const float depth = std::clamp(std::fabs(p.x - m.px({lineX, 0}).x) / m.len(goalDepth + wallGap), 0.0f, 1.0f);
                   return lerp(lerp(kGrassDark, kNetShade, 0.45f), kNetShade, depth);
               });
    // Below about 19.6 pixels per unit the lower limit takes over and holds the threads at 1.1
    // texels wide, so the mesh does not fade out at small scales.
    const float cell = m.len(0.42f), half = std::max(0.55f, m.len(0.028f));
    c.shapeIn(area,
              [&](vec2 p) {
                  // Turning the axes by 45 degrees makes a square grid into diamonds, and `d` is
                  // the distance to the nearest thread: with a cell of 16.8 texels, u = 20 lies
                  // 3.2 from the thread at 16.8.
                  const float u = (p.x + p.y) * 0.70710678f, v = (p.x - p.y) * 0.70710678f;
                  const float d = std::min(std::fabs(u - cell * std::round(u / cell)), std::fabs(v - cell * std::round(v / cell)));
                  return intersect(d - half, m.rect(p, a, b));
              },
              Color(1, 1, 1, 0.55f));
    // Frame: along the back and both sides of the net.
    const float f = 0.09f;
    auto bar = [&](vec2 p0, vec2 p1) {
        const vec2 lo = glm::min(p0, p1) - vec2(f), hi = glm::max(p0, p1) + vec2(f);
        // The dark shape, grown by 1.2 texels, goes first and shows as a rim round the white bar.
        c.shapeIn(m.area(lo, hi, 0.05f), [&](vec2 p) { return m.rect(p, lo, hi) - 1.2f; }, kFrameEdge);
        c.shapeIn(m.area(lo, hi), [&](vec2 p) { return m.rect(p, lo, hi); }, kFrame);
    };
    // Moved in by half the bar's thickness, so the outer edge falls on backX.
    const float back = backX - side * f;
    bar({lineX, mouthLow}, {back, mouthLow});
    bar({lineX, mouthHigh}, {back, mouthHigh});
    bar({back, mouthLow}, {back, mouthHigh});
    for (float y : {mouthLow, mouthHigh}) {
        const vec2 q = m.px({lineX, y});
        const float r = m.len(postRadius);
        // The shadow falls down and to the right, matching the highlight set up and to the left of
        // the post's centre.
        const vec2 s = q + vec2(m.len(0.07f), m.len(0.09f));
        c.shapeIn(around(s, r + 4), [&](vec2 p) { return circle(p, s, r); }, Color(0, 0, 0, 0.35f), 3.0f);
        c.shapeIn(around(q, r + 2), [&](vec2 p) { return circle(p, q, r); }, kFrameEdge);
        c.shadedIn(around(q, r + 2), [&](vec2 p) { return circle(p, q, r - 1.3f); },
                   [&](vec2 p) { return lerp(Color::white(), Color::rgb8(200, 206, 214), std::clamp(glm::length(p - q + vec2(r * 0.35f)) / (1.6f * r), 0.0f, 1.0f)); });
    }
}

}  // namespace

void paintTable(Texture& t, float pixelsPerUnit, const TableArt& art) {
    // A window-sized picture painted when a match starts: bands of rows on several threads.
    const int w = t.width(), h = t.height();
    std::vector<uint32_t>& pixels = t.editPixels();
    const Mapping m{art.centre, {w * 0.5f, h * 0.5f}, pixelsPerUnit};
    auto band = [&](int y0, int y1) {
        Canvas c(pixels, w, h, y0, y1);
        // Alpha is forced to 1 so that whatever is blended on top stays opaque.
        c.fill(art.background.withAlpha(1.0f));
        grass(c, m, art);
        markings(c, m);
        walls(c, m, art);
        for (int side : {-1, 1}) goal(c, m, side);
    };
    // Roughly one band per 64 rows, up to 8 and no more than the cores: 1080 rows allow 8, 200
    // allow 3, and 50 still get 1. The inner clamp keeps the upper limit from dropping below the
    // lower.
    const int bands = std::clamp(coreCount(), 1, std::clamp(h / 64, 1, 8));
    // Multiplying before dividing makes the bands adjoin with no row lost: 200 rows in 3 bands
    // split at 66 and 133. The lambdas hold locals by reference, so the bands have to be finished
    // before this function returns.
    parallelFor(bands, [&](size_t i) { band(h * static_cast<int>(i) / bands, h * static_cast<int>(i + 1) / bands); },
                {.threads = bands});
}

}  // namespace fb
