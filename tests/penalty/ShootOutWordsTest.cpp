// What the player reads around a tournament shoot-out: "PENALTIES!" before it, no match clock
// during it, and the drawn match's score with the penalties on its result panel.
#include <string>

#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "penalty/PenaltyController.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

class ShootOutWords : public GameFixture {
protected:
    static MatchCaption& caption() { return *named("MatchCaption")->getComponent<MatchCaption>(); }
    std::string scene() { return h.engine().activeSceneName(); }

    // Plays the tournament match to the whistle at `score`.
    void drawTheMatch(int goals) {
        set(key::GameMode, 0);
        set(key::IsTournament, 1);
        set(key::GameTime, 3);
        open();
        h.stepSeconds(59.5);
        G::playerGoals = G::opponentGoals = goals;
        ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 2));
    }
    // The ten kicks of the shoot-out on the screen, ending at `mine` to `theirs`.
    void shootOut(int mine, int theirs) {
        ASSERT_EQ(scene(), scene::Penalty);
        h.step();
        auto* penalty = GameObject::findWithTag(tag::GameController)->getComponent<PenaltyController>();
        G::playerGoals = mine;
        G::opponentGoals = theirs;
        for (int kick = 0; kick < PenaltyController::kicks; ++kick)
            penalty->startSequence(penalty->updateResultArray(kick % 2 ? tag::Opponent : tag::Player, 1));
        ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60));
        h.step();
    }
};

TEST_F(ShootOutWords, ADrawnTournamentMatchSaysPenaltiesThenTheShootOutShowsNoClockAndEndsWithBothScores) {
    drawTheMatch(1);
    // The whistle: the word over the table, no result panel, for two seconds.
    h.step();
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_TRUE(caption().shown());
    EXPECT_EQ(caption().titleText(), "PENALTIES!");
    EXPECT_EQ(caption().subtitleText(), "1\u20131 at the final whistle");
    EXPECT_FALSE(shown("gameStatusPlane"));
    EXPECT_FALSE(shown(object::ContinueTournamentBtn));
    h.stepSeconds(G::penaltiesCaptionSeconds - 0.2);
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_TRUE(caption().shown());
    h.stepSeconds(0.3);
    ASSERT_EQ(scene(), scene::Penalty);

    // The shoot-out: no match clock, the plate says what is played.
    h.step();
    EXPECT_FALSE(shown("timeText"));
    EXPECT_TRUE(shown("shootOutWord"));
    EXPECT_EQ(textOf("shootOutWord"), "PENALTIES");
    EXPECT_FALSE(shown("scoreLine"));

    shootOut(4, 3);
    EXPECT_TRUE(shown("gameStatusPlane"));
    EXPECT_TRUE(shown("scoreLine"));
    EXPECT_EQ(textOf("scoreLine"), "1\u20131, 4\u20133 on penalties");
    EXPECT_EQ(textOf("uiP1Goals"), "4");  // the table below stays the shoot-out's
}

TEST_F(ShootOutWords, ADrawnShootOutSaysPenaltiesAgainAndTheNextOneStillShowsTheMatchScore) {
    drawTheMatch(2);
    h.stepSeconds(G::penaltiesCaptionSeconds + 0.1);
    shootOut(3, 3);
    // Level again: the word, then a new shoot-out.
    EXPECT_EQ(caption().titleText(), "PENALTIES!");
    EXPECT_EQ(caption().subtitleText(), "3\u20133 in the shoot-out: another one");
    EXPECT_FALSE(shown("gameStatusPlane"));
    const uint64_t loads = h.engine().sceneLoadCount();
    h.stepSeconds(G::penaltiesCaptionSeconds + 0.1);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    shootOut(2, 4);
    EXPECT_EQ(textOf("scoreLine"), "2\u20132, 2\u20134 on penalties");
}

TEST_F(ShootOutWords, AShootOutFromTheMenuHasNoClockAndNoMatchScore) {
    set(key::IsTournament, 0);
    open(scene::Penalty);
    h.step();
    EXPECT_FALSE(shown("timeText"));
    EXPECT_TRUE(shown("shootOutWord"));
    shootOut(5, 1);
    EXPECT_TRUE(shown("gameStatusPlane"));
    EXPECT_FALSE(shown("scoreLine"));
}

}  // namespace
}  // namespace fb::test
