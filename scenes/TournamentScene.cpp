// "Tournament-c#": the eight-team bracket. Quarter-finals at both sides, semi-finals and the
// final towards the middle, the champion on top; the player's team is always the top-left slot.
// The bracket's lines and the empty sockets of later levels are always drawn; a slot shows its
// flag once it is filled, greyed once its team is out.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "menus/CupCelebration.h"
#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "pieces/TeamsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/MenuScenes.h"
#include "scenes/ShopKit.h"
#include "scenes/art/Paint.h"
#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {
using glm::vec2;
using namespace shopkit;

const Color kLine = Color(1, 1, 1, 0.28f);

// Slot centres (canvas units) and flag sizes, by level; the right half mirrors the left.
constexpr float kAX = 520, kBX = 330, kCX = 150;
constexpr float kARows[4] = {165, 65, -35, -135};
constexpr float kBRows[2] = {115, -85};
constexpr float kCY = 15;
constexpr vec2 kD{0, 150};
constexpr float kASize = 76, kBSize = 84, kCSize = 96, kDSize = 126;

// A team's round flag in a gold rim, painted once per team.
TexturePtr slotFlag(int team) {
    static std::vector<TexturePtr> flags(TeamsManager::tableSize);
    TexturePtr& tex = flags[static_cast<size_t>(team)];
    if (Texture::reuse(tex)) return tex;
    const TexturePtr round = roundFlag(team);
    const int n = round->width();
    tex = Texture::painted(n, n, "bracket flag", [=](Texture& out) {
        out.editPixels() = round->pixels();
        paint::Canvas c(out);
        const vec2 mid = c.centre();
        c.shape([&](vec2 p) { return paint::ring(p, mid, n * 0.5f - 4.0f, 3.5f); }, kGold);
        c.shape([&](vec2 p) { return paint::ring(p, mid, n * 0.5f - 1.2f, 1.2f); }, kGoldDark);
    });
    return tex;
}

// Where a later slot's flag goes: a faint ring (gold for the champion), so the lines lead
// somewhere before it is filled. Painted once.
TexturePtr socket(bool champion) {
    static TexturePtr made[2];
    TexturePtr& tex = made[champion ? 1 : 0];
    if (Texture::reuse(tex)) return tex;
    constexpr int n = 128;
    const Color edge = champion ? Color(kGold.r, kGold.g, kGold.b, 0.45f) : Color(1, 1, 1, 0.3f);
    tex = Texture::painted(n, n, "bracket socket", [=](Texture& out) {
        paint::Canvas c(out);
        const vec2 mid = c.centre();
        c.shape([&](vec2 p) { return paint::circle(p, mid, n * 0.5f - 3.0f); }, Color(1, 1, 1, 0.05f));
        c.shape([&](vec2 p) { return paint::ring(p, mid, n * 0.5f - 4.0f, 2.5f); }, edge);
    });
    return tex;
}

void rule(const std::string& name, vec2 from, vec2 to, GameObject* parent) {
    const vec2 lo = glm::min(from, to), hi = glm::max(from, to);
    image(name, (lo + hi) * 0.5f, glm::max(hi - lo, vec2(3.0f)), nullptr, parent, kLine);
}

// The lines from a pair of slots (ys at x `fromX`, flags `fromSize` across) to the slot they feed.
void joinPair(float side, float fromX, float fromSize, float y0, float y1, float toX, float toSize, float toY,
              GameObject* parent) {
    const float outer = side * (fromX - fromSize * 0.5f), inner = side * (toX + toSize * 0.5f);
    const float mid = side * (fromX + toX) * 0.5f;
    rule("bracket line", {outer, y0}, {mid, y0}, parent);
    rule("bracket line", {outer, y1}, {mid, y1}, parent);
    rule("bracket line", {mid, y0}, {mid, y1}, parent);
    rule("bracket line", {mid, toY}, {inner, toY}, parent);
}

// A slot: its flag image starts switched off unless `shown`; the manager fills and shows it, and
// writes the team's name under it. A hidden one sits on a socket.
ObjectRef slot(const std::string& name, vec2 at, float size, bool shown, GameObject* parent,
               const TexturePtr& empty = nullptr, float nameSize = 13.0f) {
    if (empty) image(name + " socket", at, {size, size}, empty, parent);
    Image& img = image(name, at, {size, size}, nullptr, parent);
    img.setEnabled(shown);
    Label& team = label(name + " name", {0, -(size * 0.5f + nameSize * 0.5f + 4.0f)}, {170, nameSize + 8}, "",
                        nameSize, TournamentManager::nameColour, &img.gameObject());
    team.shadowColor = Color(0, 0, 0, 0.7f);
    return img.gameObject();
}

