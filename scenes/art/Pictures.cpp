/*
 * Paints the game's fixed pictures pixel by pixel and shares one texture of each. The plain ones
 * go through once(), which fills a static slot with a deferred texture. The badges and the banner
 * sit in a Made record that pairs the texture with the layout of its words, and that layout is
 * known only after painting. The word getters therefore force the paint first and then copy the
 * words under madeMutex.
 */
#include "scenes/art/Pictures.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scenes/art/Paint.h"
#include "platform/render/TextRaster.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

// Caches a picture: painted the first time it is drawn, shared afterwards.
TexturePtr once(TexturePtr& slot, const std::function<TexturePtr()>& draw) {
    // Shared by the slots of all callers. It covers the check and the fill together, so two
    // threads asking at once get the same texture.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!slot) slot = Texture::deferred(draw);
    return slot;
}

// Centred lines of the game's bold type in `fill`, with a round outline in `ink` and a drop shadow
// below right, as the menus' titles wear them; the block of lines is centred on `centre` and
// made as large as fits in `box`. Returns where the letters went.
PictureWords outlinedText(Canvas& c, vec2 centre, vec2 box, const std::string& text, const Color& fill,
                          const Color& ink) {
    PictureWords words;
    words.fill = fill;
    std::vector<std::string> lines;
    // The last piece is added before the loop ends, so text without a newline gives one line and
    // lines.size() - 1 below cannot wrap round.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto outlineOf = [](int points) { return std::max(2, points / 14); };
    // Capitals fill about 0.73 of a point size; lines step by 1.22 of it, which leaves clear
    // space between two lines once their outlines are added.
    auto fits = [&](int points) {
        const int o = outlineOf(points);
        for (const std::string& l : lines)
            if (static_cast<float>(measureTextLine(l, points, true).x + 2 * o) > box.x) return false;
        const float capitals = 0.73f * static_cast<float>(points);
        const float block = capitals + 1.22f * static_cast<float>(points) * static_cast<float>(lines.size() - 1);
        return block + 2.0f * static_cast<float>(o) <= box.y;
    };
    // Starts at the box height and shrinks by a sixteenth until the text fits, stopping at 6 even
    // if it does not. Two lines in a box 123 high go 123, 115, 107 and so on to 60, which needs
    // 43.8 + 73.2 + 8 = 125, then 56, which needs about 117; the width may shrink them further.
    int points = static_cast<int>(box.y);
    while (points > 6 && !fits(points)) points = points * 15 / 16;
    words.points = points;
    const int o = outlineOf(points);
    const float step = 1.22f * static_cast<float>(points);

    // Both masks of one line. The outline mask reaches o pixels further out than the letters,
    // which is why it is laid at `at` minus o.
    struct Line {
        TextCoverage fill, outline;
        glm::ivec2 at{0, 0};  // top-left of the plain letters' box
    };
    std::vector<Line> laid;
    int inkTop = 0, inkBottom = 0;  // rows of the capitals inside a line's box
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l{rasterizeText(lines[i], points, true), rasterizeText(lines[i], points, true, o)};
        if (i == 0) {
            // The first line's inked rows decide where the capitals sit in every line's box.
            inkTop = l.fill.size.y, inkBottom = 0;
            // Pixels at most half covered are ignored, so faint edge rows do not shift the block.
            for (int y = 0; y < l.fill.size.y; ++y)
                for (int x = 0; x < l.fill.size.x; ++x)
                    if (l.fill.at(x, y) > 128) inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y + 1);
        }
        laid.push_back(std::move(l));
    }
    // Centres the inked capitals, not the font's box. For one line inked in rows 10 to 50 and
    // centre.y 93, the block is 40 high and top is 93 - 20 - 10 = 63, so the ink runs from 73 to
    // 113.
    const float blockHeight = static_cast<float>(inkBottom - inkTop) + step * static_cast<float>(lines.size() - 1);
    const float top = centre.y - blockHeight * 0.5f - static_cast<float>(inkTop);
    for (size_t i = 0; i < laid.size(); ++i) {
        laid[i].at = glm::ivec2(static_cast<int>(std::lround(centre.x - laid[i].fill.size.x * 0.5f)),
                                static_cast<int>(std::lround(top + step * static_cast<float>(i))));
        words.lines.push_back({lines[i], laid[i].at});
    }
    const glm::ivec2 shadow(std::max(2, o), std::max(3, o * 3 / 2));
    auto lay = [&](const TextCoverage& m, glm::ivec2 at, const Color& col) {
        for (int y = 0; y < m.size.y; ++y)
            for (int x = 0; x < m.size.x; ++x)
                if (const uint8_t a = m.at(x, y)) c.blend(at.x + x, at.y + y, col, static_cast<float>(a) / 255.0f);
    };
    // Three passes over the lines, not one pass per line, so the shadow or outline of one line
    // cannot cover the letters of another.
    for (const Line& l : laid) lay(l.outline, l.at - glm::ivec2(o) + shadow, Color(0, 0, 0, 0.45f));
    for (const Line& l : laid) lay(l.outline, l.at - glm::ivec2(o), ink);
    for (const Line& l : laid) lay(l.fill, l.at, fill);
    return words;
}

