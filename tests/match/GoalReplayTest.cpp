// The goal replay: after a goal the shot is shown again with a REPLAY mark while the match
// stands still, a tap skips it, and the table goes on exactly as the goal left it.
#include <map>
#include <vector>

#include "match/GlobalGameManager.h"
#include "match/GoalReplay.h"
#include "names/ObjectNames.h"
#include "names/Tags.h"
#include "pieces/PlayerAI.h"
#include "names/SceneNames.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using Poses = std::map<uint64_t, Transform::Pose>;

class GoalReplayScene : public GameFixture {
protected:
    void SetUp() override { GoalReplay::shownInThisRun = true; }
    void TearDown() override { GoalReplay::shownInThisRun = false; }

    static GoalReplay& replay() { return *named(object::GoalReplay)->getComponent<GoalReplay>(); }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static GameObject& unit(int slot) { return *PlayerAI::playerTeam.at(static_cast<size_t>(slot)).get(); }
    static void put(GameObject& o, glm::vec2 p) {
        o.transform().setPosition({p, -0.5f});
        o.getComponent<RigidBody>()->setVelocity(glm::vec3(0.0f));
    }
    // Every piece on the table as it stands: the ball and the units of both sides.
    static Poses table() {
        Poses p;
        for (const char* t : {tag::Ball, tag::Player, tag::Opponent})
            for (GameObject* o : GameObject::findGameObjectsWithTag(t)) p[o->id()] = o->transform().localPose();
        return p;
    }
    static Poses shownByReplay() {
        Poses p;
        for (const GoalReplay::Shown& s : replay().lastShown()) p[s.object] = s.pose;
        return p;
    }

    // The first side's shot from the kick-off's end of things: the kick-off already played, the
    // ball before the computer's goal with its keeper out of the way, a unit behind it. Returns
    // the table as the shot leaves it, and steps until the goal.
    Poses scoreAGoal() {
        open();
        h.stepSeconds(1.2);
        G::kickOff = KickOff{};  // the kick-off is over: this goal counts
        put(ball(), {11.0f, -0.81f});
        put(unit(3), {8.0f, -0.81f});
        for (GameObject* o : GameObject::findGameObjectsWithTag(tag::Opponent))
            if (o->transform().position().x > 10.0f) put(*o, {o->transform().position().x - 6.0f, 5.5f});
        h.step(2);
        const glm::vec3 from = unit(3).transform().position();
        h.drag(h.screenOf(from), h.screenOf(from - glm::vec3(3.0f, 0, 0)), 8);
        const Poses atShot = table();  // released in the drag's last frame: nothing has moved yet
        EXPECT_EQ(G::playerShoots, 1);
        EXPECT_TRUE(h.stepUntil([] { return G::goalHappened; }, 60 * 3)) << "the shot goes in";
        EXPECT_EQ(G::playerGoals, 1);
        return atShot;
    }
};

// The whole replay, watched to its end: it starts at the shot, ends on the goal, lasts 2 to 3 s,
// and while it runs the match stands still under its mark.
TEST_F(GoalReplayScene, AGoalIsReplayedFromTheShotToTheGoalWhileTheMatchStandsStill) {
    const Poses atShot = scoreAGoal();
    const Poses atGoal = table();
    EXPECT_FALSE(shown(object::GoalReplayMark)) << "the goal banner comes first";
    ASSERT_TRUE(h.stepUntil([] { return replay().playing(); }, 60 * 3));
    EXPECT_TRUE(shown(object::GoalReplayMark));
    EXPECT_EQ(shownByReplay(), atShot) << "it opens on the table as the shot left it";

    const Poses live = table();
    const std::string clock = textOf("timeText");
    const double gameTime = Time::timeSinceLevelLoad();
    int frames = 1;
    Poses last = shownByReplay();
    while (replay().playing() && frames < 60 * 4) {
        h.step();
        if (!replay().playing()) break;
        ++frames;
        last = shownByReplay();
        EXPECT_EQ(table(), live) << "the live table stands still under the replay, frame " << frames;
        EXPECT_EQ(textOf("timeText"), clock);
        EXPECT_EQ(Time::timeSinceLevelLoad(), gameTime);
        ASSERT_TRUE(shown(object::GoalReplayMark));
    }
    EXPECT_GE(frames, 2 * 60 - 1);
    EXPECT_LE(frames, 3 * 60 + 1);
    EXPECT_EQ(last, atGoal) << "it ends with the pieces exactly where the goal found them";

    // Over: the mark goes, the match goes on from where it stood, and the kick-off goes to the CPU.
    EXPECT_FALSE(shown(object::GoalReplayMark));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    h.step();
    EXPECT_GT(Time::timeSinceLevelLoad(), gameTime);
    ASSERT_TRUE(h.stepUntil([] { return !G::goalHappened; }, 60 * 5));
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_EQ(G::playerGoals, 1);
}

