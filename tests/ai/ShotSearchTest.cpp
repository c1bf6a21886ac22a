// HARD's search: the copy of the physics world it plays on, what it finds from set positions,
// that it depends only on its input, and how the computer plays it on the match screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ai/OpponentAI.h"
#include "ai/ShotSearch.h"
#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Random.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

class Hard : public GameFixture {
protected:
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    OpponentAI& ai() { return *GameObject::findWithTag(tag::OpponentAI)->getComponent<OpponentAI>(); }
    static std::vector<GameObject*> side(const char* tag) { return GameObject::findGameObjectsWithTag(tag); }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static int shotsTaken() { return G::opponentShoots + G::opponentPasses; }

    void openHard() {
        set(key::CpuLevel, 2);
        open();
        h.stepSeconds(1.5);  // past the kick-off glide
    }
    static void put(GameObject& o, glm::vec2 at) {
        o.transform().setPosition({at, -0.5f});
        if (auto* rb = o.getComponent<RigidBody>()) {
            rb->setVelocity(glm::vec3(0.0f));
            rb->setAngularVelocity(0);
        }
    }
    /// Sets the pieces down: the ball, the computer's units in order, the human's in order.
    void lineUp(glm::vec2 b, const std::vector<glm::vec2>& cpu, const std::vector<glm::vec2>& human) {
        G::kickOff = KickOff{};  // a table in the middle of play, not a kick-off
        put(ball(), b);
        const auto c = side(tag::Opponent), p = side(tag::Player);
        for (size_t i = 0; i < c.size() && i < cpu.size(); ++i) put(*c[i], cpu[i]);
        for (size_t i = 0; i < p.size() && i < human.size(); ++i) put(*p[i], human[i]);
        h.step();
    }
    /// The rule's shot (NORMAL's) from the table as it stands, and the unit it picks.
    OpponentAI::ShotPlan ruleShotNow(GameObject** shooter) {
        std::vector<GameObject*> live;
        std::vector<OpponentAI::ShotUnit> units;
        for (const ObjectRef& r : OpponentAI::myTeam)
            if (GameObject* u = r.get()) {
                live.push_back(u);
                units.push_back({u->transform().position(), u->transform().localScale().z});
            }
        RandomSource rng(1);  // outside a shoot-out it only draws a coefficient nothing reads
        const OpponentAI::ShotPlan plan = OpponentAI::planShot(units, ball().transform().position(),
                                                               ai().PlayerBasketCenter->transform().position(),
                                                               ai().shootPower, 7, false, rng);  // team 0: power 7
        *shooter = plan.shooter >= 0 ? live[static_cast<size_t>(plan.shooter)] : nullptr;
        return plan;
    }
    /// The search the computer would run now, with the strengths it uses.
    static ShotSearchInput computerSearch(float wait = 1.0f) {
        std::optional<ShotSearchInput> in = ShotSearchInput::fromScene(
            side(tag::Opponent), side(tag::Player), ball(), *GameObject::findWithTag(tag::PlayerGoalTrigger),
            *GameObject::findWithTag(tag::OpponentGoalTrigger));
        EXPECT_TRUE(in);
        in->waitSeconds = wait;
        in->maxStrength = OpponentAI::ruleStrength(40, 7);
        in->minStrength = 0.3f * in->maxStrength;
        in->rivalStrength = 42.0f * (1 + 7 / 35.0f) * 0.85f;
        in->seed = 5;
        return *in;
    }
    /// How many of the human side's most direct shots at the computer's goal (each unit, at the
    /// middle and both sides of the mouth, full strength) would score from the table as it stands.
    int directRepliesThatScore() {
        GameObject& goal = *GameObject::findWithTag(tag::OpponentGoalTrigger);
        const WorldCopy copy = h.engine().physics().copy();
        const int b = copy.indexOf(ball().id()), t = copy.indexOf(goal.id());
        const glm::vec2 mouth(goal.transform().position());
        int goals = 0;
        for (GameObject* u : side(tag::Player))
            for (float across : {0.0f, 1.8f, -1.8f}) {
                SimWorld w(copy);
                const int i = copy.indexOf(u->id());
                const glm::vec2 at(w.body(b).GetPosition().x, w.body(b).GetPosition().y);
                const glm::vec2 contact = at - glm::normalize(mouth + glm::vec2(0, across) - at) * 1.15f;
                const glm::vec2 from(w.body(i).GetPosition().x, w.body(i).GetPosition().y);
                const glm::vec2 shot = glm::normalize(contact - from) * 38.76f;
                w.body(i).ApplyLinearImpulseToCenter({shot.x, shot.y}, true);
                bool in = false;
                for (int s = 0; s < 150 && !in; ++s) {
                    w.step(0.02f);
                    for (const auto& [sensor, other] : w.sensorStarts()) in |= sensor == t && other == b;
                }
                goals += in;
            }
        return goals;
    }
    static bool same(const ShotChoice& a, const ShotChoice& b) {
        return a.shooter == b.shooter && std::memcmp(&a.impulse, &b.impulse, sizeof a.impulse) == 0 &&
               std::memcmp(&a.score, &b.score, sizeof a.score) == 0 && a.candidates == b.candidates &&
               a.replies == b.replies;
    }
};

