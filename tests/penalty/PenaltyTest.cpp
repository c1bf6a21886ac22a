// The shoot-out on the real "Penalty-c#" screen, kicked as a player would: a drag on the unit.
// The computer's keeper is held still (its component switched off) where a test needs a kick
// to go where it is aimed; the computer's own kicks are caught or let in by the test.
#include <string>
#include <vector>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "penalty/GoalKeeperController.h"
#include "penalty/PenaltyController.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using P = PenaltyController;

class ShootOut : public GameFixture {
protected:
    void SetUp() override {
        set(key::GameMode, 0);
        set(key::IsTournament, 0);
        set(key::IsPenalty, 1);
    }
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    P& penalty() { return *GameObject::findWithTag(tag::GameController)->getComponent<P>(); }
    GameObject& human() { return *GameObject::findWithTag(tag::Player); }
    GameObject& computer() { return *GameObject::findWithTag(tag::Opponent); }
    GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static void holdKeeper(GameObject& unit) { unit.getComponent<GoalKeeperController>()->setEnabled(false); }

    // Waits for the human's turn and the end of the glide to the kicker's spot.
    void awaitHumanKick() {
        ASSERT_TRUE(h.stepUntil([] { return G::playersTurn && !G::shootHappened && !G::goalHappened; }, 60 * 20));
        h.stepSeconds(1.1);
    }
    // A kick through the pointer: press on the unit and pull away from where the ball should go.
    // `target` is where the ball is sent; `drag` 0.75..3 sets the strength.
    void kickTowards(glm::vec2 target, float drag) {
        const glm::vec3 u = human().transform().position(), b = ball().transform().position();
        const glm::vec2 g = glm::normalize(target - glm::vec2(b));
        const glm::vec2 contact = glm::vec2(b) - g * (0.85f + 0.42f);
        const glm::vec2 d = glm::normalize(contact - glm::vec2(u));
        h.drag(h.screenOf(u), h.screenOf(u - glm::vec3(d * drag, 0.0f)), 10);
    }
    void humanScores() { kickTowards({16.5f, -3.2f}, 3.0f); }
    void humanMisses() { kickTowards({1.0f, 9.0f}, 3.0f); }  // straight at the top board

    // The computer kicks on its own, with its random aim; the test then plays the keeper: it
    // catches the ball (puts it down off the goal) or lets it into the net, where the real
    // trigger reports the goal.
    void computerKick(bool letIn) {
        ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn && !G::shootHappened && !G::goalHappened; }, 60 * 20));
        ASSERT_TRUE(h.stepUntil([] { return G::shootHappened; }, 60 * 8));
        GameObject* net = GameObject::findWithTag(tag::PlayerGoalTrigger);
        ball().getComponent<RigidBody>()->setVelocity({0, 0, 0});
        ball().transform().setPosition(letIn ? glm::vec3(net->transform().position().x, -1.0f, -0.5f)
                                             : glm::vec3(1.0f, 6.5f, -0.5f));
    }
    // Runs until the kick in play has been recorded and the next one can start.
    void awaitResult(size_t kicksRecorded) {
        ASSERT_TRUE(h.stepUntil([&] { return P::p1ResultArray.size() + P::p2ResultArray.size() == kicksRecorded; },
                                60 * 15));
    }
    const TexturePtr& lampLook(const std::string& name) {
        return named(name)->getComponent<Renderer>()->material.mainTexture;
    }
    // After the hand-over that follows each kick, the kick counter and the turn agree.
    void expectParity() {
        ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished || (!G::shootHappened && !G::goalHappened); }, 60 * 10));
        if (!G::gameIsFinished) {
            EXPECT_EQ(P::penaltyRound % 2, G::round % 2) << "after kick " << P::penaltyRound - 1;
        }
    }
};

