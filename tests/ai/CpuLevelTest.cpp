// The computer's level: how the setting reads, EASY's error, and EASY on the match screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/CpuLevel.h"
#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "penalty/GoalKeeperController.h"
#include "penalty/PenaltyController.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Random.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

// Each case is read through four stages on one store: stored value, no tournament, leftover
// tournament level, then three tournament rounds. In a tournament the level rises by one per round
// already played and stops at Hard, so stored 1 gives Normal, Hard, Hard and stored 0 gives Easy,
// Normal, Hard.
TEST(CpuLevelSetting, AbsentOrUnknownReadsAsNormalAndTournamentRoundsStepItUp) {
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> write;
        CpuLevel stored, quarterFinal, semiFinal, final;
    };
    using L = CpuLevel;
    // Values that match no level must behave exactly like an absent key, which is why the rows for
    // 3, -1 and "brutal" expect the same four levels as the first row.
    const std::vector<Case> cases = {
        {"absent", [](SettingsStore&) {}, L::Normal, L::Normal, L::Hard, L::Hard},
        {"0", [](SettingsStore& s) { s.setInt(key::CpuLevel, 0); }, L::Easy, L::Easy, L::Normal, L::Hard},
        {"1", [](SettingsStore& s) { s.setInt(key::CpuLevel, 1); }, L::Normal, L::Normal, L::Hard, L::Hard},
        {"2", [](SettingsStore& s) { s.setInt(key::CpuLevel, 2); }, L::Hard, L::Hard, L::Hard, L::Hard},
        {"3 is out of range", [](SettingsStore& s) { s.setInt(key::CpuLevel, 3); }, L::Normal, L::Normal, L::Hard,
         L::Hard},
        {"-1 is out of range", [](SettingsStore& s) { s.setInt(key::CpuLevel, -1); }, L::Normal, L::Normal, L::Hard,
         L::Hard},
        {"a name, as --set writes it", [](SettingsStore& s) { s.setString(key::CpuLevel, "easy"); }, L::Easy, L::Easy,
         L::Normal, L::Hard},
        {"any other text", [](SettingsStore& s) { s.setString(key::CpuLevel, "brutal"); }, L::Normal, L::Normal,
         L::Hard, L::Hard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new in-memory store per case keeps the tournament keys of the previous case out of
        // this one and leaves the "absent" row really without a key.
        SettingsStore store(SettingsStore::kInMemory);
        c.write(store);
        EXPECT_EQ(storedCpuLevel(store), c.stored);
        EXPECT_EQ(matchCpuLevel(store), c.stored);  // not a tournament: no step
        // Written before IsTournament on purpose: a value of 2 would lift any stored level to Hard
        // if it counted, so the next check shows that it is ignored until the tournament flag is
        // set.
        store.setInt(key::TournamentLevel, 2);
        EXPECT_EQ(matchCpuLevel(store), c.stored) << "a tournament level left over outside a tournament";
        store.setInt(key::IsTournament, 1);
        const L rounds[] = {c.quarterFinal, c.semiFinal, c.final};
        for (int played = 0; played < 3; ++played) {
            store.setInt(key::TournamentLevel, played);
            EXPECT_EQ(matchCpuLevel(store), rounds[played]) << "rounds played " << played;
        }
    }
    // Parsing ignores letter case, as "Hard" here and "easy" in the table show. Unknown text comes
    // back as nullopt, and it is the stored reading that turns that into Normal.
    EXPECT_EQ(parseCpuLevel("Hard"), CpuLevel::Hard);
    EXPECT_EQ(parseCpuLevel("HARDER"), std::nullopt);
    EXPECT_STREQ(cpuLevelName(CpuLevel::Normal), "NORMAL");
}

// Takes 4000 samples of the same shot, checking the bounds on every one and remembering the
// extremes, so that both too much and too little error are caught.
TEST(EasyError, AimAndStrengthStayWithinTheirBoundsAndUseThem) {
    // A fixed seed makes the draws the same on each run, so the checks on the extremes cannot pass
    // one time and fail the next.
    RandomSource rng(11);
    const glm::vec3 shot{-30.0f, 12.0f, 0.0f};
    float widest = 0, weakest = 1;
    for (int i = 0; i < 4000; ++i) {
        const glm::vec3 e = withEasyError(shot, rng);
        EXPECT_EQ(e.z, 0.0f);
        const float ratio = glm::length(e) / glm::length(shot);
        // Rounding can put the cosine just above 1 for nearly parallel vectors, and acos would
        // then return NaN; the clamp keeps the angle a number.
        const float turn = glm::degrees(std::acos(std::clamp(glm::dot(e, shot) / (glm::length(e) * glm::length(shot)), -1.0f, 1.0f)));
        ASSERT_GE(ratio, kEasyStrengthLow - 1e-5f);
        ASSERT_LE(ratio, 1.0f + 1e-5f);
        ASSERT_LE(turn, kEasyAimError + 0.01f);
        widest = std::max(widest, turn);
        weakest = std::min(weakest, ratio);
    }
    // A function that returned the shot unchanged would pass every bound above with a widest turn
    // of 0 and a weakest ratio of 1. These two lines require the samples to come close to both
    // limits.
    EXPECT_GT(widest, kEasyAimError - 1.0f);
    EXPECT_LT(weakest, kEasyStrengthLow + 0.02f);
    // A zero vector has no direction to turn, so dividing by its length would give NaN; the result
    // has to be exactly zero.
    EXPECT_EQ(withEasyError(glm::vec3(0.0f), rng), glm::vec3(0.0f));  // a zero shot stays zero
}

