/*
 * Paints the square team flags and hands them out as shared textures. A request passes the id
 * check and reaches a cache slot holding a deferred texture; when that is painted, the canvas is
 * filled white and a switch on the id lays simple shapes over it, back to front. The shape helpers
 * take fractions of the flag side and turn them into pixels, y running downwards, for the
 * signed-distance painter. A mutex guards the cache, while the neutral flag is one function-local
 * static.
 */
#include "scenes/art/Flags.h"

#include <array>
#include <mutex>
#include <string>

#include "pieces/TeamsManager.h"
#include "scenes/art/Paint.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

namespace pal {
constexpr Color red = Color::rgb8(206, 28, 36);
constexpr Color white = Color::rgb8(246, 246, 242);
constexpr Color cream = Color::rgb8(240, 228, 190);
constexpr Color navy = Color::rgb8(18, 34, 102);
constexpr Color blue = Color::rgb8(24, 90, 190);
constexpr Color sky = Color::rgb8(112, 184, 234);
constexpr Color green = Color::rgb8(16, 140, 64);
constexpr Color darkGreen = Color::rgb8(10, 84, 40);
constexpr Color gold = Color::rgb8(250, 196, 28);
constexpr Color yellow = Color::rgb8(255, 226, 40);
constexpr Color orange = Color::rgb8(246, 128, 20);
constexpr Color black = Color::rgb8(22, 22, 24);
constexpr Color purple = Color::rgb8(106, 46, 158);
constexpr Color lilac = Color::rgb8(170, 130, 220);
constexpr Color maroon = Color::rgb8(128, 18, 40);
constexpr Color teal = Color::rgb8(0, 140, 140);
constexpr Color pink = Color::rgb8(242, 116, 166);
constexpr Color brown = Color::rgb8(116, 70, 32);
constexpr Color grey = Color::rgb8(140, 144, 150);
}  // namespace pal

// Changing the table size alone stops the build here. The switch in drawFlag is not checked this
// way: an id without a case would compile and show as plain white.
static_assert(teamFlagCount == TeamsManager::tableSize, "a flag for every team of the table");

constexpr float S = static_cast<float>(flagSize);
constexpr vec2 C{S * 0.5f, S * 0.5f};

// Building blocks; positions are fractions of the flag side.
void rectF(Canvas& c, float x0, float y0, float x1, float y1, const Color& col) {
    c.shape([=](vec2 p) { return rect(p, vec2(x0, y0) * S, vec2(x1, y1) * S); }, col);
}
void verticalStripes(Canvas& c, std::initializer_list<Color> cols) {
    const float n = static_cast<float>(cols.size());
    int i = 0;
    for (const Color& col : cols) {
        rectF(c, i / n, 0, (i + 1) / n, 1, col);
        ++i;
    }
}
void horizontalStripes(Canvas& c, std::initializer_list<Color> cols) {
    const float n = static_cast<float>(cols.size());
    int i = 0;
    for (const Color& col : cols) {
        rectF(c, 0, i / n, 1, (i + 1) / n, col);
        ++i;
    }
}
void alternating(Canvas& c, int count, const Color& a, const Color& b, bool vertical) {
    for (int i = 0; i < count; ++i) {
        const float t0 = static_cast<float>(i) / count, t1 = static_cast<float>(i + 1) / count;
        const Color& col = i % 2 == 0 ? a : b;
        if (vertical) rectF(c, t0, 0, t1, 1, col);
        else rectF(c, 0, t0, 1, t1, col);
    }
}
// A cross through (cx, cy) reaching every edge; cx < 0.5 gives the Nordic look.
void cross(Canvas& c, float cx, float cy, float halfWidth, const Color& col) {
    rectF(c, cx - halfWidth, 0, cx + halfWidth, 1, col);
    rectF(c, 0, cy - halfWidth, 1, cy + halfWidth, col);
}
void saltire(Canvas& c, float halfWidth, const Color& col) {
    const float hw = halfWidth * S;
    c.shape([=](vec2 p) { return unite(band(p, {0, 0}, {S, S}, hw), band(p, {S, 0}, {0, S}, hw)); }, col);
}
void disc(Canvas& c, float r, const Color& col) { c.shape([=](vec2 p) { return circle(p, C, r * S); }, col); }
// The centre sits 2.56 pixels below the middle, as a five-pointed star standing tip up reaches
// further above its centre than below.
void star(Canvas& c, float outer, const Color& col) {
    const std::vector<vec2> pts = starPoints(C + vec2(0, S * 0.02f), outer * S, outer * S * 0.4f);
    c.shape([&](vec2 p) { return polygon(p, pts); }, col);
}
void triangle(Canvas& c, vec2 a, vec2 b, vec2 d, const Color& col) {
    // The lambda may hold `pts` by reference because shape() has finished calling it before this
    // function returns.
    const std::vector<vec2> pts = {a * S, b * S, d * S};
    c.shape([&](vec2 p) { return polygon(p, pts); }, col);
}
// A triangle from the hoist reaching `depth` of the way across.
void chevron(Canvas& c, float depth, const Color& col) { triangle(c, {0, 0}, {depth, 0.5f}, {0, 1}, col); }
void quartered(Canvas& c, const Color& a, const Color& b) {
    c.fill(a);
    rectF(c, 0.5f, 0, 1, 0.5f, b);
    rectF(c, 0, 0.5f, 0.5f, 1, b);
}

