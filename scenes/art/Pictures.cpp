#include "scenes/art/Pictures.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scenes/art/Paint.h"
#include "scenes/art/PixelFont.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

// Caches a picture: drawn once on first use, shared afterwards.
TexturePtr once(TexturePtr& slot, const std::function<TexturePtr()>& draw) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!slot) slot = draw();
    return slot;
}

// Centred lines of bold text with a round dark outline and a drop shadow, centred on (cx, cy).
void outlinedText(Texture& t, int cx, int cy, const std::string& text, int scale, const Color& fill,
                  const Color& outline) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const int lineStep = (PixelFont::kGlyphHeight + PixelFont::kLineGap) * scale;
    const int top = cy - PixelFont::measure(text, scale).y / 2;
    const int bold = scale / 3;
    const int o = std::max(2, scale / 3);
    auto each = [&](int dx, int dy, const Color& c) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const int w = PixelFont::measure(lines[i], scale).x + bold;
            PixelFont::drawText(t, cx - w / 2 + dx, top + static_cast<int>(i) * lineStep + dy, lines[i], scale, c, bold);
        }
    };
    each(o, o * 2, outline.withAlpha(0.4f));
    for (int dy = -o; dy <= o; ++dy)
        for (int dx = -o; dx <= o; ++dx)
            if ((dx || dy) && dx * dx + dy * dy <= o * o + o) each(dx, dy, outline);
    each(0, 0, fill);
}

// Largest scale at which `text` fits in w x h pixels.
int fitScale(const std::string& text, int w, int h) {
    int s = 1;
    while (true) {
        const glm::ivec2 next = PixelFont::measure(text, s + 1);
        if (next.x > w || next.y > h) return s;
        ++s;
    }
}

void drawStar(Canvas& c, vec2 at, float r, const Color& fill, const Color& rim) {
    const std::vector<vec2> pts = starPoints(at, r, r * 0.45f);
    c.shapeIn(around(at, r + 3.0f), [&](vec2 p) { return polygon(p, pts) - 3.0f; }, rim);
    c.shapeIn(around(at, r), [&](vec2 p) { return polygon(p, pts); }, fill);
}

struct BadgeStyle {
    const char* text;
    Color top, bottom, rim, ink;
    int stars;  // gold stars along the top edge for wins
    Color starColour;
};

const std::array<BadgeStyle, resultPictureCount> kBadges = {{
    {"YOU WIN", Color::rgb8(255, 214, 72), Color::rgb8(214, 140, 16), Color::rgb8(255, 246, 200),
     Color::rgb8(92, 52, 0), 3, Color::rgb8(255, 236, 120)},
    {"YOU LOSE", Color::rgb8(214, 56, 52), Color::rgb8(122, 16, 22), Color::rgb8(250, 190, 180),
     Color::rgb8(60, 6, 10), 0, Color::white()},
    {"PLAYER 1\nWINS", Color::rgb8(80, 200, 96), Color::rgb8(20, 118, 52), Color::rgb8(255, 222, 96),
     Color::rgb8(8, 56, 22), 3, Color::rgb8(255, 214, 60)},
    {"PLAYER 2\nWINS", Color::rgb8(56, 190, 170), Color::rgb8(12, 106, 104), Color::rgb8(255, 222, 96),
     Color::rgb8(4, 50, 52), 3, Color::rgb8(255, 214, 60)},
    {"DRAW", Color::rgb8(120, 156, 206), Color::rgb8(62, 84, 128), Color::rgb8(226, 232, 240),
     Color::rgb8(20, 30, 56), 0, Color::white()},
}};

TexturePtr drawBadge(int index) {
    const BadgeStyle& st = kBadges[static_cast<size_t>(index)];
    TexturePtr t = Texture::create(512, 256, std::string("result-") + std::to_string(index));
    Canvas c(*t);
    c.fill(st.bottom.withAlpha(0.0f));
    const vec2 centre(256, 136);
    const vec2 half(236, 96);
    c.shape([&](vec2 p) { return roundBox(p, centre + vec2(0, 8), half, 40); }, Color(0, 0, 0, 0.35f), 6.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre, half, 40); }, st.rim);
    c.shaded([&](vec2 p) { return roundBox(p, centre, half - vec2(8), 32); },
             [&](vec2 p) {
                 const float v = std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f);
                 return lerp(st.top, st.bottom, v);
             });
    // A soft highlight across the upper half gives the badge some shine.
    c.shape([&](vec2 p) { return intersect(roundBox(p, centre, half - vec2(14), 26), p.y - centre.y + 10); },
            Color(1, 1, 1, 0.16f), 3.0f);
    for (int i = 0; i < st.stars; ++i) {
        const float x = 256.0f + static_cast<float>(i - 1) * 70.0f;
        const float r = i == 1 ? 34.0f : 26.0f;
        drawStar(c, {x, i == 1 ? 40.0f : 48.0f}, r, st.starColour, st.ink);
    }
    const std::string text = st.text;
    const int scale = std::min(fitScale(text, 420, st.stars ? 124 : 130), 11);
    const int cy = st.stars ? 150 : 136;
    outlinedText(*t, 256, cy, text, scale, Color::white(), st.ink);
    return t;
}

