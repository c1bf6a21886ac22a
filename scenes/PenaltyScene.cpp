#include "scenes/PenaltyScene.h"

#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "names/Tags.h"
#include "penalty/GoalKeeperController.h"
#include "penalty/PenaltyController.h"
#include "platform/core/GameObject.h"
#include "platform/render/RingRenderer.h"
#include "scenes/MatchKit.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/TableLayout.h"
#include "scenes/art/Paint.h"

namespace fb {
namespace {
using namespace table;
using glm::vec2;
using namespace paint;

constexpr int kLampPixels = 64;
constexpr float kLampSize = 1.2f, kLampGap = 1.45f;
constexpr float kLampsY = bottom - 1.9f;  // the row of the in-match buttons

// The three lamp looks, told apart by shape as well as colour: an empty socket for a kick not
// yet taken, a green lamp with a tick for a goal, a red lamp with a cross for a miss.
TexturePtr lamp(int look) {
    static TexturePtr looks[3];
    TexturePtr& t = looks[look];
    if (Texture::reuse(t)) return t;
    t = Texture::painted(kLampPixels, kLampPixels, look == 0 ? "lamp waiting" : look == 1 ? "lamp goal" : "lamp miss", [look](Texture& out) {
        Canvas c(out);
        c.fill(Color(1, 1, 1, 0));
        const vec2 o = c.centre();
        const float r = kLampPixels * 0.5f - 2.0f;
        c.shape([&](vec2 p) { return circle(p, o, r); }, Color::rgb8(18, 22, 28));
        if (look == 0) {
            c.shape([&](vec2 p) { return ring(p, o, r - 7.0f, 2.0f); }, Color(1, 1, 1, 0.35f));
            return;
        }
        const Color lit = look == 1 ? Color::rgb8(52, 200, 92) : Color::rgb8(222, 64, 52);
        const Color glow = look == 1 ? Color::rgb8(150, 255, 170) : Color::rgb8(255, 160, 140);
        c.shaded([&](vec2 p) { return circle(p, o, r - 3.0f); },
                 [&](vec2 p) { return lerp(glow, lit, std::clamp(glm::distance(p, o - vec2(6, 6)) / r, 0.0f, 1.0f)); });
        const Color mark = Color::white();
        if (look == 1) {
            c.shape([&](vec2 p) {
                return unite(segment(p, o + vec2(-13, 1), o + vec2(-4, 10), 4.5f), segment(p, o + vec2(-4, 10), o + vec2(13, -9), 4.5f));
            }, mark);
        } else {
            c.shape([&](vec2 p) {
                return unite(segment(p, o + vec2(-11, -11), o + vec2(11, 11), 4.5f), segment(p, o + vec2(-11, 11), o + vec2(11, -11), 4.5f));
            }, mark);
        }
    });
    return t;
}

// A row of five lamps, kick order left to right, starting at `firstX`.
std::vector<ObjectRef> lampRow(const std::string& name, float firstX) {
    std::vector<ObjectRef> row;
    for (int i = 0; i < PenaltyController::kicks / 2; ++i)
        row.emplace_back(kit::quad(name + "-" + std::to_string(i + 1), {firstX + kLampGap * i, kLampsY, hudZ},
                                   {kLampSize, kLampSize}, Color::white(), lamp(0)));
    return row;
}

void spotMark(glm::vec2 at) {
    auto& o = GameObject::create("penalty mark");
    o.transform().setPosition({at, 0.8f});
    auto& r = o.addComponent<RingRenderer>();
    r.innerRadius = 0.0f;
    r.outerRadius = 0.2f;
    r.material.color = Color(1, 1, 1, 0.85f);
}

}  // namespace

void buildPenaltyScene() {
    using namespace matchkit;
    kit::camera(cameraPosition, cameraSize, Color::rgb8(26, 32, 40));

    auto& controllerObject = controller(false);
    auto& ggm = *controllerObject.getComponent<GlobalGameManager>();
    auto& penalty = controllerObject.addComponent<PenaltyController>();

    // Every kick goes toward the goal at +x; its two triggers take turns to count.
    buildTable({}, {tag::PlayerGoalTrigger, tag::OpponentGoalTrigger});
    penalty.playerGoalTrigger = GameObject::findWithTag(tag::PlayerGoalTrigger);
    penalty.opponentGoalTrigger = GameObject::findWithTag(tag::OpponentGoalTrigger);
    spotMark({GlobalGameManager::penaltyKickBallPosition.x, GlobalGameManager::penaltyKickBallPosition.y});

    // One unit a side, waiting on the touch line; they glide to their spots at the start. The
    // second player's unit is there for a two-person shoot-out and is put away otherwise.
    const float bench = bottom + 1.2f;
    humanUnit(tag::Player, 1, {-4.0f, bench}).addComponent<GoalKeeperController>();
    humanUnit(tag::Player2, 1, {4.0f, bench}).addComponent<GoalKeeperController>();
    computerUnit(1, {13.0f, bench}).addComponent<GoalKeeperController>();

    theBall().transform().setPosition(GlobalGameManager::penaltyKickBallPosition);
    aimingObjects();

    const std::vector<TexturePtr> flags = allFlags();
    sides(flags);
    matchDisplay(ggm, false);
    // Each side's lamps under its end of the table, where a match has the formation buttons.
    penalty.player1Lights = lampRow("player1Light", -14.4f);
    penalty.player2Lights = lampRow("player2Light", 14.4f - kLampGap * (PenaltyController::kicks / 2 - 1));
    for (int i = 0; i < 3; ++i) penalty.resultMat[i] = Material{Color::white(), lamp(i)};

    matchButtons(ggm, false);
    goalBanner(ggm);
    caption(ggm);
    endPanel(ggm, flags);
    buildGamePanels(false);
    matchSounds(ggm);
}

}  // namespace fb