// Expects a canvas that is already filled, since an id without a case leaves it untouched. Within
// a case the order matters: later shapes cover earlier ones.
void drawFlag(Canvas& c, int id) {
    using namespace pal;
    switch (id) {
        case 0: verticalStripes(c, {red, white, red}); break;
        case 1: c.fill(blue); cross(c, 0.4f, 0.5f, 0.085f, white); break;
        case 2: c.fill(green); disc(c, 0.27f, gold); break;
        case 3: horizontalStripes(c, {black, yellow, black}); break;
        case 4: c.fill(navy); saltire(c, 0.09f, white); break;
        case 5: c.fill(purple); triangle(c, {0, 0}, {1, 0}, {0, 1}, orange); break;
        case 6: c.fill(red); star(c, 0.34f, white); break;
        case 7:
            c.fill(white);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    if ((x + y) % 2 == 0) rectF(c, x / 4.0f, y / 4.0f, (x + 1) / 4.0f, (y + 1) / 4.0f, red);
            break;
        case 8: alternating(c, 7, green, white, false); break;
        case 9: quartered(c, blue, yellow); break;
        case 10: horizontalStripes(c, {white, green}); chevron(c, 0.5f, black); break;
        case 11: horizontalStripes(c, {sky, white}); break;
        case 12: verticalStripes(c, {maroon, gold}); break;
        case 13:
            c.fill(green);
            // The wide white cross goes first; the red one, 0.055 narrower on either side, leaves
            // a white border of about 7 pixels.
            cross(c, 0.4f, 0.5f, 0.12f, white);
            cross(c, 0.4f, 0.5f, 0.065f, red);
            break;
        case 14:
            c.fill(darkGreen);
            c.shape([](vec2 p) { return unite(box(p, C, vec2(0.34f, 0.1f) * S), box(p, C, vec2(0.1f, 0.34f) * S)); },
                    white);
            break;
        case 15:
            c.fill(purple);
            // The ring spans 0.23 to 0.37 of the side and the disc ends at 0.1, which leaves about
            // 17 pixels of purple between them.
            c.shape([](vec2 p) { return ring(p, C, 0.3f * S, 0.07f * S); }, gold);
            disc(c, 0.1f, gold);
            break;
        case 16: alternating(c, 5, black, white, true); break;
        case 17:
            c.fill(blue);
            c.shape([](vec2 p) { return band(p, {0, S}, {S, 0}, 0.13f * S); }, yellow);
            break;
        case 18: {
            c.fill(teal);
            // A diamond with its corners 0.44 of the side from the middle, so they stay within the
            // inscribed circle of radius 0.5.
            const std::vector<vec2> pts = {{C.x, 0.06f * S}, {0.94f * S, C.y}, {C.x, 0.94f * S}, {0.06f * S, C.y}};
            c.shape([&](vec2 p) { return polygon(p, pts); }, white);
            break;
        }
        case 19: c.fill(navy); rectF(c, 0.2f, 0.2f, 0.8f, 0.8f, orange); break;
        case 20: horizontalStripes(c, {black, red}); star(c, 0.3f, yellow); break;
        case 21: verticalStripes(c, {teal, white, pink}); break;
        case 22: horizontalStripes(c, {brown, cream, teal}); break;
        case 23: c.fill(navy); disc(c, 0.3f, cream); break;
        case 24: c.fill(yellow); saltire(c, 0.1f, red); break;
        case 25: c.fill(blue); star(c, 0.36f, yellow); break;
        case 26: c.fill(black); triangle(c, {0, 0}, {1, 0}, {1, 1}, white); break;
        case 27: alternating(c, 5, orange, black, false); break;
        case 28: quartered(c, red, black); break;
        case 29:
            c.fill(purple);
            c.shape([](vec2 p) { return unite(box(p, C, vec2(0.36f, 0.12f) * S), box(p, C, vec2(0.12f, 0.36f) * S)); },
                    gold);
            break;
        case 30:
            c.fill(white);
            // Black first, then the narrower red on the same diagonal, leaving about 7.7 pixels of
            // black along either edge.
            c.shape([](vec2 p) { return band(p, {0, 0}, {S, S}, 0.17f * S); }, black);
            c.shape([](vec2 p) { return band(p, {0, 0}, {S, S}, 0.11f * S); }, red);
            break;
        case 31: horizontalStripes(c, {blue, black}); chevron(c, 0.55f, yellow); break;
        case 32: alternating(c, 9, purple, lilac, true); break;
        default: break;
    }
}