TEST_F(ShootOut, SceneStartsWithTheKickerBehindTheBallAndTheKeeperInGoal) {
    open(scene::Penalty);
    h.stepSeconds(1.2);
    EXPECT_TRUE(G::isPenaltyKick);
    EXPECT_EQ(P::penaltyRound, 1);
    EXPECT_EQ(GameObject::findGameObjectsWithTag(tag::Player).size(), 1u);
    EXPECT_EQ(GameObject::findGameObjectsWithTag(tag::Opponent).size(), 1u);
    EXPECT_TRUE(GameObject::findGameObjectsWithTag(tag::Player2).empty());
    EXPECT_NEAR(glm::distance(human().transform().position(), G::penaltyKickStartPosition), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(computer().transform().position(), G::penaltyKickGKPosition), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(ball().transform().position(), G::penaltyKickBallPosition), 0.0f, 1e-3f);
    EXPECT_TRUE(G::playersTurn);
    // No clock runs in a shoot-out; only the trigger of the side that kicks is open.
    h.stepSeconds(30);
    EXPECT_EQ(textOf("timeText"), "90 : 00");
    EXPECT_EQ(named("p1TimeBar"), nullptr);
    EXPECT_FALSE(GameObject::findWithTag(tag::PlayerGoalTrigger)->getComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(GameObject::findWithTag(tag::OpponentGoalTrigger)->getComponent<BoxCollider>()->enabled());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(lampLook("player1Light-" + std::to_string(i)), penalty().resultMat[0].mainTexture);
        EXPECT_EQ(lampLook("player2Light-" + std::to_string(i)), penalty().resultMat[0].mainTexture);
    }
}

TEST_F(ShootOut, PlayerScoresEveryKickAndTheComputerNoneFiveNil) {
    const int winsBefore = 3;
    set(key::PlayerWins, winsBefore);
    open(scene::Penalty);
    holdKeeper(computer());
    for (int kick = 0; kick < 5; ++kick) {
        awaitHumanKick();
        humanScores();
        awaitResult(2 * kick + 1);
        ASSERT_EQ(P::p1ResultArray.back(), 1) << "human kick " << kick + 1;
        expectParity();
        computerKick(false);
        awaitResult(2 * kick + 2);
        ASSERT_EQ(P::p2ResultArray.back(), 0) << "computer kick " << kick + 1;
        expectParity();
    }
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60));
    EXPECT_EQ(P::penaltyRound, 11);
    EXPECT_EQ(P::p1ResultArray, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(P::p2ResultArray, (std::vector<int>{0, 0, 0, 0, 0}));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(lampLook("player1Light-" + std::to_string(i)), penalty().resultMat[1].mainTexture);
        EXPECT_EQ(lampLook("player2Light-" + std::to_string(i)), penalty().resultMat[2].mainTexture);
    }
    // The ordinary end of a win against the computer.
    h.step();
    EXPECT_EQ(G::playerGoals, 5);
    EXPECT_EQ(G::opponentGoals, 0);
    EXPECT_EQ(controller().winnerName(), "Player_1");
    EXPECT_TRUE(shown("gameStatusPlane"));
    EXPECT_EQ(textOf("uiP1Goals"), "5");
    EXPECT_EQ(textOf("uiP2Goals"), "0");
    EXPECT_EQ(get(key::PlayerWins), winsBefore + 1);
    EXPECT_EQ(get(key::MustReward), 1);
    EXPECT_TRUE(shown(object::MenuBtn));
    EXPECT_TRUE(shown(object::RestartBtn));
    EXPECT_FALSE(shown(object::ContinueTournamentBtn));
    EXPECT_EQ(textOf("timeText"), "90 : 00");
}