void drawStar(Canvas& c, vec2 at, float r, const Color& fill, const Color& rim) {
    const std::vector<vec2> pts = starPoints(at, r, r * 0.45f);
    // Taking 3 off the distance grows the star by 3 pixels for the rim, and the painted area has
    // to grow with it.
    c.shapeIn(around(at, r + 3.0f), [&](vec2 p) { return polygon(p, pts) - 3.0f; }, rim);
    c.shapeIn(around(at, r), [&](vec2 p) { return polygon(p, pts); }, fill);
}

struct BadgeStyle {
    const char* text;
    Color top, bottom, rim, ink;
    // Read as zero or not zero: any other value paints one star at each end and narrows the room
    // for the text.
    int stars;  // gold stars along the top edge for wins
    Color starColour;
};

// Indexed by picture number, so the rows must stay in the order of MatchResultPicture.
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

// A result badge, 768 x 192 (it is shown four times as wide as tall, at most 600 pixels wide at
// 1920 x 1080), and its words.
PictureWords drawBadge(int index, Texture& t) {
    const BadgeStyle& st = kBadges[static_cast<size_t>(index)];
    Canvas c(t);
    // Transparent, but in the badge's own colour, so filtering at the edge does not pull in a
    // foreign tint.
    c.fill(st.bottom.withAlpha(0.0f));
    const vec2 centre(384, 93);
    const vec2 half(375, 78);
    c.shape([&](vec2 p) { return roundBox(p, centre + vec2(0, 8), half, 42); }, Color(0, 0, 0, 0.35f), 6.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre, half, 42); }, st.rim);
    c.shaded([&](vec2 p) { return roundBox(p, centre, half - vec2(8), 34); },
             [&](vec2 p) {
                 // Runs from 0 at the top edge, y = 15, to 1 at the bottom edge, y = 171.
                 const float v = std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f);
                 return lerp(st.top, st.bottom, v);
             });
    // A soft highlight across the upper half gives the badge some shine.
    c.shape([&](vec2 p) { return intersect(roundBox(p, centre, half - vec2(14), 28), p.y - centre.y + 9); },
            Color(1, 1, 1, 0.16f), 3.0f);
    // Wins carry gold stars at both ends.
    const float textWidth = st.stars ? 525.0f : 660.0f;
    // With its rim a star reaches 42 pixels from its centre, to x = 117 and from x = 651, which
    // clears the 525 wide text box at 121.5 to 646.5.
    if (st.stars)
        for (float x : {75.0f, 693.0f}) drawStar(c, {x, centre.y}, 39, st.starColour, st.ink);
    return outlinedText(c, centre, {textWidth, 2 * half.y - 33}, st.text, Color::white(), st.ink);
}

PictureWords drawGoalBanner(Texture& t) {
    Canvas c(t);
    const Color deep = Color::rgb8(170, 20, 24), bright = Color::rgb8(238, 62, 40);
    c.fill(deep.withAlpha(0.0f));
    // Ribbon with swallow-tail ends.
    const std::vector<vec2> ribbon = {{8, 32}, {1016, 32}, {952, 128}, {1016, 224}, {8, 224}, {72, 128}};
    c.shape([&](vec2 p) { return polygon(p, ribbon); }, Color::white());
    // Adding 14 to the distance pulls the edge inwards, which leaves a white border of that width.
    c.shaded([&](vec2 p) { return polygon(p, ribbon) + 14.0f; },
             [&](vec2 p) { return lerp(bright, deep, std::clamp((p.y - 32) / 192.0f, 0.0f, 1.0f)); });
    c.shape([](vec2 p) { return rect(p, {100, 60}, {924, 68}); }, Color(1, 0.85f, 0.3f, 0.9f));
    c.shape([](vec2 p) { return rect(p, {100, 188}, {924, 196}); }, Color(1, 0.85f, 0.3f, 0.9f));
    const Color gold = Color::rgb8(255, 214, 60), ink = Color::rgb8(70, 6, 8);
    drawStar(c, {152, 128}, 40, gold, ink);
    drawStar(c, {872, 128}, 40, gold, ink);
    // The box spans x 216 to 816 and y 72 to 184, between the stars and between the two gold
    // lines.
    return outlinedText(c, {516, 128}, {600, 112}, "GOAL!", Color::white(), ink);
}