TexturePtr drawGoalBanner() {
    TexturePtr t = Texture::create(512, 128, "goal-banner");
    Canvas c(*t);
    const Color deep = Color::rgb8(170, 20, 24), bright = Color::rgb8(238, 62, 40);
    c.fill(deep.withAlpha(0.0f));
    // Ribbon with swallow-tail ends.
    const std::vector<vec2> ribbon = {{4, 16}, {508, 16}, {476, 64}, {508, 112}, {4, 112}, {36, 64}};
    c.shape([&](vec2 p) { return polygon(p, ribbon); }, Color::white());
    c.shaded([&](vec2 p) { return polygon(p, ribbon) + 7.0f; },
             [&](vec2 p) { return lerp(bright, deep, std::clamp((p.y - 16) / 96.0f, 0.0f, 1.0f)); });
    c.shape([](vec2 p) { return rect(p, {50, 30}, {462, 34}); }, Color(1, 0.85f, 0.3f, 0.9f));
    c.shape([](vec2 p) { return rect(p, {50, 94}, {462, 98}); }, Color(1, 0.85f, 0.3f, 0.9f));
    const Color gold = Color::rgb8(255, 214, 60), ink = Color::rgb8(70, 6, 8);
    drawStar(c, {76, 64}, 20, gold, ink);
    drawStar(c, {436, 64}, 20, gold, ink);
    const std::string text = "GOAL!";
    outlinedText(*t, 258, 64, text, fitScale(text, 300, 58), Color::white(), ink);
    return t;
}

TexturePtr drawPitch() {
    TexturePtr t = Texture::create(512, 256, "pitch-grass");
    Canvas c(*t);
    const Color light = Color::rgb8(74, 164, 64), dark = Color::rgb8(58, 142, 52);
    uint32_t seed = 0x2545F491u;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // A little fixed grain keeps large stripes from looking flat.
            const float grain = static_cast<float>(seed & 0xFF) / 255.0f * 0.05f - 0.025f;
            const Color base = (x * 10 / c.width()) % 2 == 0 ? light : dark;
            c.blend(x, y, {base.r + grain, base.g + grain, base.b + grain, 1.0f});
        }
    return t;
}

TexturePtr drawTick() {
    TexturePtr t = Texture::create(64, 64, "tick");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    auto tick = [](vec2 p, float hw) { return unite(segment(p, {14, 34}, {26, 47}, hw), segment(p, {26, 47}, {51, 17}, hw)); };
    c.shape([&](vec2 p) { return tick(p, 9.0f); }, Color::white());
    c.shape([&](vec2 p) { return tick(p, 5.5f); }, Color::rgb8(34, 168, 70));
    return t;
}

TexturePtr drawLock() {
    TexturePtr t = Texture::create(64, 64, "lock");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const Color steel = Color::rgb8(150, 156, 166), steelDark = Color::rgb8(70, 74, 84);
    const Color body = Color::rgb8(240, 184, 40), bodyDark = Color::rgb8(150, 96, 10);
    auto shackle = [](vec2 p, float hw) {
        const float arc = intersect(ring(p, {32, 24}, 12, hw), p.y - 24);
        const float legs = unite(segment(p, {20, 24}, {20, 36}, hw), segment(p, {44, 24}, {44, 36}, hw));
        return unite(arc, legs);
    };
    c.shape([&](vec2 p) { return shackle(p, 5.5f); }, steelDark);
    c.shape([&](vec2 p) { return shackle(p, 3.5f); }, steel);
    c.shape([](vec2 p) { return roundBox(p, {32, 44}, {20, 15}, 5); }, bodyDark);
    c.shaded([](vec2 p) { return roundBox(p, {32, 44}, {17, 12}, 4); },
             [&](vec2 p) { return lerp(body, lerp(body, bodyDark, 0.5f), std::clamp((p.y - 32) / 24, 0.0f, 1.0f)); });
    c.shape([](vec2 p) { return unite(circle(p, {32, 41}, 4.5f), box(p, {32, 48}, {2, 5})); }, Color::rgb8(60, 36, 4));
    return t;
}

TexturePtr drawArrow() {
    TexturePtr t = Texture::create(256, 64, "arrow");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const std::vector<vec2> head = {{176, 4}, {250, 32}, {176, 60}, {188, 32}};
    auto arrow = [&](vec2 p) { return unite(box(p, {99, 32}, {91, 9}), polygon(p, head)); };
    c.shaded(arrow, [](vec2 p) { return Color(1, 1, 1, std::clamp(0.3f + p.x / 160.0f, 0.0f, 1.0f)); }, 3.0f);
    return t;
}

TexturePtr drawRing() {
    TexturePtr t = Texture::create(128, 128, "ring");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    c.shape([](vec2 p) { return ring(p, {64, 64}, 57, 5); }, Color::white(), 1.5f);
    return t;
}

TexturePtr drawCircle() {
    TexturePtr t = Texture::create(128, 128, "circle");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    c.shaded([](vec2 p) { return circle(p, {64, 64}, 63); },
             [](vec2 p) {
                 const float edge = std::clamp((63.0f - glm::length(p - vec2(64, 64))) / 8.0f, 0.0f, 1.0f);
                 return Color(1, 1, 1, edge * edge * (3 - 2 * edge));
             });
    return t;
}

}  // namespace

TexturePtr resultPicture(int index) {
    static std::array<TexturePtr, resultPictureCount> cache;
    const int i = static_cast<unsigned>(index) < static_cast<unsigned>(resultPictureCount) ? index : 4;
    return once(cache[static_cast<size_t>(i)], [i] { return drawBadge(i); });
}

TexturePtr goalBanner() {
    static TexturePtr t;
    return once(t, drawGoalBanner);
}
TexturePtr pitchTexture() {
    static TexturePtr t;
    return once(t, drawPitch);
}
TexturePtr tickMark() {
    static TexturePtr t;
    return once(t, drawTick);
}
TexturePtr lockIcon() {
    static TexturePtr t;
    return once(t, drawLock);
}
TexturePtr arrowTexture() {
    static TexturePtr t;
    return once(t, drawArrow);
}
TexturePtr ringTexture() {
    static TexturePtr t;
    return once(t, drawRing);
}
TexturePtr circleTexture() {
    static TexturePtr t;
    return once(t, drawCircle);
}

}  // namespace fb
