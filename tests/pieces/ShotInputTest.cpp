// The human shot through the real match screen: press on a unit, drag, let go.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/TeamsManager.h"
#include "pieces/mouseFollow.h"
#include "pieces/playerController.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

// Drag length, team power -> impulse length; the flag with that power, for the scene runs (-1: none has it).
struct ShotCase {
    float drag, teamPower;
    int flag;
    float impulse;
    bool shot;
};
const ShotCase kShots[] = {
    {3.0f, 3, 5, 38.76f, true},     // full drag: pwr 42, 45.6 damped
    {4.0f, 3, 5, 38.76f, true},     // a longer drag gives no more
    {3.0f, 9, 3, 44.88f, true},     // the strongest: 52.8 damped
    {5.0f, 9, 3, 44.88f, true},
    {1.0f, 5, 1, 16.0f, false},     // a pass
    {2.0f, 5, 1, 32.0f, true},      // a shot
    {0.75f, 3, 5, 11.4f, false},    // the weakest: the shortest shooting drag, weakest team
    {0.75f, 0, -1, 10.5f, false},   // pwr of the shortest shooting drag
    {20.0f / 7, 0, -1, 34.0f, true},  // 40 before damping
    {2.85f, 0, -1, 39.9f, true},    // just under 40: not damped
};

class ShotInput : public GameFixture {
protected:
    // Opens the match and waits for both sides to glide into formation.
    void begin(int mode = 0, int flag = 1, int flag2 = 3) {
        set(key::GameMode, mode);
        set(key::PlayerFlag, flag);
        set(key::Player2Flag, flag2);
        open();
        h.stepSeconds(1.1);
        ASSERT_TRUE(G::playersTurn);
    }
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    static GameObject& unit(const char* tag, size_t k) {
        auto all = GameObject::findGameObjectsWithTag(tag);
        EXPECT_LT(k, all.size());
        return *all.at(k);
    }
    static playerController& pc(GameObject& u) { return *u.getComponent<playerController>(); }
    static glm::vec3 at(GameObject& o) { return o.transform().position(); }
    static glm::vec3 impulseOn(GameObject& u) {
        auto* rb = u.getComponent<RigidBody>();
        return rb->velocity() * rb->mass();
    }
    static bool rendered(const char* name) {
        GameObject* o = named(name);
        auto* r = o ? o->getComponent<Renderer>() : nullptr;
        return r && r->enabled();
    }
    static bool aimingShown() { return rendered(tag::HelperArrow) && rendered(tag::ShootCircle) && rendered(tag::AimArrowBody); }
    static bool aimingHidden() { return !rendered(tag::HelperArrow) && !rendered(tag::ShootCircle) && !rendered(tag::AimArrowBody); }
    // A point `d` from the unit towards up-right: the unit will go down-left, away from the ball.
    static glm::vec3 pointerFor(GameObject& u, float d, glm::vec2 dir = {1, 1}) {
        return at(u) + glm::vec3(glm::normalize(dir) * d, 0.0f);
    }

    // Presses on the unit and drags to `to` over `frames` frames, still holding.
    void pressAndDrag(GameObject& u, const glm::vec3& to, int frames = 6) {
        const glm::vec3 from = at(u);
        h.pointerDown(h.screenOf(from));
        h.step();
        for (int i = 1; i <= frames; ++i) {
            h.pointerMove(h.screenOf(from + (to - from) * (float(i) / float(frames))));
            h.step();
        }
    }
    void releaseAt(const glm::vec3& p) {
        h.pointerUp(h.screenOf(p));
        h.step();
    }
    void flick(GameObject& u, float d, glm::vec2 dir = {1, 1}) {
        const glm::vec3 p = pointerFor(u, d, dir);
        pressAndDrag(u, p);
        releaseAt(p);
    }
    static int counted() { return G::playerShoots + G::playerPasses + G::opponentShoots + G::opponentPasses; }
    static void expectOneSideToMove(const std::string& when) {
        if (G::goalHappened) return;
        EXPECT_NE(G::playersTurn, G::opponentsTurn) << when;
    }
};