TEST_F(Hard, ACopyOfTheWorldStepsLikeItAndReportsTheGoalTrigger) {
    openHard();
    lineUp({0.0f, -1.0f}, {{3, 2}, {5, -4}, {6, 0}, {9, 3}, {12, -1}}, {{-3, 2}, {-5, -4}, {-6, 0}, {-9, 3}, {-12, 5}});
    PhysicsWorld& live = h.engine().physics();
    const WorldCopy copy = live.copy();
    const int b = copy.indexOf(ball().id());
    const int goal = copy.indexOf(GameObject::findWithTag(tag::PlayerGoalTrigger)->id());
    ASSERT_GE(b, 0);
    ASSERT_GE(goal, 0);
    EXPECT_EQ(copy.bodies.size(), live.bodyCount());

    // A copy of a copy steps bit for bit alike; a copy of the live world stays close to it.
    SimWorld first(copy);
    const WorldCopy again = first.copy();
    SimWorld second(again);
    GameObject& unit = *side(tag::Opponent)[2];
    const int u = copy.indexOf(unit.id());
    const b2Vec2 shot{-30.0f, 2.0f};
    first.body(u).ApplyLinearImpulseToCenter(shot, true);
    second.body(u).ApplyLinearImpulseToCenter(shot, true);
    unit.getComponent<RigidBody>()->addForce({shot.x, shot.y, 0}, ForceMode::Impulse);
    for (int s = 0; s < 60; ++s) {
        first.step(0.02f);
        second.step(0.02f);
        live.step(0.02f);
    }
    for (size_t i = 0; i < copy.bodies.size(); ++i) {
        const b2Vec2 p1 = first.body(i).GetPosition(), p2 = second.body(i).GetPosition();
        EXPECT_EQ(std::memcmp(&p1, &p2, sizeof p1), 0) << i;
    }
    const glm::vec3 moved = unit.transform().position();
    EXPECT_NEAR(first.body(u).GetPosition().x, moved.x, 0.05f);
    EXPECT_NEAR(first.body(u).GetPosition().y, moved.y, 0.05f);
    EXPECT_LT(moved.x, copy.bodies[u].position.x - 5.0f);  // it really went

    // The ball driven over the line shows up as entering the trigger.
    SimWorld w(copy);
    w.body(b).SetTransform({-13.0f, -1.0f}, 0);
    w.body(b).SetLinearVelocity({-20.0f, 0.0f});
    bool entered = false;
    for (int s = 0; s < 30 && !entered; ++s) {
        w.step(0.02f);
        for (const auto& [sensor, other] : w.sensorStarts()) entered |= sensor == goal && other == b;
    }
    EXPECT_TRUE(entered);
}

