#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/BallManager.h"
#include "pieces/OpponentUnitController.h"
#include "pieces/playerColliderManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "scenes/sound/GameSounds.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

// The ball alone on an empty board, on frames of exactly one physics step.
class BallAlone : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    BallAlone() { G::playersTurn = G::opponentsTurn = G::goalHappened = false; }

    std::unique_ptr<Harness> h;

    /// `obstacleTag` empty: no obstacle; otherwise a fixed disc tagged so at (2, 0).
    void open(glm::vec3 at, const std::string& obstacleTag = "") {
        h.reset();  // one engine at a time
        HarnessOptions o;
        o.frameSeconds = kStep;
        h = std::make_unique<Harness>(std::move(o));
        static int scenes = 0;
        const std::string name = "ball-alone-" + std::to_string(++scenes);
        SceneRegistry::add(name, [at, obstacleTag] {
            auto& b = GameObject::create(tag::Ball);
            b.setTag(tag::Ball);
            b.transform().setPosition(at);
            b.addComponent<RigidBody>();  // mass 1
            auto& c = b.addComponent<CircleCollider>();
            c.radius = 0.42f;
            c.material.bounciness = 0.75f;
            b.addComponent<AudioSource>();
            b.addComponent<BallManager>().ballHitPost = GameSounds::postHit();
            if (!obstacleTag.empty()) {
                auto& post = GameObject::create("obstacle");
                post.setTag(obstacleTag);
                post.transform().setPosition({2, 0, -0.5f});
                post.addComponent<CircleCollider>().radius = 0.3f;
            }
        });
        h->loadScene(name);
    }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static RigidBody& body() { return *ball().getComponent<RigidBody>(); }
    static AudioSource& source() { return *ball().getComponent<AudioSource>(); }
};