// The computer's turn on the match screen with its goals taken away.
class LevelShot : public GameFixture {
protected:
    // Both lookups dereference the result directly, so they are valid only after open() has loaded
    // a scene holding these tags.
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    OpponentAI& ai() { return *GameObject::findWithTag(tag::OpponentAI)->getComponent<OpponentAI>(); }
    /// The impulse the computer's first shot gave its shooter, from the same table and seed.
    glm::vec3 firstShot(int level, uint32_t seed, std::string* shooter = nullptr) {
        set(key::CpuLevel, level);
        open();
        h.stepSeconds(1.5);
        for (const char* tag : {tag::PlayerGoalTrigger, tag::OpponentGoalTrigger}) GameObject::findWithTag(tag)->setActive(false);
        // Reseeding comes after the scene has settled and just before the round starts, so random
        // draws made while opening cannot shift the sequence and two levels can be compared on
        // equal draws.
        Random::reseed(seed);
        controller().setNewRound(1);
        EXPECT_TRUE(h.stepUntil([] { return G::opponentShoots + G::opponentPasses > 0; }, 90));
        GameObject* s = ai().bestShooter.get();
        // Without a shooter the name stays unset and the shot is zero; as the baseline, that would
        // make the caller's ratio NaN or infinite and fail its checks.
        if (!s) return glm::vec3(0.0f);
        if (shooter) *shooter = s->name();
        return s->getComponent<RigidBody>()->velocity();  // unit mass
    }
};

// Plays each seed twice, first on Normal as the baseline and then on Easy, and compares the two
// shots. Easy must come last, because ai() reads the scene that was opened most recently.
TEST_F(LevelShot, EasyPlaysTheSameRuleWithItsErrorOnTop) {
    float widest = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::string normalShooter, easyShooter;
        const glm::vec3 normal = firstShot(1, seed, &normalShooter);
        const glm::vec3 easy = firstShot(0, seed, &easyShooter);
        EXPECT_EQ(ai().level, CpuLevel::Easy);
        // The same unit chosen the same way; the line and strength off by no more than the bounds.
        EXPECT_EQ(easyShooter, normalShooter);
        const float ratio = glm::length(easy) / glm::length(normal);
        EXPECT_GE(ratio, kEasyStrengthLow - 1e-4f);
        EXPECT_LE(ratio, 1.0f + 1e-4f);
        const float turn = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(easy), glm::normalize(normal)), -1.0f, 1.0f)));
        EXPECT_LE(turn, kEasyAimError + 0.05f);
        widest = std::max(widest, turn);
        EXPECT_EQ(ai().lastSearch().candidates, 0) << "the rule, not HARD's search";
    }
    // Checked over all four seeds together, since a single seed may happen to draw an error close
    // to zero.
    EXPECT_GT(widest, 1.0f);  // the error is really there
}

TEST_F(LevelShot, TournamentRoundsPlayOneLevelHarderEach) {
    set(key::IsTournament, 1);
    set(key::CpuLevel, 0);
    const CpuLevel rounds[] = {CpuLevel::Easy, CpuLevel::Normal, CpuLevel::Hard};
    for (int played = 0; played < 3; ++played) {
        set(key::TournamentLevel, played);
        // The scene is reopened for every round, so the level is checked on an OpponentAI built
        // after the settings were written.
        open();
        EXPECT_EQ(ai().level, rounds[played]) << "rounds played " << played;
    }
    set(key::IsPenalty, 1);  // a drawn round's shoot-out keeps the round's level
    // TournamentLevel is still 2 from the last pass of the loop, so stored Easy plus two steps
    // gives Hard here too.
    open();
    EXPECT_EQ(ai().level, CpuLevel::Hard);
}