TEST_F(Hard, FindsTheOneShotIntoAnEmptyGoalAndTheComputerScoresIt) {
    openHard();
    // Only the unit at (-4, -2) stands behind the ball for the goal at -x; the human's side is away up the pitch.
    lineUp({-8.5f, -1.0f}, {{-12.0f, 5.5f}, {-4.0f, -2.0f}, {-12.5f, -8.0f}, {-13.0f, 6.5f}, {-11.5f, -7.0f}},
           {{4, 6.5f}, {7, 6.5f}, {10, 6.5f}, {13, 6.5f}, {1, 6.5f}});
    const ShotChoice c = searchShot(computerSearch(), 4);
    EXPECT_GE(c.candidates, 200);
    EXPECT_EQ(c.shooter, 1);
    EXPECT_TRUE(c.scores);

    const int before = shotsTaken();
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, 90));
    EXPECT_EQ(ai().bestShooter.get(), side(tag::Opponent)[1]);
    EXPECT_TRUE(ai().lastSearch().scores);
    EXPECT_TRUE(h.stepUntil([] { return G::opponentGoals == 1; }, 180));
}

TEST_F(Hard, AtAKickOffPassesUpTheShotStraightIntoTheGoal) {
    openHard();
    // The table of the test above, as a kick-off: the one shot would go straight in and not count.
    lineUp({-8.5f, -1.0f}, {{-12.0f, 5.5f}, {-4.0f, -2.0f}, {-12.5f, -8.0f}, {-13.0f, 6.5f}, {-11.5f, -7.0f}},
           {{4, 6.5f}, {7, 6.5f}, {10, 6.5f}, {13, 6.5f}, {1, 6.5f}});
    G::kickOff.start();
    const ShotSearchInput in = computerSearch();
    ASSERT_TRUE(in.kickOff);
    const ShotChoice c = searchShot(in, 4);
    EXPECT_GE(c.candidates, 200);
    EXPECT_FALSE(c.scores);
    // The same shot the search took above, played by hand: it goes in and is ruled out.
    const int before = shotsTaken();
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, 90));
    h.stepSeconds(3);
    EXPECT_EQ(G::opponentGoals, 0);
}

TEST_F(Hard, PrefersTheSafeShotToTheObviousOneThatLeavesItsGoalOpen) {
    // Only the computer's keeper stands behind the ball; the rule sends it up the pitch at full
    // strength. Three of the human's units guard their goal, so there is no easy goal to go for.
    for (int level : {1, 2}) {
        SCOPED_TRACE(level == 1 ? "NORMAL" : "HARD");
        set(key::CpuLevel, level);
        open();
        h.stepSeconds(1.5);
        lineUp({9, -3}, {{13.5f, -1}, {-2, 6}, {-2, -8}, {-8, 6.5f}, {-8, -8.5f}},
               {{1, -5}, {-13.5f, -3}, {-13.5f, -1}, {-13.5f, 1}, {-4, 6}});
        if (level == 2) {
            // A table where the replies matter: the full search tries them on its finalists.
            ShotSearchInput full = computerSearch();
            full.prune = false;
            EXPECT_GT(searchShot(full, 2).replies, 0);
        }
        const int before = shotsTaken();
        controller().setNewRound(1);
        ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, 90));
        EXPECT_EQ(ai().bestShooter.get(), side(tag::Opponent)[0]);  // the keeper plays either way
        h.stepSeconds(3.3);  // the human's turn is about to come
        ASSERT_EQ(G::opponentGoals + G::playerGoals, 0);
        if (level == 1) {
            EXPECT_GT(directRepliesThatScore(), 0) << "the obvious shot leaves the goal open";
        } else {
            EXPECT_EQ(directRepliesThatScore(), 0) << "HARD's shot leaves no easy reply";
        }
    }
}