TEST_F(ShootOut, EqualGoalsAfterTenKicksAreADrawAndATournamentShootsOutAgain) {
    // Goals on kicks 1 and 2 of each side, misses after: 2-2.
    for (int tournament : {0, 1}) {
        SCOPED_TRACE(tournament ? "tournament" : "single");
        set(key::IsTournament, tournament);
        set(key::TournamentLevel, 1);
        set(key::TournamentMatchResult, 1);
        set(key::PlayerWins, 0);
        open(scene::Penalty);
        const uint64_t loads = h.engine().sceneLoadCount();
        holdKeeper(computer());
        for (int kick = 0; kick < 5; ++kick) {
            awaitHumanKick();
            kick < 2 ? humanScores() : humanMisses();
            awaitResult(2 * kick + 1);
            expectParity();
            computerKick(kick < 2);
            awaitResult(2 * kick + 2);
            expectParity();
        }
        EXPECT_EQ(P::p1ResultArray, (std::vector<int>{1, 1, 0, 0, 0}));
        EXPECT_EQ(P::p2ResultArray, (std::vector<int>{1, 1, 0, 0, 0}));
        auto decided = [&] { return G::gameIsFinished || h.engine().sceneLoadCount() != loads; };
        if (!decided()) {
            ASSERT_TRUE(h.stepUntil(decided, 60));
        }
        h.step(2);
        if (tournament) h.stepSeconds(G::penaltiesCaptionSeconds);  // "PENALTIES!" again first
        EXPECT_EQ(get(key::PlayerWins), 0);
        EXPECT_EQ(get(key::MustReward), 0);
        // Neither tournament key moves for a draw.
        EXPECT_EQ(get(key::TournamentLevel), 1);
        EXPECT_EQ(get(key::TournamentMatchResult), 1);
        if (tournament) {
            EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
            EXPECT_EQ(h.engine().activeSceneName(), scene::Penalty);
            EXPECT_EQ(P::penaltyRound, 1);
            EXPECT_TRUE(P::p1ResultArray.empty());
            EXPECT_FALSE(G::gameIsFinished);
        } else {
            EXPECT_EQ(controller().winnerName(), "draw");
            EXPECT_EQ(h.engine().sceneLoadCount(), loads);
            EXPECT_TRUE(shown(object::MenuBtn));
            EXPECT_TRUE(shown(object::RestartBtn));
        }
    }
}

TEST_F(ShootOut, ABallStillRollingAfterThreeSecondsIsAMissAndCannotScoreLater) {
    open(scene::Penalty);
    holdKeeper(computer());
    awaitHumanKick();
    kickTowards({16.5f, -1.0f}, 0.85f);  // a soft roll that is still on its way
    const double kickedAt = Time::timeSinceLevelLoad();
    float speedBefore = 0, xBefore = 0;
    for (int i = 0; i < 60 * 4 && P::p1ResultArray.empty(); ++i) {
        speedBefore = glm::length(ball().getComponent<RigidBody>()->velocity());
        xBefore = ball().transform().position().x;
        h.step();
    }
    ASSERT_FALSE(P::p1ResultArray.empty());
    EXPECT_NEAR(Time::timeSinceLevelLoad() - kickedAt, 3.0, 0.1);
    EXPECT_GT(speedBefore, 0.1f);  // still rolling towards the goal
    EXPECT_GT(xBefore, 2.0f);
    EXPECT_LT(xBefore, 15.3f);
    EXPECT_EQ(P::p1ResultArray, std::vector<int>{0});
    EXPECT_NEAR(glm::distance(ball().transform().position(), G::penaltyKickBallPosition), 0.0f, 1e-3f);

    // The ball arrives after all (here: put in the net) before the next kick: it counts for nobody.
    h.step();
    GameObject* net = GameObject::findWithTag(tag::PlayerGoalTrigger);
    ASSERT_TRUE(net->getComponent<BoxCollider>()->enabled());  // the computer's kick is next
    ball().transform().setPosition({net->transform().position().x, -1.0f, -0.5f});
    h.step(3);
    EXPECT_FALSE(G::goalHappened);
    EXPECT_EQ(G::playerGoals + G::opponentGoals, 0);
    EXPECT_TRUE(P::p2ResultArray.empty());
    EXPECT_EQ(P::penaltyRound, 2);
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60));
}

