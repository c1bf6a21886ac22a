// "Tournament-c#": the eight-team bracket. Quarter-finals at both sides, semi-finals and the
// final towards the middle, the champion on top; the player's team is always the top-left slot.
// The bracket's lines and the empty sockets of later levels are always drawn; a slot shows its
// flag once it is filled, greyed once its team is out.
#include <string>
#include <vector>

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

// A slot: its flag image starts switched off unless `shown`; the manager fills and shows it. A
// hidden one sits on a socket.
ObjectRef slot(const std::string& name, vec2 at, float size, bool shown, GameObject* parent,
               const TexturePtr& empty = nullptr) {
    if (empty) image(name + " socket", at, {size, size}, empty, parent);
    Image& img = image(name, at, {size, size}, nullptr, parent);
    img.setEnabled(shown);
    return img.gameObject();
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
            slot("LevelB-" + std::to_string(j), {side * kBX, kBRows[j % 2]}, kBSize, false, &root, empty));
    }
    for (int j = 0; j < 2; ++j)
        tm.LevelCTeams.push_back(
            slot("LevelC-" + std::to_string(j), {(j == 0 ? -1.0f : 1.0f) * kCX, kCY}, kCSize, false, &root, empty));
    tm.LevelDTeams.push_back(slot("LevelD-0", kD, kDSize, false, &root, socket(true)));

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
}

}  // namespace fb
