/*
 * Checks painted game artwork by reading back its pixels instead of comparing it with stored
 * images. Each test fetches textures by calling a function, often twice to prove that the same
 * object comes back, then samples points, strips or a whole disc and compares colour and alpha
 * with thresholds. The lettering test goes further: it rasterizes the same words again and holds
 * the picture against that coverage, pixel by pixel. ASSERT guards stand before the pixel reads,
 * because a null texture would otherwise be dereferenced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "scenes/art/Flags.h"
#include "scenes/art/Paint.h"
#include "scenes/art/Pictures.h"
#include "platform/render/TextRaster.h"

namespace fb {
namespace {

// Straight-line distance in RGB. Alpha plays no part, so a caller that cares about opacity has to
// test it separately. With channels from 0 to 1, black to white is about 1.73.
float distance(const Color& a, const Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

template <class F>
void forInscribedCircle(int size, F&& f) {
    // The radius stops 2 pixels short of the edge, which keeps a soft rim out of the checks.
    // Pixels are judged by their centres: for size 64, c is 32 and r is 30, so row 32 visits x
    // from 2 to 61.
    const float c = size * 0.5f, r = c - 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            if (dx * dx + dy * dy <= r * r) f(x, y);
        }
}

// Mean colour of the pixels at least half opaque inside a rectangle.
Color meanOpaqueColour(const Texture& t, int x0, int y0, int x1, int y1) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color p = t.pixel(x, y);
            if (p.a < 0.5f) continue;
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    // With no pixel opaque enough, n is 0 and the clear colour is returned instead of dividing by
    // zero.
    return n ? Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)) : Color::clear();
}

// A picture painted in bands of rows (as threads paint the pitch) is the picture painted whole:
// each band fills, blends and shades only its own rows, at the band edges too.
TEST(PaintTest, BandsOfRowsPaintThePictureAsWhole) {
    // One drawing routine serves the whole picture and every band, so any difference in the result
    // comes from how Canvas limits itself to its rows.
    auto draw = [](paint::Canvas& c) {
        c.fill(Color::rgb8(20, 90, 40));
        c.shape([&](glm::vec2 p) { return paint::circle(p, {31.5f, 30.0f}, 17.3f); }, Color(1, 1, 1, 0.6f));
        // The area given here reaches past both sides of the 64-pixel width, so clipping is
        // exercised as well as shading.
        c.shadedIn({-4, 10, 70, 41}, [&](glm::vec2 p) { return paint::rect(p, {5.0f, 12.2f}, {58.0f, 38.7f}); },
                   [](glm::vec2 p) { return Color(p.x / 64.0f, p.y / 64.0f, 0.5f, 0.8f); });
        // Puts one pixel per row on the diagonal, asking only for rows this canvas owns. The last
        // row is 60, so x stays inside the width of 64.
        for (int y = c.rowBegin(); y < c.rowEnd(); ++y) c.blend(y, y, Color(1, 0, 0), 0.5f);
    };
    const TexturePtr whole = Texture::create(64, 61);
    paint::Canvas all(*whole);
    draw(all);
    // Neighbouring cuts form half-open bands: {0, 1, 30, 61} gives rows 0, 1 to 29 and 30 to 60.
    // One-row bands are included on purpose, as both their edges touch another band.
    for (const std::vector<int>& cuts : {std::vector<int>{0, 61}, {0, 1, 30, 61}, {0, 7, 8, 29, 45, 61}}) {
        // The marker value makes a row that no band painted show up as a mismatch.
        std::vector<uint32_t> pixels(64 * 61, 0xDEADBEEF);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            paint::Canvas band(pixels, 64, 61, cuts[i], cuts[i + 1]);
            draw(band);
        }
        EXPECT_EQ(pixels, whole->pixels()) << cuts.size() - 1 << " bands";
    }
    // A band leaves the rows of others alone.
    std::vector<uint32_t> pixels(64 * 61, 0xDEADBEEF);
    paint::Canvas middle(pixels, 64, 61, 20, 40);
    draw(middle);
    // Rows 19 and 40 are the nearest ones outside the band 20 to 39. Column 31 lies inside the
    // circle there, so both the fill and the circle would show if they spilled over.
    EXPECT_EQ(pixels[19 * 64 + 31], 0xDEADBEEFu);
    EXPECT_EQ(pixels[40 * 64 + 31], 0xDEADBEEFu);
    EXPECT_NE(pixels[20 * 64 + 31], 0xDEADBEEFu);
}

TEST(FlagsTest, EveryTeamHasAnOpaqueCachedFlag) {
    for (int id = 0; id < teamFlagCount; ++id) {
        const TexturePtr f = teamFlag(id);
        ASSERT_TRUE(f) << "team " << id;
        EXPECT_EQ(f->width(), flagSize);
        EXPECT_EQ(f->height(), flagSize);
        EXPECT_EQ(teamFlag(id), f) << "team " << id << " drawn twice";
        EXPECT_EQ(flagOrNeutral(id), f);
        bool opaque = true;
        // Results are gathered into one flag, so a bad team gives one failure and not one per
        // pixel.
        forInscribedCircle(flagSize, [&](int x, int y) { opaque = opaque && f->pixel(x, y).a > 0.99f; });
        EXPECT_TRUE(opaque) << "team " << id << " has see-through pixels on the disc";
    }
}

TEST(FlagsTest, AllFlagsAreClearlyDifferentOnTheDisc) {
    // Share of disc pixels whose colours differ plainly, for every pair of teams.
    for (int a = 0; a < teamFlagCount; ++a)
        for (int b = a + 1; b < teamFlagCount; ++b) {
            const TexturePtr fa = teamFlag(a), fb = teamFlag(b);
            int total = 0, different = 0;
            forInscribedCircle(flagSize, [&](int x, int y) {
                ++total;
                if (distance(fa->pixel(x, y), fb->pixel(x, y)) > 0.3f) ++different;
            });
            // The cast comes before the division, since integer division would give 0 for any
            // share below 1. Of 1000 disc pixels, at least 151 must differ.
            EXPECT_GT(static_cast<float>(different) / total, 0.15f) << "teams " << a << " and " << b << " look alike";
        }
}

TEST(FlagsTest, UnknownTeamsGetTheGreyFlagAndAGuestName) {
    // The ids just below and just above the valid range, and one far beyond it.
    for (int id : {-1, teamFlagCount, 1000}) {
        EXPECT_EQ(teamFlag(id), nullptr) << id;
        EXPECT_EQ(flagOrNeutral(id), neutralFlag()) << id;
        EXPECT_EQ(teamName(id), "Guests") << id;
    }
    const TexturePtr n = neutralFlag();
    ASSERT_TRUE(n);
    bool grey = true;
    std::set<uint32_t> shades;
    forInscribedCircle(flagSize, [&](int x, int y) {
        const Color p = n->pixel(x, y);
        grey = grey && std::fabs(p.r - p.g) < 0.05f && std::fabs(p.g - p.b) < 0.05f && p.a > 0.99f;
        // Raw packed pixels are stored row by row, hence y * flagSize + x. A flat grey would leave
        // a single entry in the set.
        shades.insert(n->pixels()[static_cast<size_t>(y) * flagSize + x]);
    });
    EXPECT_TRUE(grey);
    EXPECT_GT(shades.size(), 1u) << "the neutral flag should carry a faint pattern";
}

TEST(FlagsTest, TeamNamesAreShortAndUnique) {
    std::set<std::string> names;
    for (int id = 0; id < teamFlagCount; ++id) {
        const std::string n = teamName(id);
        EXPECT_FALSE(n.empty()) << id;
        // size() counts bytes, so a letter that takes several bytes in UTF-8 uses up more of the
        // 16.
        EXPECT_LE(n.size(), 16u) << n;
        names.insert(n);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(teamFlagCount));
}

TEST(PicturesTest, ResultBadgesCarryTextInTheResultColour) {
    enum Hue { Warm, Green, Red, Blue };
    // Indexed by result number, so the order matters. Warm is 0, so a picture added without an
    // entry here would be checked as Warm.
    const Hue hues[resultPictureCount] = {Warm, Red, Green, Green, Blue};
    std::set<const Texture*> distinct;
    for (int i = 0; i < resultPictureCount; ++i) {
        const TexturePtr t = resultPicture(i);
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(resultPicture(i), t);
        distinct.insert(t.get());
        EXPECT_EQ(t->pixel(0, 0).a, 0.0f) << "badge " << i << " should have clear corners";
        // A strip of the badge face left of the lettering.
        const Color face = meanOpaqueColour(*t, 22, 60, 30, 130);
        switch (hues[i]) {
            case Warm: EXPECT_TRUE(face.r > face.b + 0.3f && face.g > face.b + 0.2f) << i; break;
            case Green: EXPECT_TRUE(face.g > face.r + 0.15f) << i; break;
            case Red: EXPECT_TRUE(face.r > face.g + 0.3f && face.r > face.b + 0.3f) << i; break;
            case Blue: EXPECT_TRUE(face.b > face.r + 0.1f) << i; break;
        }
        int white = 0;
        for (int y = 30; y < 165; ++y)
            for (int x = 22; x < 746; ++x)
                if (distance(t->pixel(x, y), Color::white()) < 0.05f) ++white;
        // The area searched holds 135 * 724 = 97740 pixels, so lettering must cover a little over
        // 1.5% of it.
        EXPECT_GT(white, 1500) << "badge " << i << " has no lettering";
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(resultPictureCount));
    // Numbers out of range on either side fall back to picture 4.
    EXPECT_EQ(resultPicture(-1), resultPicture(4));
    EXPECT_EQ(resultPicture(9), resultPicture(4));
}

TEST(PicturesTest, ShapesHaveTheirOutlines) {
    const TexturePtr ring = ringTexture(), circle = circleTexture(), arrow = arrowTexture();
    ASSERT_TRUE(ring && circle && arrow && tickMark() && lockIcon() && goalBanner() && pitchTexture());
    EXPECT_EQ(ring->pixel(64, 64).a, 0.0f);
    EXPECT_GT(ring->pixel(64 + 57, 64).a, 0.95f);
    EXPECT_EQ(ring->pixel(64 + 57, 64), Color::white());
    EXPECT_GT(circle->pixel(64, 64).a, 0.99f);
    EXPECT_EQ(circle->pixel(1, 1).a, 0.0f);
    const float edge = circle->pixel(64 + 59, 64).a;
    EXPECT_TRUE(edge > 0.05f && edge < 0.9f) << "circle edge should be soft, alpha " << edge;
    // Arrow: a thin shaft from the left, a tall head at the right, tip on the centre line.
    auto column = [&](int x) {
        int n = 0;
        // The comparison adds 1 for each pixel more than half opaque, giving the arrow's thickness
        // in that column.
        for (int y = 0; y < arrow->height(); ++y) n += arrow->pixel(x, y).a > 0.5f;
        return n;
    };
    EXPECT_GT(column(190), 2 * column(120));
    EXPECT_GT(column(120), 10);
    EXPECT_GT(arrow->pixel(244, 32).a, 0.5f);
    EXPECT_EQ(arrow->pixel(244, 5).a, 0.0f);
    EXPECT_EQ(arrow->pixel(2, 32).a, 0.0f);
    for (const TexturePtr& icon : {tickMark(), lockIcon()}) {
        EXPECT_EQ(icon->pixel(0, 0).a, 0.0f) << icon->name();
        EXPECT_GT(icon->pixel(32, 44).a, 0.9f) << icon->name();
    }
    EXPECT_GT(meanOpaqueColour(*goalBanner(), 0, 80, 1024, 180).r, 0.6f);
}

// The words on the banner and the badges are the game's bold type as SDL_ttf draws it: where
// the font covers a pixel fully the picture shows the letters' colour, and the letters' colour
// shows nowhere the font leaves empty. Two lines keep clear rows between them.
TEST(PicturesTest, WordsAreTheGameTypeAsTheFontDrawsThem) {
    struct Case {
        TexturePtr picture;
        PictureWords words;
    };
    std::vector<Case> cases = {{goalBanner(), goalBannerWords()}};
    for (int i = 0; i < resultPictureCount; ++i) cases.push_back({resultPicture(i), resultPictureWords(i)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture->name());
        ASSERT_FALSE(c.words.lines.empty());
        EXPECT_GE(c.words.points, 40);  // large, not a few blocky pixels scaled up
        // Indexed by picture row and shared by all lines of the words, so the gap between two
        // lines can be measured afterwards.
        std::vector<int> fillRows(static_cast<size_t>(c.picture->height()), 0);
        for (const PictureWords::Line& line : c.words.lines) {
            const TextCoverage m = rasterizeText(line.text, c.words.points, true);
            ASSERT_GT(m.size.x, 0);
            int full = 0;
            for (int y = 0; y < m.size.y; ++y)
                for (int x = 0; x < m.size.x; ++x) {
                    const Color p = c.picture->pixel(line.at.x + x, line.at.y + y);
                    const bool letter = distance(p, c.words.fill) < 0.02f && p.a > 0.99f;
                    // The check runs both ways. Coverage 255 must show the letter colour, and the
                    // letter colour needs coverage of at least 96. From 96 to 254 either outcome
                    // passes, which leaves room for blended glyph edges.
                    if (m.at(x, y) == 255) {
                        ++full;
                        ASSERT_TRUE(letter) << line.text << " at " << x << ", " << y;
                    }
                    if (letter) {
                        ASSERT_GE(m.at(x, y), 96) << line.text << " at " << x << ", " << y;
                        ++fillRows[static_cast<size_t>(line.at.y + y)];
                    }
                }
            // Without this, a raster with hardly any fully covered pixels would pass the loop
            // above almost unchecked.
            EXPECT_GT(full, 200) << line.text;
        }
        if (c.words.lines.size() == 2) {
            // The widest run of rows without a letter between the first and the last lettered row:
            // the gap between the lines' capitals, with room for both outlines and clear space.
            int first = -1, last = -1, run = 0, widest = 0;
            for (int y = 0; y < c.picture->height(); ++y)
                if (fillRows[static_cast<size_t>(y)] > 0) last = y, first = first < 0 ? y : first;
            for (int y = first; y <= last; ++y) {
                run = fillRows[static_cast<size_t>(y)] == 0 ? run + 1 : 0;
                widest = std::max(widest, run);
            }
            // For example, letters in rows 40 to 70 and 95 to 125 leave rows 71 to 94 empty, so
            // widest is 24. At 60 points the limit is 60 * 2 / 5 = 24, which just passes.
            EXPECT_GE(widest, c.words.points * 2 / 5);
        }
    }
}

}  // namespace
}  // namespace fb
