// The kick-off: a full-power shot straight from it no longer scores. The table of kick-off
// tries for every formation against every formation (bench/kickoff.cpp prints it in full), and
// what the player sees when a kick-off goes straight in.
#include <string>

#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/FormationManager.h"
#include "pieces/PlayerAI.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/GameFixture.h"
#include "tests/support/KickOff.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
namespace ko = kickoff;

// Every formation kicking off against every formation: each front unit's flick exactly at the
// ball at full power, and HARD's own kick-off. Before the rule the flicks scored in 5 of these
// 45 tries and HARD in 16 of the 25.
TEST(KickOffTable, AFullPowerShotStraightFromTheKickOffDoesNotScore) {
    int flicks = 0, flickGoals = 0, wentIn = 0, hardGoals = 0, pairs = 0;
    for (int k = 0; k < FormationManager::formations; ++k) {
        for (int d = 0; d < FormationManager::formations; ++d) {
            const std::string pair = FormationManager::getFormationString(k) + " against " +
                                     FormationManager::getFormationString(d);
            for (int unit : ko::frontUnits(k)) {
                const ko::Outcome o = ko::humanFlick({k, d}, unit, 0.0f);
                ++flicks;
                EXPECT_FALSE(o == ko::Outcome::Goal) << pair << ", unit " << unit << " scored";
                flickGoals += o == ko::Outcome::Goal;
                wentIn += o == ko::Outcome::RuledOut;
            }
            hardGoals += ko::computerShot({k, d}, CpuLevel::Hard) == ko::Outcome::Goal;
            ++pairs;
        }
    }
    EXPECT_EQ(flicks, 45);
    EXPECT_EQ(flickGoals, 0);
    EXPECT_GT(wentIn, 0) << "the flicks still reach the net; they are ruled out";
    EXPECT_LT(hardGoals * 10, pairs) << "HARD scored from " << hardGoals << " of " << pairs << " kick-offs";
}

class KickOffRule : public GameFixture {
protected:
    static MatchCaption& caption() { return *named("MatchCaption")->getComponent<MatchCaption>(); }
    static glm::vec3 at(GameObject& o) { return o.transform().position(); }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static GameObject& unit(int slot) { return *PlayerAI::playerTeam.at(static_cast<size_t>(slot)).get(); }
    static void put(GameObject& o, glm::vec2 p) {
        o.transform().setPosition({p, -0.5f});
        o.getComponent<RigidBody>()->setVelocity(glm::vec3(0.0f));
    }
    // Presses on the unit and pulls back from `towards`: the unit goes that way.
    void flick(GameObject& u, glm::vec3 towards, float drag) {
        const glm::vec3 from = at(u);
        const glm::vec3 dir = glm::normalize(glm::vec3(glm::vec2(towards - from), 0.0f));
        h.drag(h.screenOf(from), h.screenOf(from - dir * drag), 8);
    }
    void flickAtBall(GameObject& u, float drag) { flick(u, at(ball()), drag); }
};

// 1-2-2 against 1-2-2: the lower midfielder's flick went in off the defenders' discs every time.
TEST_F(KickOffRule, AKickOffThatGoesStraightInIsRuledOutAndTheOtherSideKicksOff) {
    open();
    h.stepSeconds(1.2);
    EXPECT_EQ(caption().subtitleText(), "Kick-off: no goal before a team-mate's touch");
    flickAtBall(unit(4), 3.5f);
    ASSERT_TRUE(h.stepUntil([] { return G::goalHappened; }, 60 * 4)) << "the ball reaches the net";
    h.step();
    EXPECT_EQ(G::playerGoals, 0);
    EXPECT_EQ(textOf("playerGoalsText"), "0");
    EXPECT_TRUE(caption().shown());
    EXPECT_EQ(caption().titleText(), "NO GOAL");
    EXPECT_EQ(caption().subtitleText(), "A kick-off must touch a team-mate first");
    EXPECT_EQ(named("GoalPlane(Clone)"), nullptr) << "no goal banner";

    // Back on the spot, the side that defended kicks off, under the same rule.
    ASSERT_TRUE(h.stepUntil([] { return !G::goalHappened; }, 60 * 6));
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_NEAR(at(ball()).x, 0.0f, 1e-3f);
    EXPECT_NEAR(at(ball()).y, -0.81f, 1e-3f);
    EXPECT_EQ(caption().titleText(), "CPU'S TURN");
    EXPECT_EQ(caption().subtitleText(), "Kick-off: no goal before a team-mate's touch");
    EXPECT_EQ(G::playerGoals + G::opponentGoals, 0);
}

// The kick-off played on to a team-mate first: the goal that follows counts. The development
// key puts the ball in the net once the pass has been made, and without it.
TEST_F(KickOffRule, AGoalFromTheKickOffCountsOnceTheBallHasTouchedATeamMate) {
    for (bool pass : {true, false}) {
        open();
        h.stepSeconds(1.2);
        // The front midfielder straight behind the ball, a team-mate in its path or out of the way.
        put(unit(3), {-3.0f, -0.81f});
        put(unit(4), pass ? glm::vec2(4.0f, -0.81f) : glm::vec2(-4.5f, -8.0f));
        h.step();
        flickAtBall(unit(3), 1.5f);
        ASSERT_EQ(G::playerShoots + G::playerPasses, 1);
        h.stepSeconds(1.0);
        h.pressKey(Key::G);
        ASSERT_TRUE(G::goalHappened) << "pass " << pass;
        EXPECT_EQ(G::playerGoals, pass ? 1 : 0) << "pass " << pass;
        h.step(2);
        EXPECT_EQ(caption().shown() && caption().titleText() == "NO GOAL", !pass) << "pass " << pass;
    }
}

// A kick-off is one shot: once the ball has been played, the next shot may score straight away.
TEST_F(KickOffRule, TheRuleEndsWithTheShotAfterTheKickOff) {
    set(key::GameMode, 1);  // two people, so both shots are the test's
    open();
    h.stepSeconds(1.2);
    flick(unit(0), at(unit(0)) - glm::vec3(1, 0, 0), 1.0f);  // the keeper back into its goal: the ball stays put
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 5));
    EXPECT_EQ(caption().subtitleText(), "Kick-off: no goal before a team-mate's touch")
        << "the ball was not played: the kick-off goes on";
    // The other side plays the ball, then the first side's next shot is an ordinary one.
    GameObject& second = *PlayerAI::player2Team.at(4).get();
    flickAtBall(second, 1.0f);
    ASSERT_TRUE(h.stepUntil([] { return G::playersTurn; }, 60 * 5));
    EXPECT_EQ(caption().subtitleText(), "");
    flickAtBall(unit(1), 1.0f);
    h.pressKey(Key::G);
    EXPECT_EQ(G::playerGoals, 1);
}

}  // namespace
}  // namespace fb::test