// A tap anywhere skips it at once; the pause stops it as it stops the match, and it goes on after.
TEST_F(GoalReplayScene, ATapSkipsTheReplayAndThePauseHoldsIt) {
    for (bool pauseFirst : {false, true}) {
        scoreAGoal();
        ASSERT_TRUE(h.stepUntil([] { return replay().playing(); }, 60 * 3));
        const Poses live = table();
        if (pauseFirst) {
            h.pressKey(Key::P);
            h.step(60 * 4);  // longer than any replay
            EXPECT_TRUE(replay().playing()) << "paused, it waits";
            EXPECT_EQ(table(), live);
            h.pressKey(Key::P);
            EXPECT_TRUE(replay().playing());
            EXPECT_EQ(Time::timeScale(), 0.0f) << "unpaused into the replay, the match still stands";
        }
        // The press ends it in its own frame; the goal's sequence goes on from there.
        h.pointerDown(h.screenOf({0.0f, 4.0f, -0.5f}));
        h.step();
        EXPECT_FALSE(replay().playing()) << "pause first " << pauseFirst;
        EXPECT_FALSE(shown(object::GoalReplayMark));
        EXPECT_EQ(Time::timeScale(), 1.0f);
        h.pointerUp(h.screenOf({0.0f, 4.0f, -0.5f}));
        ASSERT_TRUE(h.stepUntil([] { return !G::goalHappened; }, 60 * 5));
        EXPECT_TRUE(G::opponentsTurn);
    }
}

// Paused in the replay, the pause panel's MENU leaves it: the menu does not stand still (the pause
// kept the replay's standing time to give back; a match opened again sets its own).
class LeavingThePausedReplay : public GoalReplayScene {
protected:
    void leaveBy(const std::string& button, const std::string& scene) {
        scoreAGoal();
        ASSERT_TRUE(h.stepUntil([] { return replay().playing(); }, 60 * 3));
        h.pressKey(Key::P);
        ASSERT_EQ(Time::timeScale(), 0.0f);
        GameObject* b = nullptr;
        for (Transform* c : named("pausePlane")->transform().children())
            if (c->gameObject().name() == button) b = &c->gameObject();
        ASSERT_NE(b, nullptr);
        h.tap(h.screenOf(b->transform().position()));
        h.step(2);
        EXPECT_EQ(Engine::current().activeSceneName(), scene);
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
};

TEST_F(LeavingThePausedReplay, ForTheMenu) { leaveBy(object::MenuBtn, scene::Menu); }

// A run that shows nothing (headless, and every test that does not ask) has no replay and keeps
// nothing: the goal goes on to the kick-off as it always did.
TEST_F(GoalReplayScene, ARunThatShowsNothingHasNoReplay) {
    GoalReplay::shownInThisRun = false;
    scoreAGoal();
    EXPECT_EQ(replay().steps(), 0);
    int frames = 0;
    while (G::goalHappened && frames < 60 * 6) {
        h.step();
        ++frames;
        ASSERT_FALSE(replay().playing());
        ASSERT_FALSE(shown(object::GoalReplayMark));
    }
    EXPECT_FALSE(G::goalHappened);
}

}  // namespace
}  // namespace fb::test