TEST_F(LevelShot, ShootOutKicksByLevel) {
    set(key::IsPenalty, 1);
    // Velocity is cleared along with the move, otherwise a piece still rolling would drift away
    // from its place before the kick.
    auto put = [](GameObject& o, glm::vec2 at) {
        o.transform().setPosition({at, -0.5f});
        o.getComponent<RigidBody>()->setVelocity(glm::vec3(0.0f));
    };
    struct Case {
        const char* what;
        int level;
        float keeperY;
        float minY, maxY;  // where the ball crosses x = 11, on its way to the goal (centre y = -1)
    };
    // The HARD bands mirror each other around y = -1: both lie 1.5 to 3.3 units from the centre,
    // on the side away from the keeper. The EASY band is too wide to say much about aim, so that
    // row rests mainly on the strength check.
    const Case cases[] = {
        {"HARD, keeper high: low corner", 2, 1.5f, -4.3f, -2.5f},
        {"HARD, keeper low: high corner", 2, -3.5f, 0.5f, 2.3f},
        {"EASY: anywhere, softer", 0, 1.5f, -20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(key::CpuLevel, c.level);
        open();
        h.stepSeconds(1.5);
        const auto cpu = GameObject::findGameObjectsWithTag(tag::Opponent), human = GameObject::findGameObjectsWithTag(tag::Player);
        // A shoot-out has one kicker.
        for (size_t i = 1; i < cpu.size(); ++i) GameObject::destroy(cpu[i]);
        // Lines the human units up along y = -9, clear of the ball's path. Unit 0 is parked here
        // as well and then moved into goal below, so that call has to come after this loop.
        for (size_t i = 0; i < human.size(); ++i) put(*human[i], {-12.0f + 2.0f * i, -9.0f});
        // Kicker, ball and goal centre share y = -1, so the starting position favours neither
        // corner and only the keeper's place differs between the HARD rows.
        put(*cpu[0], {-4, -1});
        put(*human[0], {13, c.keeperY});
        GameObject& ball = *GameObject::findWithTag(tag::Ball);
        put(ball, {1, -1});
        controller().setNewRound(1);
        ASSERT_TRUE(h.stepUntil([] { return G::opponentShoots + G::opponentPasses > 0; }, 60 * 7));
        const float strength = glm::length(cpu[0]->getComponent<RigidBody>()->velocity());
        if (c.level == 2) {
            EXPECT_NEAR(strength, 38.0f, 1e-3f);
        } else {
            EXPECT_GE(strength, 38.0f * kEasyStrengthLow - 1e-3f);
            EXPECT_LE(strength, 38.0f + 1e-3f);
        }
        // The result is ignored because a soft or crooked EASY kick may not get past x = 11 in
        // time; y is then read wherever the ball is. HARD is held to the crossing just below.
        h.stepUntil([&] { return ball.transform().position().x > 11.0f; }, 90);
        const float y = ball.transform().position().y;
        if (c.level == 2) {
            EXPECT_GT(ball.transform().position().x, 11.0f);
        }
        EXPECT_GE(y, c.minY);
        EXPECT_LE(y, c.maxY);
    }
}

// Runs the corner choice through the real shoot-out scene: the human misses, the computer kicks at
// a keeper held off centre, and both the result list and the goal count must show the goal.
TEST_F(LevelShot, HardBeatsAKeeperStandingToOneSideOnTheShootOutScreen) {
    set(key::GameMode, 0);
    set(key::IsTournament, 0);
    set(key::IsPenalty, 1);
    set(key::CpuLevel, 2);
    open(scene::Penalty);
    GameObject& human = *GameObject::findWithTag(tag::Player);
    GameObject& ball = *GameObject::findWithTag(tag::Ball);
    // The human's kick, pulled straight at the top board: a miss.
    ASSERT_TRUE(h.stepUntil([] { return G::playersTurn && !G::shootHappened; }, 60 * 20));
    h.stepSeconds(1.1);
    const glm::vec3 u = human.transform().position();
    h.drag(h.screenOf(u), h.screenOf(u + glm::vec3(0, -3, 0)), 10);
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn && !G::shootHappened; }, 60 * 10));
    h.stepSeconds(1.2);  // the human's unit has glided into goal
    // The controller is switched off before the unit is moved, so it cannot steer the keeper away
    // from y = 1.5 while the computer aims.
    human.getComponent<GoalKeeperController>()->setEnabled(false);
    human.transform().setPosition({13.0f, 1.5f, -0.5f});
    ASSERT_TRUE(h.stepUntil([] { return G::shootHappened; }, 60 * 6));
    ASSERT_TRUE(h.stepUntil([&] { return ball.transform().position().x > 11.0f; }, 60));
    EXPECT_LT(ball.transform().position().y, -2.5f) << "low, away from the keeper";
    // The result is recorded some time after the ball passes x = 11, so the test waits for an
    // entry before reading the front of the array.
    ASSERT_TRUE(h.stepUntil([] { return !PenaltyController::p2ResultArray.empty(); }, 60 * 5));
    EXPECT_EQ(PenaltyController::p2ResultArray.front(), 1);
    EXPECT_EQ(G::opponentGoals, 1);
}

}  // namespace
}  // namespace fb::test