TEST_F(BallAlone, BorderPushesAreUnitForcesAddedAfterTheFrame) {
    struct Case {
        glm::vec2 at;
        glm::vec2 push;
    };
    const Case cases[] = {
        {{16, 0}, {0, 0}},     // in front of the goal mouth
        {{16, 3}, {-1, 0}},    // beside the mouth
        {{16, 8}, {-1, -1}},   // corner: both pushes in the same frame
        {{16, 2.7f}, {0, 0}},  // mouth edge itself is not beside it
        {{15.3f, 5}, {0, 0}},  // on the end line
        {{-16, -5}, {1, 0}},
        {{-16, -10}, {1, 1}},
        {{0, 7.8f}, {0, 0}},   // on the top line
        {{0, 7.81f}, {0, -1}},
        {{0, -9.8f}, {0, 0}},  // on the bottom line
        {{0, -10}, {0, 1}},
    };
    // One step of a unit force on a unit mass, then the damping of a ball at rest (2 per second).
    const float dv = kStep / (1.0f + kStep * 2.0f);
    for (const Case& c : cases) {
        open({c.at, -0.5f});
        h->step();  // the force goes in after this frame's updates...
        EXPECT_EQ(body().velocity(), glm::vec3(0.0f)) << c.at.x << ", " << c.at.y;
        h->step();  // ...and acts in the next physics step
        const glm::vec3 v = body().velocity();
        EXPECT_NEAR(v.x, c.push.x * dv, 1e-6f) << c.at.x << ", " << c.at.y;
        EXPECT_NEAR(v.y, c.push.y * dv, 1e-6f) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(BallAlone, BallIsHeldAtTheTableHeight) {
    open({1, 2, -0.7f});
    h->step();
    EXPECT_EQ(ball().transform().position(), glm::vec3(1, 2, -0.5f));
}

TEST_F(BallAlone, NearlyStillBallBrakesHarder) {
    struct Case {
        glm::vec3 velocity;
        float drag;
    };
    for (const Case& c : {Case{{0.5f, 0, 0}, 0.9f}, Case{{0, -0.4999f, 0}, 2.0f}, Case{{0, 0, 0}, 2.0f},
                          Case{{-6, 3, 0}, 0.9f}}) {
        open({0, 0, -0.5f});
        Time::setTimeScale(0);  // no physics step changes the speed before it is read
        body().setVelocity(c.velocity);
        h->step();
        EXPECT_FLOAT_EQ(body().drag(), c.drag) << c.velocity.x << ", " << c.velocity.y;
        EXPECT_FLOAT_EQ(ball().getComponent<BallManager>()->ballSpeed, glm::length(c.velocity));
    }
}

TEST_F(BallAlone, OnlyThePostsSound) {
    for (const char* tag : {tag::GatePost, "Untagged", tag::Player}) {
        open({0, 0, -0.5f}, tag);
        body().setVelocity({6, 0, 0});
        h->step(30);
        ASSERT_LT(body().velocity().x, 0.0f) << tag;  // it did bounce off
        const bool post = std::string(tag) == tag::GatePost;
        EXPECT_EQ(source().mainVoice() != 0, post) << tag;
        if (post) {
            EXPECT_EQ(source().clip, GameSounds::postHit());
        }
    }
}

TEST_F(BallAlone, ContactSoundDoesNotCutOffOneAlreadyPlaying) {
    open({0, 0, -0.5f});
    const auto longKnock = AudioClip::fromSamples("long knock", std::vector<float>(44100, 0.1f));  // 1 s
    const auto other = AudioClip::fromSamples("other", std::vector<float>(4410, 0.1f));
    auto& bm = *ball().getComponent<BallManager>();
    playContactSound(bm, longKnock);
    const int voice = source().mainVoice();
    EXPECT_TRUE(source().isPlaying());
    EXPECT_EQ(h->audio().playCount(), 1);

    h->step(10);
    playContactSound(bm, other);
    EXPECT_EQ(source().clip, other);  // the clip is swapped for the next knock...
    EXPECT_EQ(source().mainVoice(), voice);  // ...but the sounding one goes on
    EXPECT_EQ(h->audio().playCount(), 1);

    h->step(50);
    ASSERT_FALSE(source().isPlaying());
    playContactSound(bm, other);
    EXPECT_EQ(h->audio().playCount(), 2);
    EXPECT_EQ(h->audio().playingClipNames(), std::vector<std::string>{"other"});
}

// ---- on the match screen ----

class BallInMatch : public GameFixture {
protected:
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static glm::vec3 gate(const char* tag) { return GameObject::findWithTag(tag)->transform().position(); }
    /// Opens the match and waits until both sides stand in formation.
    void openSettled() {
        open();
        h.stepSeconds(1.5);
        OpponentAI::opponentCanShoot = false;  // the computer stays still unless a test hands it the turn
    }
    static void place(GameObject& o, glm::vec2 at, glm::vec2 velocity = {0, 0}) {
        o.transform().setPosition({at, -0.5f});
        o.getComponent<RigidBody>()->setVelocity({velocity, 0});
    }
};

TEST_F(BallInMatch, ShotOnGoalCountsWithinEightOfTheOtherSidesGoal) {
    enum Turn { Players, Opponents };
    struct Case {
        const char* what;
        Turn turn;
        const char* gateTag;
        float distance;
        bool goalShown;
        int playerCount, opponentCount;
    };
    const Case cases[] = {
        {"first side, exactly 8", Players, tag::OpponentGoalTrigger, 8.0f, false, 1, 0},
        {"first side, 8.01", Players, tag::OpponentGoalTrigger, 8.01f, false, 0, 0},
        {"first side, own goal", Players, tag::PlayerGoalTrigger, 3.0f, false, 0, 0},
        {"computer, exactly 8", Opponents, tag::PlayerGoalTrigger, 8.0f, false, 0, 1},
        {"computer, 8.01", Opponents, tag::PlayerGoalTrigger, 8.01f, false, 0, 0},
        {"computer, own goal", Opponents, tag::OpponentGoalTrigger, 3.0f, false, 0, 0},
        {"during a goal", Players, tag::OpponentGoalTrigger, 3.0f, true, 0, 0},
    };
    for (const Case& c : cases) {
        openSettled();
        G::playersTurn = c.turn == Players;
        G::opponentsTurn = c.turn == Opponents;
        G::goalHappened = c.goalShown;
        G::shotToGateArmed = c.turn == Players ? 1 : 2;  // the side to move has just shot
        const glm::vec3 g = gate(c.gateTag);
        const float inwards = g.x > 0 ? -1.0f : 1.0f;
        ball().transform().setPosition({g.x + inwards * c.distance, g.y, g.z});
        h.step();
        EXPECT_EQ(G::playerShootToGate, c.playerCount) << c.what;
        EXPECT_EQ(G::opponentShootToGate, c.opponentCount) << c.what;
    }
}

TEST_F(BallInMatch, EachShotCountsOnGoalOnceAndARestingBallOrAPassNever) {
    openSettled();
    ASSERT_TRUE(G::playersTurn);
    const glm::vec3 cpuGoal = gate(tag::OpponentGoalTrigger), ownGoal = gate(tag::PlayerGoalTrigger);
    // Flicks a unit of the first side away from the ball (the test moves the ball itself).
    auto flick = [&](float drag) {
        GameObject& u = *GameObject::findGameObjectsWithTag(tag::Player).at(1);
        const glm::vec3 from = u.transform().position();
        h.drag(h.screenOf(from), h.screenOf(from + glm::vec3(0, drag, 0)), 6);
    };

    // The first side's turn opens with the ball at rest near the computer's goal: no shot, no count.
    place(ball(), {cpuGoal.x - 5, cpuGoal.y});
    h.stepSeconds(6);
    EXPECT_EQ(G::playerShootToGate, 0);
    // A pass is not a shot.
    flick(1.0f);
    ASSERT_EQ(G::playerPasses, 1);
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 5));
    EXPECT_EQ(G::playerShootToGate, 0);

    // A shot while the ball is there counts once, however long the ball stays in that turn.
    controller().setNewRound(2);
    OpponentAI::opponentCanShoot = false;
    flick(3.0f);
    ASSERT_EQ(G::playerShoots, 1);
    place(ball(), {cpuGoal.x - 5, cpuGoal.y});
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 5));
    EXPECT_EQ(G::playerShootToGate, 1);
    // The next turn of the first side without a shot adds nothing.
    controller().setNewRound(2);
    OpponentAI::opponentCanShoot = false;
    place(ball(), {cpuGoal.x - 4, cpuGoal.y});
    h.stepSeconds(6);
    EXPECT_EQ(G::playerShootToGate, 1);

    // The computer's turn with the ball resting near the first side's goal: nothing until it shoots.
    controller().setNewRound(1);
    OpponentAI::opponentCanShoot = false;
    ASSERT_TRUE(G::opponentsTurn);
    place(ball(), {ownGoal.x + 5, ownGoal.y});
    h.stepSeconds(6);
    EXPECT_EQ(G::opponentShootToGate, 0);
    OpponentAI::opponentCanShoot = true;
    ASSERT_TRUE(h.stepUntil([] { return G::opponentShoots + G::opponentPasses == 1; }, 60 * 3));
    h.stepSeconds(3);
    EXPECT_EQ(G::opponentShoots, 1);
    EXPECT_EQ(G::opponentShootToGate, 1);
    EXPECT_EQ(G::playerShootToGate, 1);
}

