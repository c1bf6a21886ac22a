/*
 * Checks the computer's shot at two levels: the planning arithmetic by itself, then the shot as it
 * is played in a running match. The planner tests pass hand-placed units and a ball to the static
 * functions of OpponentAI and compare the returned plan with figures worked out by hand. The match
 * tests open the game, hand the turn over with setNewRound(1), step frames until the static shot
 * counters change, and then read the shooter's velocity. That reading has to come in the frame of
 * the strike, before further steps alter the speed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Random.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using Unit = OpponentAI::ShotUnit;

// The planner draws from Random: give it a seeded source of its own.
class ShotPlanner : public ::testing::Test {
protected:
    // The body runs once the members exist, so the installed pointer refers to a finished source;
    // the destructor body uninstalls it before the member is destroyed.
    ShotPlanner() { Random::install(&random); }
    ~ShotPlanner() override { Random::install(nullptr); }
    RandomSource random{7};

    // The goal lies at x -14, so a unit is behind the ball when its x is larger than the ball's.
    // With the defaults the strength is 40 * (1 + 5/35) = 45.71, cut to 37.49.
    static OpponentAI::ShotPlan plan(const std::vector<Unit>& units, glm::vec3 ball, float teamPower = 5,
                                     bool penalty = false, float power = 40) {
        return OpponentAI::planShot(units, ball, kGoal, power, teamPower, penalty);
    }
    static constexpr glm::vec3 kGoal{-14, 0, -0.5f};
};

void expectNear(const glm::vec3& a, const glm::vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(ShotPlanner, WorkedExample) {
    const auto p = plan({{{5, 2, -0.5f}, 1.5f}}, {3, 0, -0.5f});
    EXPECT_EQ(p.shooter, 0);
    EXPECT_TRUE(p.candidateFound);
    // The angle at the shooter between its line to the ball and its line to the goal: (-2, -2) is
    // 45 degrees off the x axis and (-19, -2) is 6.01, which leaves 38.99.
    EXPECT_NEAR(p.angle, 38.99f, 0.01f);
    EXPECT_FLOAT_EQ(p.yDifferential, 2.0f);
    // The shooter is 2 above the ball, so the aim drops by half its scale: 1.5 / 2 = 0.75. The
    // direction then runs from the shooter to this point, not to the ball's centre.
    expectNear(p.aimPoint, {3, -0.75f, -0.5f}, 1e-6f, "aim");
    expectNear(p.direction, {-2, -2.75f, 0}, 1e-6f, "direction");
    EXPECT_NEAR(glm::length(p.impulse), 40 * (1 + 5 / 35.0f) * 0.82f, 1e-3f);  // 45.71 reduced to 37.49
    // The direction has length 3.40, so each component is scaled by 37.49 / 3.40 = 11.02: -2
    // becomes -22.05 and -2.75 becomes -30.32.
    expectNear(p.impulse, {-22.05f, -30.32f, 0}, 0.01f, "impulse");
}

TEST_F(ShotPlanner, NearestUnitBehindTheBallShoots) {
    struct Case {
        const char* what;
        std::vector<glm::vec2> units;
        int shooter;
    };
    const glm::vec3 ball{0, 0, -0.5f};
    // A unit qualifies only with an x more than 1.5 beyond the ball's, and the nearest of those
    // shoots. In the last row the unit at 0.5 is closest but does not qualify, so index 2 wins
    // from 7.6 away.
    const Case cases[] = {
        {"nearest wins", {{6, 0}, {2, 0.5f}, {4, 0}}, 1},
        {"tie goes to the later", {{3, 1}, {3, -1}, {9, 0}}, 1},
        {"exactly 1.5 past the ball is not behind it", {{1.5f, 0}, {4, 0}}, 1},
        {"units on the goal side of the ball never shoot", {{-1, 0}, {0.5f, 0}, {7, 3}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<Unit> units;
        for (glm::vec2 u : c.units) units.push_back({{u, -0.5f}, 1});
        const auto p = plan(units, ball);
        EXPECT_TRUE(p.candidateFound) << c.what;
        EXPECT_EQ(p.shooter, c.shooter) << c.what;
    }
}

TEST_F(ShotPlanner, WithNobodyBehindTheBallAnyUnitMayShoot) {
    // The first unit sits exactly on the 1.5 limit, so none qualifies and the pick is drawn at
    // random. Sixty draws give each index ample chance to turn up.
    const std::vector<Unit> units{{{1.5f, 0, -0.5f}, 1}, {{-3, 2, -0.5f}, 1}, {{0, -4, -0.5f}, 1}};
    std::set<int> shooters;
    for (int i = 0; i < 60; ++i) {
        const auto p = plan(units, {0, 0, -0.5f});
        EXPECT_FALSE(p.candidateFound);
        ASSERT_GE(p.shooter, 0);
        ASSERT_LT(p.shooter, 3);
        shooters.insert(p.shooter);
    }
    EXPECT_EQ(shooters.size(), 3u);
    // With no units the shooter is -1, so a caller must test it before using it as an index.
    EXPECT_EQ(plan({}, {0, 0, -0.5f}).shooter, -1);
}

TEST_F(ShotPlanner, DistanceCoefficientRangeDependsOnHowCloseTheShooterIs) {
    struct Case {
        const char* what;
        glm::vec2 unit;
        float lo, hi;
    };
    // The low range needs both a unit behind the ball and a distance of at most 5. The last case
    // is only 2 away yet draws from 2 to 4, because its unit is on the goal side.
    for (const Case& c : {Case{"at 5", {5, 0}, 1.0f, 2.5f}, Case{"at 5.2", {5.2f, 0}, 2.0f, 4.0f},
                          Case{"nobody behind", {-2, 0}, 2.0f, 4.0f}}) {
        // Both start outside every range under test, so the first draw replaces them.
        float lo = 10, hi = -10;
        for (int i = 0; i < 200; ++i) {
            const float k = plan({{{c.unit, -0.5f}, 1}}, {0, 0, -0.5f}).distanceCoef;
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
        EXPECT_GE(lo, c.lo) << c.what;
        EXPECT_LE(hi, c.hi) << c.what;
        EXPECT_LT(lo, c.lo + 0.2f) << c.what;  // the whole range is drawn from
        EXPECT_GT(hi, c.hi - 0.2f) << c.what;
    }
}

TEST_F(ShotPlanner, AimPointOffsetGrowsWithTheShootersHeightAboveOrBelowTheBall) {
    struct Case {
        float angle, dy, scale;
        float aimY;  // ball at y 0
    };
    // The offset is the scale over a divisor that shrinks as the height gap grows: 2.5 at 0.51 and
    // 1, 2 at 1.5 and 2, 1.6 at 3, 1.25 at 3.5. Its sign is opposite to dy. For example dy 3 with
    // scale 2 gives -2 / 1.6 = -1.25. An angle of 10 or less, or a gap of 0.5 or less, gives no
    // offset.
    const Case cases[] = {
        {10.0f, 2.0f, 1, 0},        // nearly in line: straight at the ball
        {10.01f, 2.0f, 1, -0.5f},
        {30, 0.5f, 1, 0},           // level with the ball
        {30, 0.0f, 1, 0},
        {30, 0.51f, 1, -1 / 2.5f},
        {30, 1.0f, 1, -1 / 2.5f},
        {30, 1.5f, 1, -0.5f},       // above the ball: aim below its centre
        {30, -1.5f, 1, 0.5f},       // below: aim above
        {30, 2.0f, 1, -0.5f},
        {30, 3.0f, 2, -2 / 1.6f},
        {30, -3.5f, 2, 2 / 1.25f},
        {90, -1.0f, 1.5f, 1.5f / 2.5f},
    };
    const glm::vec3 ball{3, 0, -0.5f};
    for (const Case& c : cases) {
        const glm::vec3 p = OpponentAI::aimPoint(ball, c.angle, c.dy, c.scale);
        EXPECT_FLOAT_EQ(p.x, ball.x);
        EXPECT_FLOAT_EQ(p.y, c.aimY) << "angle " << c.angle << " dy " << c.dy;
        EXPECT_FLOAT_EQ(p.z, ball.z);
    }
}

TEST_F(ShotPlanner, StrengthComesFromTheTeamsPowerAndIsCutAboveForty) {
    struct Case {
        float power, team, strength;
    };
    // The cut multiplies by 0.82 and is not a cap: team power 9 gives 50.29, which becomes 41.23
    // and stays above 40. Power 30 with team 3 reaches only 32.57 and is left whole.
    for (const Case& c : {Case{40, 5, 40 * (1 + 5 / 35.0f) * 0.82f}, Case{40, 3, 40 * (1 + 3 / 35.0f) * 0.82f},
                          Case{40, 9, 40 * (1 + 9 / 35.0f) * 0.82f}, Case{30, 3, 30 * (1 + 3 / 35.0f)},
                          Case{35, 0, 35}}) {
        const auto p = plan({{{6, 1, -0.5f}, 1}}, {0, 0, -0.5f}, c.team, false, c.power);
        EXPECT_NEAR(glm::length(p.impulse), c.strength, 1e-3f) << c.power << " " << c.team;
        // Always along the aim.
        expectNear(glm::normalize(p.impulse), glm::normalize(p.direction), 1e-5f, "along the aim");
    }
}

// Unit and ball coincide, so there is no direction to normalise. The plan must still name the
// shooter and return exact zeros rather than NaN.
TEST_F(ShotPlanner, ShooterOnTheAimPointGetsNoImpulse) {
    const auto p = plan({{{2, 1, -0.5f}, 1}}, {2, 1, -0.5f});
    EXPECT_EQ(p.shooter, 0);
    EXPECT_EQ(p.angle, 0.0f);
    EXPECT_EQ(p.direction, glm::vec3(0.0f));
    EXPECT_EQ(p.impulse, glm::vec3(0.0f));
}

TEST_F(ShotPlanner, PenaltyAimsARandomSideOfTheBallAtFixedStrength) {
    const float s = 1.5f;
    int above = 0, below = 0;
    for (int i = 0; i < 100; ++i) {
        // Team power and the usual offset rule do not apply.
        const auto p = plan({{{5, 2, -0.5f}, s}}, {3, 0, -0.5f}, 9, true);
        // Under the ordinary rule team power 9 would give 41.23 here, so 38 shows that the penalty
        // branch ignores it.
        EXPECT_NEAR(glm::length(p.impulse), 38.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.aimPoint.x, 3.0f);
        EXPECT_FLOAT_EQ(p.aimPoint.z, -0.5f);
        // For scale 1.5 the offset lies between 0.316 and 0.968 on either side, where the ordinary
        // rule would give -0.75 every time.
        const float off = std::abs(p.aimPoint.y);
        EXPECT_GE(off, s / 4.75f - 1e-6f);
        EXPECT_LE(off, s / 1.55f + 1e-6f);
        (p.aimPoint.y > 0 ? above : below)++;
        expectNear(p.direction, p.aimPoint - glm::vec3(5, 2, -0.5f), 1e-6f, "direction");
        EXPECT_FLOAT_EQ(p.yDifferential, 2.0f);  // still worked out for the log
    }
    // A loose bound: it only has to show that both sides are really drawn, not that the split is
    // even.
    EXPECT_GT(above, 20);
    EXPECT_GT(below, 20);
}

// ---- the computer's turn on the match screen ----

class ComputerShot : public GameFixture {
protected:
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    OpponentAI& ai() { return *GameObject::findWithTag(tag::OpponentAI)->getComponent<OpponentAI>(); }
    // A strike is counted either as a shot or as a pass, so the sum tells that the computer has
    // struck whichever it was.
    static int shotsTaken() { return G::opponentShoots + G::opponentPasses; }
    /// Opens the match, lets both sides settle and takes the goals away so no shot scores.
    void openWithoutGoals() {
        open();
        h.stepSeconds(1.5);
        for (const char* tag : {tag::PlayerGoalTrigger, tag::OpponentGoalTrigger}) GameObject::findWithTag(tag)->setActive(false);
    }
    /// Hands the turn to the computer and steps until it shoots; the game time it took.
    double handOverAndWaitForTheShot(int maxFrames = 120) {
        // The count is taken before the handover so that only a strike of this turn ends the wait.
        // The checks are EXPECT because the ASSERT macros cannot be used in a function that
        // returns a value.
        const int before = shotsTaken();
        const double t0 = Time::time();
        controller().setNewRound(1);
        EXPECT_TRUE(G::opponentsTurn);
        EXPECT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, maxFrames));
        EXPECT_EQ(shotsTaken(), before + 1);
        return Time::time() - t0;
    }
    /// The strength of the shot just struck: the shooter's speed, as it has unit mass and the
    /// impulse went in this frame.
    float struckStrength() {
        GameObject* shooter = ai().bestShooter.get();
        // No real speed is negative, so -1 fails any comparison when there is no shooter.
        return shooter ? glm::length(shooter->getComponent<RigidBody>()->velocity()) : -1.0f;
    }
};

TEST_F(ComputerShot, ShotOneSecondIntoTheTurnThenTheHumanPlaysThreeAndAHalfLater) {
    struct Case {
        int teamKey;  // -1: absent (team 0)
        float strength;
    };
    // Without the key the team's power is 7, for 48 * 0.82 = 39.36; with key 1 it is 5, for 37.49.
    for (const Case& c : {Case{-1, 40 * (1 + 7 / 35.0f) * 0.82f}, Case{1, 40 * (1 + 5 / 35.0f) * 0.82f}}) {
        if (c.teamKey >= 0) set(key::Player2Flag, c.teamKey);
        openWithoutGoals();
        const double took = handOverAndWaitForTheShot();
        EXPECT_NEAR(took, 1.0, 0.04);
        // The counters are static and the loop opens the match twice, so a count of 1 on the
        // second pass also needs opening to reset them.
        EXPECT_EQ(G::opponentShoots, 1);  // far above 24
        EXPECT_EQ(G::opponentPasses, 0);
        EXPECT_TRUE(G::shootHappened);

        GameObject* shooter = ai().bestShooter.get();
        ASSERT_NE(shooter, nullptr);
        EXPECT_TRUE(shooter->compareTag(tag::Opponent));
        // The impulse went in this frame (unit mass): the velocity is the impulse.
        const glm::vec3 v = shooter->getComponent<RigidBody>()->velocity();
        EXPECT_NEAR(glm::length(v), c.strength, 1e-3f);
        expectNear(glm::normalize(v), glm::normalize(ai().directionToTarget), 1e-4f, "along the aim");

        // The two steps, to 3.4 and then 3.6 seconds after the strike, bracket the handover at
        // 3.5.
        h.stepSeconds(3.4);
        EXPECT_TRUE(G::opponentsTurn);
        EXPECT_FALSE(G::playersTurn);
        h.stepSeconds(0.2);
        EXPECT_TRUE(G::playersTurn);
        EXPECT_EQ(G::round, 1);
        EXPECT_EQ(ai().shotsStarted(), 1);
    }
}

TEST_F(ComputerShot, ClockRunningOutDuringTheWaitStillGivesTheShot) {
    set(key::GameTime, 3);  // one minute
    openWithoutGoals();
    // With the 1.5 seconds of settling about 59.7 are gone, so the whistle falls inside the
    // one-second wait before the shot.
    h.stepSeconds(58.2);
    ASSERT_FALSE(G::gameIsFinished);
    ASSERT_TRUE(G::playersTurn);  // no computer shot on its way
    const int before = shotsTaken();
    controller().setNewRound(1);
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 120));
    EXPECT_EQ(shotsTaken(), before);
    ASSERT_TRUE(h.stepUntil([&] { return shotsTaken() != before; }, 60));
    EXPECT_EQ(shotsTaken(), before + 1);
    // The late shot must not finish the match a second time.
    EXPECT_EQ(controller().finishCount(), 1);
}

TEST_F(ComputerShot, ShooterStandingOnTheBallPassesAndTheTurnStillHandsOver) {
    openWithoutGoals();
    std::vector<GameObject*> units = GameObject::findGameObjectsWithTag(tag::Opponent);
    // Only the first unit is left, so the planner has no other shooter to choose.
    for (size_t i = 1; i < units.size(); ++i) GameObject::destroy(units[i]);
    h.step();
    const glm::vec3 ballAt = GameObject::findWithTag(tag::Ball)->transform().position();
    // The collider goes off before the move; otherwise the overlapping bodies would be pushed
    // apart and the aim would no longer be zero.
    units[0]->getComponent<Collider>()->setEnabled(false);  // it shares the ball's spot
    units[0]->transform().setPosition(ballAt);
    handOverAndWaitForTheShot();
    // A strike without strength counts as a pass, yet it still uses up the turn and starts the
    // handover.
    EXPECT_EQ(G::opponentPasses, 1);
    EXPECT_EQ(G::opponentShoots, 0);
    EXPECT_EQ(ai().bestShooter.get(), units[0]);
    EXPECT_EQ(units[0]->getComponent<RigidBody>()->velocity(), glm::vec3(0.0f));
    h.stepSeconds(3.6);
    EXPECT_TRUE(G::playersTurn);
}

TEST_F(ComputerShot, PenaltyShotWaitsLongerAndHasTheFixedStrength) {
    set(key::IsPenalty, 1);
    std::set<int> waits;
    for (uint32_t seed : {1u, 2u, 3u}) {
        openWithoutGoals();
        // Seeding comes after opening, so whatever opening draws cannot shift the wait.
        Random::reseed(seed);
        // The wait can last 6 seconds, which the default frame limit would not cover.
        const double took = handOverAndWaitForTheShot(60 * 7);
        EXPECT_GE(took, 3.5 - 0.02) << seed;
        EXPECT_LE(took, 6.0 + 0.04) << seed;
        // Waits are compared in whole tenths of a second, so 4.37 is stored as 43 and tiny frame
        // differences seldom count as distinct.
        waits.insert(static_cast<int>(took * 10));
        EXPECT_NEAR(struckStrength(), 38.0f, 1e-3f) << seed;
    }
    EXPECT_GT(waits.size(), 1u);  // the extra wait is drawn each time
}

}  // namespace
}  // namespace fb::test