TEST_F(Hard, TheSameSeedAndWorldGiveTheSameShotWhateverTheThreads) {
    openHard();
    h.stepSeconds(0.5);
    const ShotSearchInput in = computerSearch();
    const ShotChoice alone = searchShot(in, 1);
    ASSERT_GE(alone.shooter, 0);
    EXPECT_GE(alone.candidates, 200);
    EXPECT_TRUE(same(searchShot(in, 4), alone));
    {
        // Other threads keep every core busy while it searches.
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (int i = 0; i < 6; ++i)
            busy.emplace_back([&] {
                volatile double x = 1;
                while (!stop) x = x * 1.0000001 + 1e-9;
            });
        EXPECT_TRUE(same(searchShot(in, 3), alone));
        ShotSearchJob job(in, 2);
        EXPECT_TRUE(same(job.take(), alone));
        stop = true;
        for (std::thread& t : busy) t.join();
    }
    // The input is all it reads: the scene may change meanwhile.
    ShotSearchJob job(in);
    put(ball(), {5, 5});
    h.step(10);
    EXPECT_TRUE(same(job.take(), alone));
    ShotSearchInput other = in;
    other.seed = 6;
    EXPECT_EQ(searchShot(other, 4).candidates, alone.candidates);
}

// The search skips what cannot change its choice: simulations go on no longer than the table
// moves, and finalists that can no longer win meet no replies. On tables set at random (some still
// rolling when the wait begins, some asleep) it chooses the very shot the full search chooses, with
// less work.
TEST_F(Hard, CuttingWhatCannotChangeTheChoiceChoosesTheFullSearchsShotOnEveryTable) {
    openHard();
    RandomSource rng(11);
    auto spot = [&] { return glm::vec2(rng.range(-14.0f, 14.0f), rng.range(-9.0f, 7.0f)); };
    long steps = 0, fullSteps = 0;
    int replies = 0, fullReplies = 0, goals = 0;
    for (int table = 0; table < 24; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        std::vector<glm::vec2> cpu, human;
        for (int i = 0; i < 5; ++i) cpu.push_back(spot());
        for (int i = 0; i < 5; ++i) human.push_back(spot());
        const glm::vec2 b = spot();
        if (table % 3 == 1) {  // units touching each other and the ball
            cpu[1] = b + glm::vec2(1.27f, 0.0f);
            human[1] = cpu[1] + glm::vec2(0.0f, 1.7f);
        }
        lineUp(b, cpu, human);
        if (table % 3 == 0) {  // the ball still rolling as the wait begins
            ball().getComponent<RigidBody>()->setVelocity({rng.range(-9.0f, 9.0f), rng.range(-9.0f, 9.0f), 0});
            h.step(3);
        }
        if (table % 3 == 1) h.stepSeconds(3);
        ShotSearchInput in = computerSearch();
        if (table % 3 == 1) {
            // The table asleep, one unit pressed into the ball: a world built from it has a contact
            // to make first (one that wakes its bodies in some Box2D releases).
            for (WorldCopy::Body& body : in.world.bodies) body.awake = false;
            WorldCopy::Body& unit = in.world.bodies[in.own[1]];
            b2Vec2 into = in.world.bodies[in.ball].position - unit.position;
            into.Normalize();
            unit.position += 0.15f * into;
        }
        in.seed = static_cast<uint32_t>(table);
        ShotSearchInput full = in;
        full.prune = false;
        const ShotChoice cut = searchShot(in, 3), all = searchShot(full, 3);
        ASSERT_GE(all.shooter, 0);
        EXPECT_EQ(cut.shooter, all.shooter);
        EXPECT_EQ(std::memcmp(&cut.impulse, &all.impulse, sizeof cut.impulse), 0);
        EXPECT_EQ(std::memcmp(&cut.score, &all.score, sizeof cut.score), 0);
        EXPECT_EQ(cut.scores, all.scores);
        EXPECT_EQ(cut.candidates, all.candidates);
        EXPECT_LE(cut.replies, all.replies);
        EXPECT_LE(cut.steps, all.steps);
        steps += cut.steps;
        fullSteps += all.steps;
        replies += cut.replies;
        fullReplies += all.replies;
        goals += all.scores;
    }
    EXPECT_LT(steps, fullSteps);
    EXPECT_LT(replies, fullReplies);
    EXPECT_GT(fullReplies, 0);
    EXPECT_GT(goals, 0);  // tables where the shot goes in, and tables where it does not
    EXPECT_LT(goals, 24);
}