TEST_F(BallInMatch, BallInAGoalReportsTheScorerInEitherMode) {
    struct Case {
        int mode;
        const char* trigger;
        int playerGoals, opponentGoals;
    };
    for (const Case& c : {Case{0, tag::OpponentGoalTrigger, 1, 0}, Case{0, tag::PlayerGoalTrigger, 0, 1},
                          Case{1, tag::OpponentGoalTrigger, 1, 0}, Case{1, tag::PlayerGoalTrigger, 0, 1}}) {
        set(key::GameMode, c.mode);
        openSettled();
        ball().transform().setPosition(gate(c.trigger));
        h.step(3);
        EXPECT_TRUE(G::goalHappened) << c.mode << " " << c.trigger;
        h.step(30);
        EXPECT_EQ(G::playerGoals, c.playerGoals) << c.mode << " " << c.trigger;
        EXPECT_EQ(G::opponentGoals, c.opponentGoals) << c.mode << " " << c.trigger;
    }
}

TEST_F(BallInMatch, AGoalNeedsTheWholeBallOverTheLine) {
    struct Case {
        float past;  // how far the ball's centre is beyond the end line
        bool goal;
    };
    // The ball's radius is 0.42: its back leaves the line when its centre is 0.42 past.
    for (const Case& c : {Case{0.0f, false}, Case{0.3f, false}, Case{0.4f, false}, Case{0.45f, true}, Case{1.0f, true}}) {
        for (int side : {-1, 1}) {
            openSettled();
            // Low in the mouth, clear of the units that guard its middle.
            place(ball(), {side * (15.3f + c.past), -3.8f});
            h.step(3);
            EXPECT_EQ(G::goalHappened, c.goal) << "centre " << c.past << " past the line, side " << side;
        }
    }
}