TEST(ShotFigures, ImpulseForDragAndTeamPower) {
    for (const ShotCase& c : kShots) {
        EXPECT_NEAR(playerController::impulseFor(c.drag, c.teamPower), c.impulse, 1e-4f)
            << "drag " << c.drag << " power " << c.teamPower;
        EXPECT_EQ(playerController::impulseFor(c.drag, c.teamPower) > 24.0f, c.shot) << "drag " << c.drag;
    }
}

TEST(ShotFigures, StretchOfTheAimingDisplay) {
    EXPECT_FLOAT_EQ(playerController::stretchFor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(playerController::stretchFor(2.0f), 7.6f);  // log2(2) = 1
    EXPECT_NEAR(playerController::stretchFor(3.0f), 6.6f * std::log2(2.5f) + 1.0f, 1e-5f);
    EXPECT_NEAR(playerController::stretchFor(0.75f), 6.6f * std::log2(1.375f) + 1.0f, 1e-5f);
}

// Every row that has a team with its power, played for real: the impulse that reaches the body,
// the count and the log line.
TEST_F(ShotInput, TableOfShotsThroughTheMatchScreen) {
    for (const ShotCase& c : kShots) {
        if (c.flag < 0) continue;
        ASSERT_FLOAT_EQ(TeamsManager::getTeamSettings(c.flag).x, c.teamPower);
        begin(0, c.flag);
        LogCapture log;
        GameObject& u = unit(tag::Player, 1);
        const glm::vec3 from = at(u);
        flick(u, c.drag);
        const std::string what = "drag " + formatNumber(c.drag) + " power " + formatNumber(c.teamPower);
        EXPECT_NEAR(glm::length(impulseOn(u)), c.impulse, 2e-3f) << what;
        EXPECT_NEAR(glm::length(pc(u).lastImpulse()), c.impulse, 1e-4f) << what;
        EXPECT_EQ(G::playerShoots, c.shot ? 1 : 0) << what;
        EXPECT_EQ(G::playerPasses, c.shot ? 0 : 1) << what;
        ASSERT_EQ(log.count("shoot power: "), 1u) << what;
        const std::string line = *std::find_if(log.lines().begin(), log.lines().end(), [](const std::string& l) {
            return l.rfind("shoot power: ", 0) == 0;
        });
        EXPECT_NEAR(std::stof(line.substr(13)), c.impulse, 2e-3f) << what;
        // A capped drag gives the exact figure; shorter ones carry the pointer's pixel rounding.
        if (c.drag > G::maxDistance) {
            EXPECT_EQ(line, "shoot power: " + formatNumber(c.impulse)) << what;
        }
        EXPECT_NEAR(glm::distance(at(u), from), 0.0f, 1e-4f) << "the unit waits for the physics step";
    }
}

TEST_F(ShotInput, DragAimsAndReleaseShootsAwayFromThePointer) {
    begin(0, 1);  // power 5, aim size 5
    GameObject& u = unit(tag::Player, 1);
    const glm::vec3 from = at(u);
    const glm::vec3 p = pointerFor(u, 2.0f);
    const glm::vec3 away = glm::normalize(from - p);
    EXPECT_TRUE(aimingHidden());
    EXPECT_TRUE(rendered("selectionCircle"));

    pressAndDrag(u, p);
    // The drag of this very frame reaches the aim: the helper follows the pointer before it is read.
    EXPECT_NEAR(pc(u).currentDistance, 2.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(at(*named(tag::MouseHelperBegin)), p), 0.0f, 1e-3f);
    EXPECT_NEAR(pc(u).pwr, 28.0f, 0.02f);
    EXPECT_TRUE(aimingShown());
    const glm::vec3 mirror = at(*named(tag::MouseHelperEnd));
    EXPECT_NEAR(glm::distance(mirror, glm::vec3(2.0f * glm::vec2(from) - glm::vec2(p), -0.5f)), 0.0f, 1e-3f);

    // Power arrow and circle: on the unit, stretched by g = 7.6.
    Transform& arrow = named(tag::HelperArrow)->transform();
    EXPECT_NEAR(glm::distance(arrow.position(), from + glm::vec3(0, 0, 0.03f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(at(*named(tag::ShootCircle)), from + glm::vec3(0, 0, 0.05f)), 0.0f, 1e-4f);
    EXPECT_NEAR(arrow.localScale().x, 7.6f, 1e-3f);
    EXPECT_NEAR(arrow.localScale().y, 7.6f, 1e-3f);
    EXPECT_NEAR(named(tag::ShootCircle)->transform().localScale().x, 7.6f, 1e-3f);
    // The power arrow's head (its -x side) points where the unit will go.
    const glm::vec3 head = glm::normalize(glm::vec3(arrow.localToWorld() * glm::vec4(-1, 0, 0, 0)));
    EXPECT_GT(glm::dot(head, away), 0.999f);

    // The aim arrow starts at the power arrow's head and its body points the same way.
    Transform& aim = named(tag::AimArrow)->transform();
    EXPECT_NEAR(glm::distance(glm::vec2(aim.position()), glm::vec2(from + away * (0.25f * 7.6f))), 0.0f, 1e-3f);
    EXPECT_NEAR(aim.localScale().x, -(5 / 2.5f + 1.5f), 1e-5f);
    Transform& body = named(tag::AimArrowBody)->transform();
    glm::vec3 pointing = glm::vec3(body.localToWorld() * glm::vec4(1, 0, 0, 0));
    pointing.z = 0;
    EXPECT_GT(glm::dot(glm::normalize(pointing), away), 0.999f);
    EXPECT_GT(glm::dot(glm::vec2(body.position() - aim.position()), glm::vec2(away)), 0.0f);

    releaseAt(p);
    const glm::vec3 impulse = impulseOn(u);
    EXPECT_NEAR(glm::length(impulse), 32.0f, 2e-3f);  // 28 * (1 + 5/35)
    EXPECT_GT(glm::dot(glm::normalize(impulse), away), 0.9999f);
    EXPECT_EQ(G::playerShoots, 1);
    EXPECT_EQ(G::playerPasses, 0);
    EXPECT_FALSE(playerController::canShoot);
    EXPECT_TRUE(aimingHidden());
    EXPECT_TRUE(G::shootHappened);

    h.stepSeconds(3.35);
    EXPECT_TRUE(G::playersTurn);
    h.stepSeconds(0.25);
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_FALSE(G::playersTurn);
    EXPECT_FALSE(rendered("selectionCircle")) << "the rings are off on the other side's turn";
}

TEST_F(ShotInput, ShortDragNeitherAimsNorShoots) {
    begin(0, 5);  // power 3
    LogCapture log;
    GameObject& u = unit(tag::Player, 1);
    const glm::vec3 p = pointerFor(u, 0.74f);
    pressAndDrag(u, p);
    EXPECT_TRUE(aimingHidden());
    releaseAt(p);
    EXPECT_NEAR(pc(u).currentDistance, 0.74f, 2e-3f);  // measured, and short of the 0.75 a shot needs
    EXPECT_EQ(log.count("shoot power: "), 0u);
    EXPECT_NEAR(glm::length(impulseOn(u)), 0.0f, 1e-5f);
    EXPECT_TRUE(playerController::canShoot);
    EXPECT_EQ(counted(), 0);
    h.stepSeconds(4);
    EXPECT_TRUE(G::playersTurn) << "no shot, no hand-over";

    // 0.75 is enough, on the same unit in the same turn.
    const glm::vec3 q = pointerFor(u, 0.75f);
    pressAndDrag(u, q);
    EXPECT_TRUE(aimingShown());
    releaseAt(q);
    EXPECT_NEAR(glm::length(impulseOn(u)), 11.4f, 2e-3f);
    EXPECT_EQ(G::playerPasses, 1);
    EXPECT_FALSE(playerController::canShoot);
}

TEST_F(ShotInput, ATapNearTheRimNeverShoots) {
    begin(0, 5);
    GameObject& u = unit(tag::Player, 1);
    // The disc reaches 0.85 from its centre and a drag of 0.75 shoots, so a press this far out
    // reads as a drag without the pointer moving at all.
    for (float d : {0.76f, 0.8f, 0.84f}) {
        const glm::vec3 rim = pointerFor(u, d);
        h.pointerDown(h.screenOf(rim));
        h.step(3);
        releaseAt(rim);
        EXPECT_NEAR(glm::length(impulseOn(u)), 0.0f, 1e-5f) << d;
        EXPECT_EQ(counted(), 0) << d;
        EXPECT_TRUE(playerController::canShoot) << d;
        EXPECT_TRUE(aimingHidden()) << d;
    }
    // Pressed on the rim and dragged away, it is a shot as any other.
    const glm::vec3 rim = pointerFor(u, 0.8f), far = pointerFor(u, 2.0f);
    h.pointerDown(h.screenOf(rim));
    h.step();
    for (int i = 1; i <= 5; ++i) {
        h.pointerMove(h.screenOf(rim + (far - rim) * (i / 5.0f)));
        h.step();
    }
    releaseAt(far);
    EXPECT_EQ(G::playerShoots, 1);
}

TEST_F(ShotInput, TheHandOverHidesTheAimingOfAHeldDrag) {
    begin(0, 5);
    GameObject& u = unit(tag::Player, 1);
    const glm::vec3 p = pointerFor(u, 2.0f);
    pressAndDrag(u, p);
    ASSERT_TRUE(aimingShown());
    // Hold on until the shot clock runs out and the computer has the turn.
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 30));
    h.step();
    EXPECT_TRUE(aimingHidden()) << "the circle and arrows stayed after the time-out";
    releaseAt(p);
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(counted(), 0);
}

TEST_F(ShotInput, SecondShotOfOneTurnIsRefused) {
    begin(0, 1);
    GameObject& first = unit(tag::Player, 1);
    GameObject& second = unit(tag::Player, 4);
    flick(first, 2.0f);
    ASSERT_EQ(G::playerShoots, 1);
    h.step(10);

    pressAndDrag(second, pointerFor(second, 2.0f, {-1, 1}));
    EXPECT_TRUE(aimingHidden());
    releaseAt(pointerFor(second, 2.0f, {-1, 1}));
    EXPECT_NEAR(glm::length(pc(second).lastImpulse()), 0.0f, 1e-6f);
    EXPECT_EQ(counted(), 1);

    // The hand-over still comes 3.5 s after the first shot, not after the refused one.
    h.stepSeconds(3.4);
    EXPECT_TRUE(G::opponentsTurn);
    expectOneSideToMove("after the hand-over");
}

TEST_F(ShotInput, NoShotOutOfTurn) {
    begin(0, 1);
    controller().setNewRound(1);  // the first side's clock ran out
    ASSERT_TRUE(G::opponentsTurn);
    h.step();
    EXPECT_FALSE(rendered("selectionCircle"));
    LogCapture log;
    GameObject& u = unit(tag::Player, 1);
    pressAndDrag(u, pointerFor(u, 2.5f));
    EXPECT_TRUE(aimingHidden());
    releaseAt(pointerFor(u, 2.5f));
    // A release far outside the window out of turn is no shot either.
    pressAndDrag(u, pointerFor(u, 2.5f));
    h.pointerUp({1e7f, -1e7f});
    h.step();
    EXPECT_EQ(log.count("shoot power: "), 0u);
    EXPECT_NEAR(glm::length(pc(u).lastImpulse()), 0.0f, 1e-6f);
    EXPECT_EQ(counted(), 0);
    EXPECT_TRUE(aimingHidden());
    expectOneSideToMove("out of turn");
    EXPECT_TRUE(G::opponentsTurn);
}

TEST_F(ShotInput, SelectionRingsFollowTheTurnAndHideDuringGoals) {
    begin(1, 1, 3);
    auto ringOn = [](GameObject& u) { return pc(u).selectionCircle->getComponent<Renderer>()->enabled(); };
    EXPECT_TRUE(ringOn(unit(tag::Player, 0)));
    EXPECT_FALSE(ringOn(unit(tag::Player2, 0)));
    controller().setNewRound(1);
    h.step();
    EXPECT_FALSE(ringOn(unit(tag::Player, 0)));
    EXPECT_TRUE(ringOn(unit(tag::Player2, 0)));
    G::goalHappened = true;
    h.step();
    EXPECT_FALSE(ringOn(unit(tag::Player2, 0)));
    G::goalHappened = false;
}

TEST_F(ShotInput, TwoPlayersCountPerSideAndHandBack) {
    begin(1, 1, 3);  // powers 5 and 9
    GameObject& first = unit(tag::Player, 1);
    GameObject& second = unit(tag::Player2, 1);

    // The second side cannot play on the first side's turn.
    pressAndDrag(second, pointerFor(second, 2.0f, {-1, 1}));
    EXPECT_TRUE(aimingHidden());
    releaseAt(pointerFor(second, 2.0f, {-1, 1}));
    EXPECT_EQ(counted(), 0);
    EXPECT_TRUE(playerController::canShoot);

    flick(first, 1.0f);  // 16: a pass
    EXPECT_EQ(G::playerPasses, 1);
    h.stepSeconds(3.6);
    ASSERT_TRUE(G::opponentsTurn);
    EXPECT_TRUE(playerController::canShoot) << "two people: the other side may shoot at once";

    // Drag 2 with power 9: 28 * (1 + 9/35) = 35.2, a shot for the second side.
    flick(second, 2.0f, {-1, 1});
    EXPECT_NEAR(glm::length(impulseOn(second)), 35.2f, 2e-3f);
    EXPECT_GT(glm::dot(glm::normalize(impulseOn(second)), glm::normalize(glm::vec3(1, -1, 0))), 0.9999f);
    EXPECT_EQ(G::opponentShoots, 1);
    EXPECT_EQ(G::playerShoots, 0);
    EXPECT_FALSE(playerController::canShoot);
    h.stepSeconds(3.6);
    EXPECT_TRUE(G::playersTurn) << "the shot was reported as Player_2's";

    // The first side's unit may not shoot on the second side's turn either.
    controller().setNewRound(1);
    ASSERT_TRUE(G::opponentsTurn);
    flick(first, 2.0f);
    EXPECT_EQ(G::playerShoots, 0);
    GameObject& other = unit(tag::Player2, 3);
    flick(other, 1.0f, {-1, 1});  // 14 * 9/35 + 14 = 17.6: a pass
    EXPECT_EQ(G::opponentPasses, 1);
    EXPECT_NEAR(glm::length(impulseOn(other)), 17.6f, 2e-3f);
}

// Input nobody should send, and the game keeps its turn state through it.
TEST_F(ShotInput, ReleaseFarOutsideTheWindowIsAFullShot) {
    for (glm::vec2 far : {glm::vec2(1e7f, -1e7f), glm::vec2(-3e38f, 3e38f)}) {
        begin(0, 5);
        GameObject& u = unit(tag::Player, 1);
        pressAndDrag(u, pointerFor(u, 1.0f));
        h.pointerUp(far);
        h.step();
        const glm::vec3 impulse = impulseOn(u);
        ASSERT_TRUE(std::isfinite(impulse.x) && std::isfinite(impulse.y)) << far.x;
        EXPECT_NEAR(glm::length(impulse), 38.76f, 2e-3f) << "capped at the longest drag";
        EXPECT_EQ(G::playerShoots, 1);
        h.stepSeconds(3.6);
        expectOneSideToMove("after a far release");
        EXPECT_TRUE(G::opponentsTurn);
    }
}

TEST_F(ShotInput, DragFromEmptyPitchMovesNothing) {
    begin(0, 1);
    GameObject& u = unit(tag::Player, 1);
    const glm::vec3 grass = at(u) + glm::vec3(0, -3.0f, 0);
    // Starts on grass, crosses the unit, ends 2 past it.
    h.pointerDown(h.screenOf(grass));
    h.step();
    for (int i = 1; i <= 8; ++i) {
        h.pointerMove(h.screenOf(grass + glm::vec3(0, 5.0f * i / 8, 0)));
        h.step();
    }
    EXPECT_TRUE(aimingHidden());
    releaseAt(grass + glm::vec3(0, 5.0f, 0));
    for (GameObject* o : GameObject::findGameObjectsWithTag(tag::Player))
        EXPECT_NEAR(glm::length(pc(*o).lastImpulse()), 0.0f, 1e-6f);
    EXPECT_EQ(counted(), 0);
    EXPECT_TRUE(playerController::canShoot);
    // The pointer is not stuck: a proper flick right after works.
    flick(u, 2.0f);
    EXPECT_EQ(G::playerShoots, 1);
}

TEST_F(ShotInput, TwoFingersShootOnlyWithTheFirst) {
    begin(0, 1);
    GameObject& a = unit(tag::Player, 1);
    GameObject& b = unit(tag::Player, 2);
    const glm::vec3 pa = pointerFor(a, 2.0f), pb = pointerFor(b, 2.0f, {1, -1});
    h.touchDown(0, h.screenOf(at(a)));
    h.touchDown(1, h.screenOf(at(b)));
    h.step();
    for (int i = 1; i <= 6; ++i) {
        h.touchMove(0, h.screenOf(at(a) + (pa - at(a)) * (i / 6.0f)));
        h.touchMove(1, h.screenOf(at(b) + (pb - at(b)) * (i / 6.0f)));
        h.step();
    }
    h.touchUp(1, h.screenOf(pb));  // the second finger lets go first
    h.step();
    EXPECT_EQ(counted(), 0);
    h.touchUp(0, h.screenOf(pa));
    h.step();
    EXPECT_NEAR(glm::length(impulseOn(a)), 32.0f, 2e-3f);
    EXPECT_NEAR(glm::length(pc(b).lastImpulse()), 0.0f, 1e-6f);
    EXPECT_EQ(counted(), 1);
    h.stepSeconds(3.6);
    expectOneSideToMove("after two fingers");
    EXPECT_TRUE(G::opponentsTurn);
}

TEST_F(ShotInput, PointerLeavingTheWindowMidDrag) {
    begin(0, 1);
    GameObject& u = unit(tag::Player, 1);
    const glm::vec3 p = pointerFor(u, 2.0f);
    pressAndDrag(u, p);
    h.pointerMove({-400.0f, -300.0f});  // off the window's corner
    h.step(3);
    EXPECT_TRUE(aimingShown()) << "still aiming, at full stretch";
    EXPECT_FLOAT_EQ(pc(u).safeDistance, G::maxDistance);
    h.pointerMove(h.screenOf(p));  // back in, and let go where it started
    h.step();
    releaseAt(p);
    EXPECT_NEAR(glm::length(impulseOn(u)), 32.0f, 2e-3f);
    EXPECT_EQ(G::playerShoots, 1);
    h.stepSeconds(3.6);
    expectOneSideToMove("after leaving the window");
}

TEST_F(ShotInput, HelperFollowsThePointerEveryFrame) {
    begin(0, 1);
    GameObject& helper = *named(tag::MouseHelperBegin);
    const glm::vec3 spot{4.0f, 2.0f, 0.0f};
    h.pointerMove(h.screenOf(spot));  // no button held
    h.step();
    EXPECT_NEAR(glm::distance(at(helper), glm::vec3(4.0f, 2.0f, -0.5f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(helper.getComponent<mouseFollow>()->tmpPosition, glm::vec3(4.0f, 2.0f, 0.0f)), 0.0f,
                1e-3f)
        << "10 in front of the camera at z -10";
}

}  // namespace
}  // namespace fb::test