TexturePtr drawPitch() {
    TexturePtr t = Texture::create(512, 256, "pitch-grass");
    Canvas c(*t);
    const Color light = Color::rgb8(74, 164, 64), dark = Color::rgb8(58, 142, 52);
    // A fixed start gives the same grain on each paint. It must not be zero, because the shifts
    // and xors below would then stay at zero.
    uint32_t seed = 0x2545F491u;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // A little fixed grain keeps large stripes from looking flat.
            const float grain = static_cast<float>(seed & 0xFF) / 255.0f * 0.05f - 0.025f;
            // Integer division makes the ten stripes: x = 51 gives 510 / 512 = 0, light, and x =
            // 52 gives 520 / 512 = 1, dark.
            const Color base = (x * 10 / c.width()) % 2 == 0 ? light : dark;
            // Opaque at full coverage, so this overwrites the pixel and no fill is needed
            // beforehand.
            c.blend(x, y, {base.r + grain, base.g + grain, base.b + grain, 1.0f});
        }
    return t;
}

TexturePtr drawTick() {
    TexturePtr t = Texture::create(64, 64, "tick");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    // Two capsules sharing the corner at 26, 47. Painting them at half widths 9 and then 5.5
    // leaves a white rim of 3.5 pixels.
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
        // Keeps the upper half of the ring; its ends at x = 32 - 12 and 32 + 12 are where the legs
        // start.
        const float arc = intersect(ring(p, {32, 24}, 12, hw), p.y - 24);
        const float legs = unite(segment(p, {20, 24}, {20, 36}, hw), segment(p, {44, 24}, {44, 36}, hw));
        return unite(arc, legs);
    };
    c.shape([&](vec2 p) { return shackle(p, 5.5f); }, steelDark);
    c.shape([&](vec2 p) { return shackle(p, 3.5f); }, steel);
    // Painted after the shackle so that it hides the lower ends of the legs.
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
    // The shaft ends at x = 190, just past the notch at 188 in the back of the head, so no gap
    // shows.
    auto arrow = [&](vec2 p) { return unite(box(p, {99, 32}, {91, 9}), polygon(p, head)); };
    // Alpha rises from 0.3 at the left edge to 1 at x = 112 and stays there.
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
                 // Falls from 1 at radius 55 to 0 at 63, then is smoothed: radius 59 gives 0.5,
                 // and 0.25 * 2 = 0.5 alpha.
                 const float edge = std::clamp((63.0f - glm::length(p - vec2(64, 64))) / 8.0f, 0.0f, 1.0f);
                 return Color(1, 1, 1, edge * edge * (3 - 2 * edge));
             });
    return t;
}

}  // namespace

namespace {
// The words stay empty until the picture has been painted.
struct Made {
    TexturePtr picture;
    PictureWords words;
};
// Guards the records of the badges and the banner. It must not be held while a picture is painted,
// because the paint functions lock it to store the words and a std::mutex cannot be locked twice
// by one thread.
std::mutex madeMutex;
// Painted when first drawn (or when its words are asked for); the words come with the paint.
const Made& badge(int index) {
    // Static, so the reference that the paint function keeps to its record stays valid.
    static std::array<Made, resultPictureCount> made;
    // The cast turns negative indices into huge ones, so one comparison sends both -1 and 5 to 4,
    // the draw.
    const int i = static_cast<unsigned>(index) < static_cast<unsigned>(resultPictureCount) ? index : 4;
    std::lock_guard lock(madeMutex);
    Made& m = made[static_cast<size_t>(i)];
    if (!m.picture)
        m.picture = Texture::deferred([i, &m] {
            TexturePtr t = Texture::create(768, 192, std::string("result-") + std::to_string(i));
            // Laid out in a local without the lock; just the store below needs it.
            const PictureWords words = drawBadge(i, *t);
            std::lock_guard relock(madeMutex);  // a picture given back is painted again on a worker
            m.words = words;
            return t;
        });
    return m;
}
const Made& banner() {
    static Made made;
    std::lock_guard lock(madeMutex);
    if (!made.picture)
        made.picture = Texture::deferred([] {
            TexturePtr t = Texture::create(1024, 256, "goal-banner");
            const PictureWords words = drawGoalBanner(*t);
            std::lock_guard relock(madeMutex);
            made.words = words;
            return t;
        });
    return made;
}
}  // namespace

TexturePtr resultPicture(int index) { return badge(index).picture; }
PictureWords resultPictureWords(int index) {
    const Made& m = badge(index);
    m.picture->width();  // paints it, and so lays out its words
    // Locked after width(), as painting takes the same mutex, and held while the returned copy is
    // made.
    std::lock_guard lock(madeMutex);
    return m.words;
}
TexturePtr goalBanner() { return banner().picture; }
PictureWords goalBannerWords() {
    const Made& m = banner();
    // Forces the paint before the lock, in the same order as resultPictureWords().
    m.picture->width();
    std::lock_guard lock(madeMutex);
    return m.words;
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