TEST_F(ShootOut, ResultsAfterTheTenthKickAreNotRecorded) {
    open(scene::Penalty);
    h.step();
    for (int i = 0; i < 12; ++i)
        penalty().startSequence(penalty().updateResultArray(i % 2 ? tag::Opponent : tag::Player, 1));
    h.stepSeconds(0.5);
    EXPECT_EQ(P::penaltyRound, 11);
    EXPECT_EQ(P::p1ResultArray.size(), 5u);
    EXPECT_EQ(P::p2ResultArray.size(), 5u);
    EXPECT_EQ(controller().finishCount(), 1);
    // An unknown side takes a kick number but lights nothing.
    open(scene::Penalty);
    h.step();
    penalty().startSequence(penalty().updateResultArray("Referee", 1));
    EXPECT_EQ(P::penaltyRound, 2);
    EXPECT_TRUE(P::p1ResultArray.empty() && P::p2ResultArray.empty());
}

TEST_F(ShootOut, KeeperWaitsThreeSecondsThenSwingsAcrossTheGoalLine) {
    open(scene::Penalty);
    h.stepSeconds(2.9);
    EXPECT_NEAR(glm::distance(computer().transform().position(), G::penaltyKickGKPosition), 0.0f, 1e-3f);
    EXPECT_FALSE(computer().getComponent<GoalKeeperController>()->canMove);
    // The human's unit is the kicker now and never moves on its own.
    EXPECT_FALSE(human().getComponent<GoalKeeperController>()->isGoalkeeper);
    EXPECT_TRUE(computer().getComponent<GoalKeeperController>()->isGoalkeeper);
    float lowest = 10, highest = -10;
    for (int i = 0; i < 60 * 6; ++i) {
        h.step();
        const glm::vec3 p = computer().transform().position();
        EXPECT_FLOAT_EQ(p.x, 13.0f);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    EXPECT_LT(lowest, 0.0f);
    EXPECT_GT(highest, 0.0f);
    EXPECT_GE(lowest, -4.0f);
    EXPECT_LE(highest, 4.0f);
    EXPECT_NEAR(glm::distance(human().transform().position(), G::penaltyKickStartPosition), 0.0f, 1e-3f);
}

TEST_F(ShootOut, KeeperDestinationCrossesTheCentreLineAndYZeroGoesNegative) {
    open(scene::Penalty);
    h.step();
    auto& keeper = *computer().getComponent<GoalKeeperController>();
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 fromZero = keeper.getNewDestination({5.0f, 0.0f, -0.5f});
        EXPECT_FLOAT_EQ(fromZero.x, 13.0f);
        EXPECT_LE(fromZero.y, 0.0f);
        EXPECT_GE(fromZero.y, -4.0f);
        EXPECT_FLOAT_EQ(fromZero.z, -0.5f);
        const glm::vec3 fromBelow = keeper.getNewDestination({13.0f, -0.01f, -0.7f});
        EXPECT_GE(fromBelow.y, 0.0f);
        EXPECT_LE(fromBelow.y, 4.0f);
        EXPECT_FLOAT_EQ(fromBelow.z, -0.7f);
    }
}

TEST_F(ShootOut, KeeperDoesNothingOutsideTheShootOut) {
    set(key::IsPenalty, 0);
    open(scene::Game);
    auto& unit = *GameObject::findWithTag(tag::Player);
    auto& keeper = unit.addComponent<GoalKeeperController>();
    h.step();
    EXPECT_FALSE(keeper.enabled());
    h.stepSeconds(2.5);  // the opening glide into formation
    const glm::vec3 rest = unit.transform().position();
    h.stepSeconds(6);
    EXPECT_TRUE(keeper.canMove);  // the wait still runs out, but nothing asks for a trip
    EXPECT_FALSE(keeper.isGoalkeeper);
    EXPECT_EQ(unit.transform().position(), rest);
}

}  // namespace
}  // namespace fb::test