TEST_F(BallInMatch, TheNetHoldsAHardShot) {
    for (int side : {-1, 1}) {
        openSettled();
        // The hardest shot a disc gives the ball, straight at the back of the goal.
        place(ball(), {side * 14.6f, -3.8f}, {side * 60.0f, 0.0f});
        ASSERT_TRUE(h.stepUntil([] { return G::goalHappened; }, 60));
        // Through the celebration, until the ball is put back on its spot, it stays in the goal.
        float nearest = 99.0f;
        for (int f = 0; f < 90; ++f) {
            h.step();
            nearest = std::min(nearest, std::abs(ball().transform().position().x) - 15.3f);
        }
        EXPECT_GT(nearest, 0.42f) << "the ball came back out of the net, side " << side;
    }
}

TEST_F(BallInMatch, UnitsKnockOnlyWhenTheyMeetTheBall) {
    struct Case {
        const char* what;
        const char* moverTag;
        const char* targetTag;  // "ball" or a side's tag
        bool knock;
    };
    for (const Case& c : {Case{"human on computer", tag::Player, tag::Opponent, false},
                          Case{"human on human", tag::Player, tag::Player, false},
                          Case{"computer on human", tag::Opponent, tag::Player, false},
                          Case{"human on ball", tag::Player, tag::Ball, true},
                          Case{"computer on ball", tag::Opponent, tag::Ball, true}}) {
        openSettled();
        const std::vector<GameObject*> movers = GameObject::findGameObjectsWithTag(c.moverTag);
        GameObject& mover = *movers.at(0);
        GameObject& target = std::string(c.targetTag) == tag::Ball        ? ball()
                             : std::string(c.targetTag) == c.moverTag ? *movers.at(1)
                                                                       : *GameObject::findWithTag(c.targetTag);
        place(mover, {-1, 5}, {8, 0});
        place(target, {1.2f, 5});
        h.step(20);
        ASSERT_GT(target.getComponent<RigidBody>()->velocity().x, 0.5f) << c.what;  // they did meet
        auto* moverSound = mover.getComponent<AudioSource>();
        auto* targetSound = target.getComponent<AudioSource>();
        EXPECT_EQ(moverSound->mainVoice() != 0, c.knock) << c.what;
        if (c.knock) {
            EXPECT_EQ(moverSound->clip, GameSounds::ballHit()) << c.what;
        }
        EXPECT_EQ(targetSound->mainVoice(), 0) << c.what;  // nobody's source but the unit's
    }
}

TEST_F(BallInMatch, ComputerRingsShowOnItsTurnOutsideGoals) {
    struct Case {
        bool opponentsTurn, goal, shown;
    };
    openSettled();
    const std::vector<GameObject*> units = GameObject::findGameObjectsWithTag(tag::Opponent);
    ASSERT_EQ(units.size(), 5u);
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                          Case{true, false, true}, Case{false, true, false}}) {
        G::opponentsTurn = c.opponentsTurn;
        G::playersTurn = !c.opponentsTurn;
        G::goalHappened = c.goal;
        h.step();
        for (GameObject* u : units) {
            GameObject* ring = u->getComponent<OpponentUnitController>()->selectionCircle.get();
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->getComponent<Renderer>()->enabled(), c.shown)
                << "turn " << c.opponentsTurn << " goal " << c.goal;
        }
    }
}

}  // namespace
}  // namespace fb::test