// The cup: a gold bowl with handles and a star, on a stem and a dark plinth. Painted once.
TexturePtr cupPicture() {
    static TexturePtr made;
    if (Texture::reuse(made)) return made;
    constexpr int n = 256;
    made = Texture::painted(n, n, "tournament cup", [](Texture& out) {
        using namespace paint;
        Canvas c(out);
        c.fill(Color(1, 1, 1, 0));
        const Color light = Color::rgb8(255, 236, 150), mid = kGold, dark = kGoldDark;
        auto metal = [&](vec2 p) {
            const float t = std::clamp(std::abs(p.x - 112.0f) / 96.0f, 0.0f, 1.0f);
            return t < 0.35f ? lerp(light, mid, t / 0.35f) : lerp(mid, dark, (t - 0.35f) / 0.65f);
        };
        auto bowl = [](vec2 p) { return intersect(circle(p, {128, 52}, 78), rect(p, {52, 36}, {204, 200})); };
        auto handles = [](vec2 p) {
            return unite(intersect(ring(p, {58, 78}, 26, 7), rect(p, {20, 40}, {62, 120})),
                         intersect(ring(p, {198, 78}, 26, 7), rect(p, {194, 40}, {236, 120})));
        };
        auto stem = [](vec2 p) {
            return unite(rect(p, {118, 126}, {138, 182}), roundBox(p, {128, 160}, {18, 7}, 5));
        };
        c.shaded(handles, metal);
        c.shaded(stem, metal);
        c.shaded(bowl, metal);
        c.shape([](vec2 p) { return rect(p, {52, 36}, {204, 44}); }, light);  // the rim
        c.shaded([](vec2 p) { return roundBox(p, {128, 196}, {50, 14}, 6); }, metal);
        c.shape([](vec2 p) { return roundBox(p, {128, 222}, {66, 13}, 5); }, Color::rgb8(70, 40, 22));
        const std::vector<vec2> star = starPoints({128, 86}, 26, 11);
        c.shape([&](vec2 p) { return polygon(p, star); }, Color::rgb8(255, 250, 220));
    });
    return made;
}

// Rays behind the cup, gold fading out. Painted once.
TexturePtr burstPicture() {
    static TexturePtr made;
    if (Texture::reuse(made)) return made;
    constexpr int n = 256;
    made = Texture::painted(n, n, "tournament burst", [](Texture& out) {
        using namespace paint;
        Canvas c(out);
        c.fill(Color(1, 1, 1, 0));
        const vec2 o = c.centre();
        constexpr int rays = 14;
        for (int i = 0; i < rays; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / rays, w = 0.11f;
            const std::vector<vec2> wedge = {o, o + 126.0f * vec2(std::cos(a - w), std::sin(a - w)),
                                             o + 126.0f * vec2(std::cos(a + w), std::sin(a + w))};
            c.shaded([&](vec2 p) { return polygon(p, wedge); }, [&](vec2 p) {
                const float t = std::clamp(glm::distance(p, o) / 126.0f, 0.0f, 1.0f);
                return Color(kGold.r, kGold.g, kGold.b, 0.55f * (1.0f - t));
            });
        }
    });
    return made;
}

// The celebration over the bracket, hidden until the manager plays it.
GameObject& cupCelebration(GameObject* root) {
    auto& holder = node("CupCelebration", {0, 0}, root);
    holder.addComponent<AudioSource>();
    auto& cup = holder.addComponent<CupCelebration>();
    cup.cheer = GameSounds::goalCheers().front();
    auto& overlay = node("cup overlay", {0, 0}, &holder);
    image("cup backdrop", {0, 0}, {1400, 800}, nullptr, &overlay, Color(0.02f, 0.03f, 0.06f, 0.8f));
    image("cup burst", {0, 70}, {420, 420}, burstPicture(), &overlay);
    Image& cupImage = image("cup", {0, 70}, {230, 230}, cupPicture(), &overlay);
    cup.cup = cupImage.gameObject();
    Label& title = label("cup title", {0, -90}, {900, 80}, "CHAMPIONS!", 64, kGold, &overlay);
    title.outlineColor = Color::rgb8(70, 40, 10);
    title.outlineWidth = 3.0f;
    cup.teamName = &label("cup team", {0, -150}, {700, 44}, "", 34, kText, &overlay);
    price("cup prize", {0, -205}, TournamentManager::prize, 28, kGold, &overlay);
    // Confetti spread over the whole screen from the first frame, in the table's colours.
    const Color colours[] = {kGold, Color::rgb8(226, 70, 64), Color::rgb8(70, 140, 230), Color::rgb8(90, 200, 110),
                             Color::white()};
    for (int i = 0; i < 48; ++i) {
        const vec2 at{-620.0f + static_cast<float>((i * 263) % 1240), -360.0f + static_cast<float>((i * 151) % 760)};
        Image& bit = image("confetti", at, {9.0f + static_cast<float>(i % 3) * 3.0f, 15.0f}, nullptr, &overlay,
                           colours[i % 5]);
        cup.confetti.emplace_back(bit.gameObject());
    }
    cup.overlay = overlay;
    overlay.setActive(false);
    return holder;
}