TexturePtr drawTeamFlag(int id) {
    TexturePtr t = Texture::create(flagSize, flagSize, "flag-" + std::to_string(id));
    Canvas c(*t);
    // An opaque base: a pixel shared by two stripes is covered in part by both, and the rest of it
    // shows this white.
    c.fill(pal::white);
    drawFlag(c, id);
    return t;
}

// The cast turns negative ids into huge values, so one comparison rejects both ends: -1 becomes
// 4294967295, which is not below 33.
bool hasFlag(int id) { return static_cast<unsigned>(id) < static_cast<unsigned>(teamFlagCount); }
}  // namespace

TexturePtr teamFlag(int teamId) {
    if (!hasFlag(teamId)) return nullptr;
    static std::mutex mutex;
    static std::array<TexturePtr, teamFlagCount> cache;
    // The lock spans the check and the filling of the slot, so two threads asking for one flag get
    // the same texture. The returned copy is made before the lock is released.
    std::lock_guard lock(mutex);
    TexturePtr& slot = cache[static_cast<size_t>(teamId)];
    // `teamId` is captured by value because the painting can run after this call has returned.
    if (!slot) slot = Texture::deferred([teamId] { return drawTeamFlag(teamId); });
    return slot;
}

TexturePtr neutralFlag() {
    // A function-local static is initialised once even when several threads arrive together, so
    // this needs no mutex of its own.
    static const TexturePtr flag = Texture::deferred([] {
        TexturePtr t = Texture::create(flagSize, flagSize, "flag-neutral");
        Canvas c(*t);
        c.fill(pal::grey);
        // Faint diagonal hatching so it reads as a flag, not a missing texture.
        const Color hatch = lerp(pal::grey, pal::white, 0.18f);
        // Lines run at 45 degrees from (k, 0) to (k + 128, 128); starting at -128 reaches the
        // bottom left corner. A step of 16 sets them about 11.3 pixels apart, so the 5 pixel bands
        // leave some 6 pixels of grey between.
        for (int k = -flagSize; k < flagSize * 2; k += 16)
            c.shape([k](vec2 p) { return band(p, {static_cast<float>(k), 0}, {static_cast<float>(k) + S, S}, 2.5f); },
                    hatch);
        return t;
    });
    return flag;
}

TexturePtr flagOrNeutral(int teamId) { return hasFlag(teamId) ? teamFlag(teamId) : neutralFlag(); }

std::string teamName(int teamId) { return TeamsManager::teamName(teamId); }

}  // namespace fb