TEST_F(Hard, ShootsOneSecondIntoItsTurnNoHarderThanTheRuleAndHandsOver) {
    openHard();
    // The human's units fill their goal mouth, so the shot does not end in a goal.
    lineUp({-2.0f, -1.0f}, {{3, 2}, {5, -4}, {6, 0}, {9, 3}, {12, -1}},
           {{-14.4f, -3.65f}, {-14.4f, -1.93f}, {-14.4f, -0.21f}, {-14.4f, 1.51f}, {-8, 5}});
    const int before = shotsTaken();
    const double t0 = Time::time();
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, 90));
    EXPECT_NEAR(Time::time() - t0, 1.0, 0.04);
    GameObject* shooter = ai().bestShooter.get();
    ASSERT_NE(shooter, nullptr);
    const glm::vec3 v = shooter->getComponent<RigidBody>()->velocity();
    EXPECT_LE(glm::length(v), OpponentAI::ruleStrength(40, 7) + 1e-3f);  // team 0 (power 7), unit mass
    EXPECT_EQ(glm::normalize(v), glm::normalize(ai().directionToTarget));
    // The shot is the search's: all 240 shots tried, the best one played.
    EXPECT_EQ(ai().lastSearch().candidates, 240);
    EXPECT_EQ(glm::vec2(ai().directionToTarget), ai().lastSearch().impulse);
    EXPECT_TRUE(G::shootHappened);
    h.stepSeconds(3.6);
    ASSERT_EQ(G::opponentGoals, 0);
    EXPECT_TRUE(G::playersTurn);
    EXPECT_EQ(ai().shotsStarted(), 1);

    // A table without goals gives the search nothing to aim at: the rule's shot goes instead.
    for (const char* tag : {tag::PlayerGoalTrigger, tag::OpponentGoalTrigger})
        GameObject::findWithTag(tag)->setActive(false);
    const int rule = shotsTaken();
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != rule; }, 90));
    // Struck this frame: the pieces still stand where the rule saw them.
    GameObject* ruleShooter = nullptr;
    const OpponentAI::ShotPlan plan = ruleShotNow(&ruleShooter);
    ASSERT_NE(ruleShooter, nullptr);
    EXPECT_EQ(ai().bestShooter.get(), ruleShooter);
    EXPECT_NEAR(glm::distance(ai().directionToTarget, plan.direction), 0.0f, 1e-4f);
    EXPECT_EQ(ai().shotsStarted(), 2);
}

TEST_F(Hard, NeverShootsAfterTheWhistleOrOnceAGoalHasEndedItsTurn) {
    set(key::GameTime, 3);  // one minute
    openHard();
    controller().p1ShootTime = 1e4f;  // the human's first turn lasts until the computer is handed one
    h.stepSeconds(58.2);
    ASSERT_FALSE(G::gameIsFinished);
    ASSERT_TRUE(G::playersTurn);
    int before = shotsTaken();
    ASSERT_EQ(before, 0);
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 180));
    h.stepSeconds(2);
    EXPECT_EQ(shotsTaken(), before) << "the whistle went during the wait";
    EXPECT_EQ(controller().finishCount(), 1);

    // A ball still rolling goes in during the wait: the goal hands the turn on, the shot is off.
    set(key::GameTime, 0);
    openHard();
    lineUp({-12.0f, -1.0f}, {{3, 2}, {5, -4}, {6, 0}, {9, 3}, {12, -1}}, {{-3, 6}, {-5, -7}, {-6, 5}, {-9, 6}, {-12, 6}});
    before = shotsTaken();
    controller().setNewRound(1);
    ball().getComponent<RigidBody>()->setVelocity({-12, 0, 0});
    ASSERT_TRUE(h.stepUntil([] { return G::opponentGoals == 1; }, 50));
    h.stepSeconds(5);
    EXPECT_EQ(shotsTaken(), before);
    EXPECT_EQ(ai().shotsStarted(), 1);
    EXPECT_TRUE(G::playersTurn);  // the kick-off goes to the side that conceded
}

}  // namespace
}  // namespace fb::test