void heading(const std::string& text, vec2 at, GameObject* parent) {
    Label& l = label(text + " heading", at, {220, 26}, text, 17, kDim, parent);
    l.shadowColor.reset();
}

}  // namespace

void buildTournamentScene() {
    frame("TOURNAMENT", "eight teams, three matches: win them all to lift the cup",
          "eight teams, three matches:\nwin them all to lift the cup");
    auto& root = *GameObject::find(object::Canvas);

    auto& holder = GameObject::create("TournamentManager");
    holder.addComponent<AudioSource>();
    auto& tm = holder.addComponent<TournamentManager>();
    tm.tapSfx = GameSounds::click();
    for (int team = 0; team < TeamsManager::tableSize; ++team) tm.availableFlags.push_back(slotFlag(team));

    for (float side : {-1.0f, 1.0f}) {
        heading("QUARTER-FINALS", {side * kAX, 232}, &root);
        heading("SEMI-FINALS", {side * kBX, 232}, &root);
        for (int p = 0; p < 2; ++p)
            joinPair(side, kAX, kASize, kARows[2 * p], kARows[2 * p + 1], kBX, kBSize, kBRows[p], &root);
        joinPair(side, kBX, kBSize, kBRows[0], kBRows[1], kCX, kCSize, kCY, &root);
        // Finalist up to the champion.
        rule("bracket line", {side * kCX, kCY + kCSize * 0.5f}, {side * kCX, kD.y}, &root);
        rule("bracket line", {side * kCX, kD.y}, {side * kDSize * 0.5f, kD.y}, &root);
    }
    heading("FINAL", {0, kCY}, &root);
    label("vs", {0, kCY - 26}, {80, 30}, "VS", 22, kText, &root).shadowColor = Color(0, 0, 0, 0.5f);
    heading("CHAMPION", {0, kD.y + kDSize * 0.5f + 22}, &root);
    Label& you = label("you", {-kAX - 72, kARows[0]}, {60, 24}, "YOU", 17, kGold, &root);
    you.shadowColor = Color(0, 0, 0, 0.5f);

    // Quarter-final slots 0-3 down the left, 4-7 down the right; each later level likewise.
    for (int i = 0; i < 8; ++i) {
        const float side = i < 4 ? -1.0f : 1.0f;
        tm.LevelATeams.push_back(slot("LevelA-" + std::to_string(i), {side * kAX, kARows[i % 4]}, kASize, true, &root));
    }
    const TexturePtr empty = socket(false);
    tm.emptySlot = empty;
    for (int j = 0; j < 4; ++j) {
        const float side = j < 2 ? -1.0f : 1.0f;
        tm.LevelBTeams.push_back(
            slot("LevelB-" + std::to_string(j), {side * kBX, kBRows[j % 2]}, kBSize, false, &root, empty, 14));
    }
    for (int j = 0; j < 2; ++j)
        tm.LevelCTeams.push_back(
            slot("LevelC-" + std::to_string(j), {(j == 0 ? -1.0f : 1.0f) * kCX, kCY}, kCSize, false, &root, empty, 15));
    tm.LevelDTeams.push_back(slot("LevelD-0", kD, kDSize, false, &root, socket(true), 17));

    // Not clickable until the manager has built the bracket.
    const Ref<TournamentManager> self = &tm;
    Button& start = textButton(object::BtnStart, {0, -262}, {320, 84}, "Start", 40, Color::rgb8(84, 186, 88),
                               Color::rgb8(30, 122, 52), [self] { if (self) self->BtnStart(); }, &root);
    start.interactable = false;
    tm.btnStart = start.gameObject();
    tm.btnStartText = start.gameObject().getComponentInChildren<Label>();  // its caption
    Button& exit = textButton("BtnExit", {-470, -262}, {200, 62}, "EXIT", 28, Color::rgb8(90, 102, 124),
                              Color::rgb8(52, 60, 78), [self] { if (self) self->BtnExit(); }, &root);
    tm.btnExit = exit.gameObject();

    // Last, so it is drawn over everything else.
    tm.celebration = cupCelebration(&root);
}

}  // namespace fb
