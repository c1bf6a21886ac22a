/*
 * Plays whole matches frame by frame and checks the rules around the shooting: clocks, turns,
 * goals, results, statistics and line-ups. Stored choices are written before the match scene is
 * opened, because setup reads them; scores and counters are written afterwards, because setup
 * clears them. The match state is static and shared by the process, so tests read it straight from
 * the controller's class. Goals and shots are mostly reported by starting the controller's own
 * sequences, with no ball in flight, and time then moves in steps of 1/60 s until the sequence has
 * done its work.
 */
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/services/RunReport.h"
#include "pieces/FormationManager.h"
#include "pieces/playerController.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "scenes/art/Flags.h"
#include "scenes/art/Pictures.h"
#include "scenes/GameScene.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

class Match : public GameFixture {
protected:
    // The controller is looked up on each call, since opening a scene again builds a new one and a
    // kept reference would point at the old match.
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    // The sequence runs as far as its first wait inside this call: the score and goalHappened have
    // changed before any frame is stepped, and the tests check them right away.
    void goal(const std::string& by) { controller().startSequence(controller().managePostGoal(by)); }
    void shot(const std::string& by) { controller().startSequence(controller().managePostShoot(by)); }
    // A time bar shows what is left of a turn as its x scale: 1 is full, and 0.5 would be half the
    // shot time gone.
    float barScale(const std::string& name) { return named(name)->transform().localScale().x; }
    // Runs until the goal sequence has handed the turn over or ended the match.
    void finishGoalSequence() {
        // A match-ending goal is let through by the second condition, so this returns for either
        // outcome. The limit is 600 frames, or 10 s. A failed ASSERT here leaves this helper and
        // marks the test as failed, but the calling test still runs on.
        ASSERT_TRUE(h.stepUntil([] { return !G::goalHappened || G::gameIsFinished; }, 60 * 10));
    }
};

TEST_F(Match, MatchLengthComesFromTheStoredChoice) {
    struct Case {
        int gameTime;
        float seconds;
        const char* firstText;
    };
    // Choices 0 to 3 have their own lengths; anything else, above or below, gets the 180 s of
    // choice 0. So 7 and -1 both read "03 : 00".
    for (const Case& c : {Case{0, 180, "03 : 00"}, Case{1, 300, "05 : 00"}, Case{2, 480, "08 : 00"},
                          Case{3, 60, "01 : 00"}, Case{7, 180, "03 : 00"}, Case{-1, 180, "03 : 00"}}) {
        set(key::GameTime, c.gameTime);
        open();
        // One frame is enough for the text to be written, and the timer still holds the full
        // length after it.
        h.step();
        EXPECT_FLOAT_EQ(G::gameTimer, c.seconds) << "GameTime " << c.gameTime;
        EXPECT_EQ(textOf("timeText"), c.firstText) << "GameTime " << c.gameTime;
    }
}

TEST_F(Match, SinglePlayerHidesTheSecondHumanSideAndTwoPlayerHidesTheComputer) {
    set(key::GameMode, 0);
    open();
    h.step();
    EXPECT_TRUE(GameObject::findGameObjectsWithTag(tag::Player2).empty());
    EXPECT_EQ(GameObject::findGameObjectsWithTag(tag::Opponent).size(), 5u);
    EXPECT_FALSE(shown(object::P2NewFormationButton));
    EXPECT_EQ(textOf("playerOneName"), "Player_1");
    EXPECT_EQ(textOf("playerTwoName"), "CPU");

    set(key::GameMode, 1);
    open();
    h.step();
    EXPECT_TRUE(GameObject::findGameObjectsWithTag(tag::Opponent).empty());
    // The computer's thinking object has to go along with its units, or it would go on taking
    // turns for a side that has no pieces.
    EXPECT_EQ(GameObject::findWithTag(tag::OpponentAI), nullptr);
    EXPECT_EQ(GameObject::findGameObjectsWithTag(tag::Player2).size(), 5u);
    EXPECT_TRUE(shown(object::P2NewFormationButton));
    EXPECT_EQ(textOf("playerTwoName"), "Player_2");  // the shown name (name-sweep: keep)
}

TEST_F(Match, PenaltyModeComesFromTheKeyOrTheSceneName) {
    set(key::IsPenalty, 1);
    open();
    // Two seconds of frames: an ordinary three-minute clock would have dropped below its first
    // text by now, so the unchanged text shows that penalty mode runs no match clock.
    h.step(120);
    EXPECT_TRUE(G::isPenaltyKick);
    EXPECT_EQ(textOf("timeText"), "90 : 00");
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), 1.0f);  // no bar drains

    set(key::IsPenalty, 0);
    // The registry outlives a single test, so the scene is added only when nothing has registered
    // it yet. The key is 0 here, which leaves the scene's name as the one thing that can turn
    // penalty mode on.
    if (!SceneRegistry::contains(scene::Penalty)) SceneRegistry::add(scene::Penalty, buildGameScene);
    open(scene::Penalty);
    h.step();
    EXPECT_TRUE(G::isPenaltyKick);
}

TEST_F(Match, TurnsAlternateAsEachBarEmptiesAfterItsTeamsShotTime) {
    set(key::GameMode, 1);     // two people: nobody shoots, each turn runs out
    set(key::PlayerFlag, 5);   // bonus 10: a 25-second clock
    set(key::Player2Flag, 4);  // bonus 3: 18 seconds
    open();
    // The flag's bonus is added to 15 seconds: 15 + 10 = 25 for the first side and 15 + 3 = 18 for
    // the second.
    EXPECT_FLOAT_EQ(controller().p1ShootTime, 25.0f);
    EXPECT_FLOAT_EQ(controller().p2ShootTime, 18.0f);
    h.step();
    ASSERT_TRUE(G::playersTurn);
    h.stepSeconds(24.9);
    EXPECT_TRUE(G::playersTurn);
    // With 0.1 s of 25 left the scale is 0.004. The tolerance of 0.01 is a quarter of a second of
    // this bar, room for the frame already stepped.
    EXPECT_NEAR(barScale("p1TimeBar"), 0.1f / 25.0f, 0.01f);
    EXPECT_FLOAT_EQ(barScale("p2TimeBar"), 1.0f);  // the idle side's bar stays full
    // The two waits straddle the limit: 24.9 s is still inside the turn and 25.1 s is past it. The
    // second side's 18 s are bracketed the same way, by 17.9 and 18.1.
    h.stepSeconds(0.2);
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_FALSE(G::playersTurn);
    EXPECT_TRUE(playerController::canShoot);  // both sides are human: every hand-over allows a shot
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), 1.0f);
    h.stepSeconds(17.9);
    EXPECT_TRUE(G::opponentsTurn);
    h.stepSeconds(0.2);
    EXPECT_TRUE(G::playersTurn);
    // After two hand-overs the round is 1 again: it follows whose turn it is and does not count
    // the turns played.
    EXPECT_EQ(G::round, 1);
}

TEST_F(Match, TimeScaleZeroFreezesClockAndBars) {
    set(key::GameMode, 1);
    open();
    h.stepSeconds(5);
    const std::string clock = textOf("timeText");
    const float bar = barScale("p1TimeBar");
    // Frames go on being stepped at scale zero; only scaled time stands still. Thirty seconds at
    // normal speed would have changed both the clock and the bar.
    Time::setTimeScale(0);
    h.stepSeconds(30);
    EXPECT_EQ(textOf("timeText"), clock);
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), bar);
    Time::setTimeScale(1);
    // The freeze must leave nothing stuck: two seconds are enough for at least one change of the
    // text once time runs again.
    h.stepSeconds(2);
    EXPECT_NE(textOf("timeText"), clock);
}

TEST_F(Match, ClockCountsDownSecondBySecondAndTheMatchEndsOnTheFirstZeroFrame) {
    set(key::GameTime, 3);
    open();
    std::vector<std::string> texts;
    bool endedOnZeroFrame = false;
    // The limit is 62 s for a 60 s match, so a match that fails to end makes the test fail instead
    // of looping for ever.
    for (int i = 0; i < 60 * 62 && !G::gameIsFinished; ++i) {
        h.step();
        const std::string t = textOf("timeText");
        // Only changes of the text are kept, one entry per displayed second. From 60 down to 0
        // that makes 61 entries, and entry n shows 60 - n: entry 50 is "00 : 10". A skipped or
        // repeated second would alter the count.
        if (texts.empty() || texts.back() != t) {
            texts.push_back(t);
            // Read in the same frame in which the zero first appears, so a whistle that came one
            // frame later would be caught.
            if (t == "00 : 00") endedOnZeroFrame = G::gameIsFinished;
        }
    }
    ASSERT_EQ(texts.size(), 61u);
    EXPECT_EQ(texts.front(), "01 : 00");
    EXPECT_EQ(texts[1], "00 : 59");
    EXPECT_EQ(texts[50], "00 : 10");
    EXPECT_EQ(texts.back(), "00 : 00");
    EXPECT_TRUE(endedOnZeroFrame);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 60.0, 0.05);
    // The clock must not run below zero after the end, and the frames that follow must not finish
    // the match a second time, which would record the result twice.
    h.stepSeconds(3);
    EXPECT_EQ(textOf("timeText"), "00 : 00");
    EXPECT_EQ(controller().finishCount(), 1);
}

TEST_F(Match, GoalIsCountedCelebratedAndTheConcedingSideKicksOff) {
    set(key::GameMode, 1);  // the second side's bar drains on its turn; no computer shot freezes it
    set(key::PlayerFormation, 2);
    set(key::Player2Formation, 4);
    open();
    h.stepSeconds(2);
    // Hand the turn to the second side and let its bar drain a good part.
    controller().setNewRound(1);
    h.stepSeconds(8);
    // The bar must be visibly drained first; otherwise finding it full after the goal would prove
    // nothing about the refill.
    ASSERT_LT(barScale("p2TimeBar"), 0.7f);
    GameObject* ball = GameObject::findWithTag(tag::Ball);

    goal(tag::Player);
    EXPECT_EQ(G::playerGoals, 1);
    EXPECT_EQ(G::round, 2);
    EXPECT_TRUE(G::goalHappened);
    GameObject* banner = named("GoalPlane(Clone)");
    ASSERT_NE(banner, nullptr);
    std::vector<float> xs;
    // The banner is looked up again for every frame because it is destroyed when its pass is over,
    // and the pointer taken above is then no longer valid. The cap of 400 samples ends the loop if
    // it stays.
    while (named("GoalPlane(Clone)") && xs.size() < 400) {
        xs.push_back(named("GoalPlane(Clone)")->transform().position().x);
        h.step();
    }
    ASSERT_GT(xs.size(), 60u);
    // The slide in from 30 to 0 is eased by 3t² - 2t³. At t = 2/60 that is about 0.0033, so the
    // first sample lies near 30 × 0.9967 = 29.90.
    EXPECT_NEAR(xs.front(), 30.0f * (1 - (3 * std::pow(2 / 60.f, 2) - 2 * std::pow(2 / 60.f, 3))), 0.01f);
    EXPECT_LE(*std::min_element(xs.begin(), xs.end()), -29.99f);
    EXPECT_NE(std::find(xs.begin(), xs.end(), 0.0f), xs.end());  // it rests at the centre
    // Read backwards the positions must not fall. Equal neighbours are accepted, which lets the
    // rest at the centre pass while any step to the right fails.
    EXPECT_TRUE(std::is_sorted(xs.rbegin(), xs.rend()));         // always moving left

    finishGoalSequence();
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), 1.0f);
    EXPECT_FLOAT_EQ(barScale("p2TimeBar"), 1.0f);
    EXPECT_FLOAT_EQ(controller().p2TimeBarCurrentScale, controller().p2TimeBarInitScale);
    // Compared exactly: the ball is placed on its spot by the reset, and any leftover speed would
    // have moved it off.
    EXPECT_EQ(ball->transform().position(), glm::vec3(0.0f, -0.81f, -0.5f));
    auto units = GameObject::findGameObjectsWithTag(tag::Player);
    auto second = GameObject::findGameObjectsWithTag(tag::Player2);
    ASSERT_EQ(units.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // The units come back in slot order, so index i is also the slot in the formation. The
        // second side uses the same table with x negated, as it plays from the other half.
        EXPECT_EQ(units[i]->transform().position(), FormationManager::getPositionInFormation(2, i));
        glm::vec3 mirrored = FormationManager::getPositionInFormation(4, i);
        mirrored.x = -mirrored.x;
        EXPECT_EQ(second[i]->transform().position(), mirrored);
    }
}

TEST_F(Match, AfterAGoalTheComputerLinesUpInOneOfTheFiveFormations) {
    open();
    h.stepSeconds(2);
    goal(tag::Player);
    finishGoalSequence();
    auto cpu = GameObject::findGameObjectsWithTag(tag::Opponent);
    // The test does not depend on which formation comes up; it demands that exactly one fits all
    // units. An empty list of units would fit all five and fail too.
    int formationsMatched = 0;
    for (int f = 0; f < 5; ++f) {
        bool all = true;
        for (size_t i = 0; i < cpu.size(); ++i) {
            glm::vec3 spot = FormationManager::getPositionInFormation(f, static_cast<int>(i));
            spot.x = -spot.x;
            all = all && cpu[i]->transform().position() == spot;
        }
        formationsMatched += all;
    }
    EXPECT_EQ(formationsMatched, 1);
}

TEST_F(Match, AGoalDuringTheShotWaitTakesOverTheHandOver) {
    open();
    h.stepSeconds(2);
    shot(tag::Player);
    EXPECT_TRUE(G::shootHappened);
    h.stepSeconds(1);
    goal(tag::Opponent);
    EXPECT_FALSE(G::shootHappened);
    // One second before the goal and three after it make 4 s, beyond the 3.5 s at which the shot
    // would have handed the turn over.
    h.stepSeconds(3);  // past the shot's own hand-over time
    EXPECT_TRUE(G::goalHappened);
    EXPECT_EQ(G::round, 1);  // the shot's own hand-over (round 2) never came
    finishGoalSequence();
    EXPECT_EQ(G::opponentGoals, 1);
    EXPECT_TRUE(G::playersTurn);  // the side that conceded
}

TEST_F(Match, ShotFreezesTheClocksThenHandsOverAfterThreeAndAHalfSeconds) {
    open();
    h.stepSeconds(2);
    const float bar = barScale("p1TimeBar");
    shot(tag::Player);
    // 3.4 s is just short of the hand-over and 3.6 s just past it. The bar is compared with its
    // value at the shot, so a wait that used up the shooter's time would show.
    h.stepSeconds(3.4);
    EXPECT_TRUE(G::playersTurn);
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), bar);
    h.stepSeconds(0.2);
    EXPECT_TRUE(G::opponentsTurn);
    EXPECT_FALSE(G::shootHappened);
    h.step();
    // The computer begins its shot in the first frame after it gets the turn, and begins just one.
    EXPECT_EQ(GameObject::findWithTag(tag::OpponentAI)->getComponent<OpponentAI>()->shotsStarted(), 1);
}

TEST_F(Match, TheEleventhGoalEndsTheMatchNotTheTenth) {
    open();
    h.step();
    // Set after the first frame, since setup puts the scores to zero. The next two goals then make
    // 10 and 11, one on each side of the limit.
    G::playerGoals = 9;
    goal(tag::Player);
    finishGoalSequence();
    EXPECT_EQ(G::playerGoals, 10);
    EXPECT_FALSE(G::gameIsFinished);
    goal(tag::Player);
    h.stepSeconds(1);
    EXPECT_FALSE(G::gameIsFinished);  // not before the celebration and the reset
    finishGoalSequence();
    EXPECT_TRUE(G::gameIsFinished);
    EXPECT_EQ(G::playerGoals, 11);
    EXPECT_TRUE(shown("gameStatusPlane"));
    EXPECT_EQ(get(key::PlayerWins), 1);
}

TEST_F(Match, SecondGoalReportDuringACelebrationAndLateGoalsAreIgnored) {
    set(key::GameTime, 3);
    open();
    h.step();
    goal(tag::Player);
    // Sent while goalHappened is still set from the first report, as when a ball touches the net
    // twice; the score must stay at 1.
    goal(tag::Player);
    EXPECT_EQ(G::playerGoals, 1);
    finishGoalSequence();
    h.stepSeconds(60);
    ASSERT_TRUE(G::gameIsFinished);
    const int before = G::opponentGoals;
    // After the whistle a report must neither score nor start a sequence that would finish the
    // match again.
    goal(tag::Opponent);
    EXPECT_EQ(G::opponentGoals, before);
    EXPECT_EQ(controller().finishCount(), 1);
}

// One finished match and what it must leave behind. mustReward and tournamentResult are the stored
// values themselves, while winsAdded and levelAdded are counted on top of what was stored before
// the match.
struct ResultCase {
    int mode, tournament, playerGoals, opponentGoals;
    int picture;
    int mustReward, winsAdded;
    int tournamentResult;  // -999: not written
    int levelAdded;
    bool continueShown, menuShown;
};

// The match helpers come from Match, and the parameter from the interface class, which adds
// GetParam without bringing in a second test base.
class MatchResults : public Match, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(MatchResults, RecordTheResultAndOfferTheRightButtons) {
    const ResultCase& c = GetParam();
    set(key::GameMode, c.mode);
    set(key::IsTournament, c.tournament);
    set(key::GameTime, 3);
    set(key::PlayerWins, 4);
    set(key::TournamentLevel, 2);
    // Wins start at 4 and the level at 2, so adding one can be told from writing a fixed 1 or
    // clearing the value.
    open();
    // Play the match out, then fix the score in its last frames (the computer plays meanwhile).
    h.stepSeconds(59.9);
    ASSERT_FALSE(G::gameIsFinished);
    // Writing the score directly starts no celebration, so the clock runs out within the next few
    // frames. It also overwrites whatever goals the computer scored during the minute.
    G::playerGoals = c.playerGoals;
    G::opponentGoals = c.opponentGoals;
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 2));
    EXPECT_EQ(get(key::MustReward), c.mustReward);
    EXPECT_EQ(get(key::PlayerWins), 4 + c.winsAdded);
    EXPECT_EQ(get(key::TournamentMatchResult), c.tournamentResult);
    EXPECT_EQ(get(key::TournamentLevel), 2 + c.levelAdded);
    // Only a drawn tournament match against the computer goes to penalties. With two people the
    // tournament flag is ignored: the table's last row is a plain draw with the menu buttons.
    const bool toShootOut = c.mode == 0 && c.tournament == 1 && c.playerGoals == c.opponentGoals;
    EXPECT_EQ(shown(object::ContinueTournamentBtn), c.continueShown);
    // What ends a bot's run: the match says it leads on when it offers CONTINUE or goes to penalties.
    EXPECT_EQ(G::leadsToBracket, c.continueShown || toShootOut);
    // A draw that goes to penalties shows no result panel and none of the buttons, since the match
    // is not decided yet.
    EXPECT_EQ(shown("gameStatusPlane"), !toShootOut);
    EXPECT_EQ(shown(object::MenuBtn), c.menuShown);
    EXPECT_EQ(shown(object::RestartBtn), c.menuShown);
    EXPECT_FALSE(shown("UIHolder"));
    auto* picture = named("statusTextureObject")->getComponent<Renderer>();
    EXPECT_EQ(picture->material.mainTexture, resultPicture(c.picture));
    if (toShootOut) {
        // The shoot-out decides a drawn tournament match, after the word; without its scene the
        // player stays put.
        auto* caption = named("MatchCaption")->getComponent<MatchCaption>();
        EXPECT_TRUE(caption->shown());
        EXPECT_EQ(caption->titleText(), "PENALTIES!");
        // Checked 0.1 s before the caption's time is up and again 0.1 s after it, so leaving too
        // early fails as well as not leaving.
        h.stepSeconds(G::penaltiesCaptionSeconds - 0.1);
        EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
        h.stepSeconds(0.2);
        // Whether the penalty scene is registered depends on which tests ran earlier in the same
        // process, so both outcomes are accepted, each under its own condition.
        EXPECT_EQ(h.engine().activeSceneName(), SceneRegistry::contains(scene::Penalty) ? scene::Penalty : scene::Game);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchResults,
    ::testing::Values(
        //          mode tour  pg og pic rew wins  tres  lvl  cont   menu
        ResultCase{0, 0, 3, 1, 0, 1, 1, -999, 0, false, true},   // beat the computer
        ResultCase{0, 0, 1, 2, 1, 0, 0, -999, 0, false, true},   // the computer wins
        ResultCase{0, 0, 2, 2, 4, 0, 0, -999, 0, false, true},   // draw
        ResultCase{0, 1, 2, 0, 0, 1, 1, 1, 1, true, false},      // tournament match won
        ResultCase{0, 1, 0, 2, 1, 0, 0, 0, 1, true, false},      // tournament match lost
        ResultCase{0, 1, 1, 1, 4, 0, 0, -999, 0, false, false},  // tournament draw: PENALTIES!, then the shoot-out
        ResultCase{1, 0, 2, 1, 2, 0, 0, -999, 0, false, true},   // player 1 wins
        ResultCase{1, 0, 1, 3, 3, 0, 0, -999, 0, false, true},   // player 2 wins
        ResultCase{1, 1, 2, 2, 4, 0, 0, -999, 0, false, true})); // two players draw; tournament keys untouched

TEST_F(Match, SummaryShowsTheStatisticsAndBothFlags) {
    set(key::GameMode, 1);  // nobody plays: the numbers are the ones set here
    set(key::PlayerFlag, 7);
    set(key::Player2Flag, 12);
    set(key::OpponentFlag, 20);
    set(key::GameTime, 3);
    open();
    h.step();
    // Every figure of a pair differs between the sides, so a panel that swapped the two columns
    // would fail.
    G::playerGoals = 2;
    G::opponentGoals = 1;
    G::playerShoots = 6;
    G::opponentShoots = 4;
    G::playerPasses = 3;
    G::opponentPasses = 5;
    G::playerShootToGate = 2;
    G::opponentShootToGate = 1;
    // The frame of the whistle already shows the figures and the flags.
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 62));
    // Taken in the frame of the whistle, before the counters are touched again, to be compared
    // with the line as it stands 3 s later.
    const std::string closing = RunReport::get();
    EXPECT_EQ(textOf("uiP1Goals"), "2");
    EXPECT_EQ(textOf("uiP2Goals"), "1");
    EXPECT_EQ(textOf("uiP1Shoots"), "6");
    EXPECT_EQ(textOf("uiP2Shoots"), "4");
    EXPECT_EQ(textOf("uiP1Pass"), "3");
    EXPECT_EQ(textOf("uiP2Pass"), "5");
    EXPECT_EQ(textOf("uiP1ShootsToGate"), "2");
    EXPECT_EQ(textOf("uiP2ShootsToGate"), "1");
    EXPECT_EQ(named("uiP1Flag")->getComponent<Renderer>()->material.mainTexture, teamFlag(7));
    EXPECT_EQ(named("uiP2Flag")->getComponent<Renderer>()->material.mainTexture, teamFlag(12));

    // A computer shot still on its way when the whistle went changes neither the panel nor the closing line.
    ++G::opponentShoots;
    ++G::opponentShootToGate;
    h.stepSeconds(3.0);
    EXPECT_EQ(textOf("uiP2Shoots"), "4");
    EXPECT_EQ(textOf("uiP2ShootsToGate"), "1");
    EXPECT_EQ(RunReport::get(), closing);
    EXPECT_NE(closing.find("finished=yes player1=goals:2,shots:6,passes:3,shotsOnGoal:2"), std::string::npos) << closing;
}

TEST_F(Match, CountersAtTheirLargestValueStayThere) {
    set(key::IsTournament, 1);
    set(key::PlayerWins, INT_MAX);
    set(key::TournamentLevel, INT_MAX);
    open();
    h.step(2);
    G::playerGoals = 1;
    G::opponentGoals = 0;
    // Called directly to skip the minute of play. A 1-0 tournament win adds one to both counters,
    // and adding to INT_MAX would overflow a signed int, so they have to stay put while the reward
    // is still given.
    controller().manageGameFinishState();
    EXPECT_EQ(get(key::PlayerWins), INT_MAX);
    EXPECT_EQ(get(key::TournamentLevel), INT_MAX);
    EXPECT_EQ(get(key::MustReward), 1);
}

TEST_F(Match, RestartStartsAFreshMatch) {
    open();
    h.stepSeconds(2);
    G::playerGoals = 3;
    G::opponentGoals = 2;
    G::playerShoots = 5;
    // The turn is given to the second side first, so finding the first side to play in round 1
    // shows that the restart reset it.
    controller().setNewRound(1);
    h.engine().loadScene(scene::Game);
    h.step();
    EXPECT_EQ(G::playerGoals, 0);
    EXPECT_EQ(G::opponentGoals, 0);
    EXPECT_EQ(G::playerShoots, 0);
    EXPECT_EQ(G::round, 1);
    EXPECT_TRUE(G::playersTurn);
    EXPECT_FALSE(G::gameIsFinished);
    EXPECT_EQ(textOf("timeText"), "03 : 00");
}

// The match state is process-wide: a match set up after another reads none of the last one's,
// not even the turn, which only the start sequence hands out (the bot would press on it early).
TEST_F(Match, ANewMatchIsSetUpFromNothingTheLastOneLeft) {
    set(key::GameMode, 1);
    open();
    h.stepSeconds(2);
    // Left at the whistle in the middle of a goal on both sides' turns, as no match ends.
    G::playersTurn = G::opponentsTurn = true;
    // Flags that would each block a new match if they survived: goals are ignored during a
    // celebration, clocks stand still after a shot, and no unit can be flicked once the match is
    // finished.
    G::goalHappened = G::shootHappened = G::gameIsFinished = true;
    G::playerShootToGate = G::opponentPasses = 4;
    G::playerDestination = G::AIDestination = {5, 5, -0.5f};
    set(key::GameMode, 0);
    h.loadScene(scene::Game);  // set up at once; its first frame is still to come
    EXPECT_FALSE(G::playersTurn);
    EXPECT_FALSE(G::opponentsTurn);
    EXPECT_FALSE(G::goalHappened || G::shootHappened || G::gameIsFinished);
    EXPECT_EQ(G::playerShootToGate + G::opponentPasses, 0);
    EXPECT_EQ(G::gameMode, 0);
    // The destinations are set back to the penalty positions even in an ordinary match, so the (5,
    // 5) written above cannot leak into a later shoot-out.
    EXPECT_EQ(G::playerDestination, G::penaltyKickStartPosition);
    EXPECT_EQ(G::AIDestination, G::penaltyKickGKPosition);
    h.step();
    EXPECT_TRUE(G::playersTurn);  // the first side kicks off
    EXPECT_FALSE(G::opponentsTurn);
}

TEST_F(Match, UnitsGlideOntoTheirSpotsWithCollidersBackTheFrameAfter) {
    set(key::PlayerFormation, 4);
    set(key::OpponentFormation, 3);
    open();
    h.step();
    auto units = GameObject::findGameObjectsWithTag(tag::Player);
    auto cpu = GameObject::findGameObjectsWithTag(tag::Opponent);
    EXPECT_FALSE(units[0]->getComponent<Collider>()->enabled());
    // Waits on the first unit alone, for at most 2 s. The loop below then expects the units of
    // both sides to be in place in that same frame, so all must arrive together.
    ASSERT_TRUE(h.stepUntil([&] { return units[0]->getComponent<Collider>()->enabled(); }, 120));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(units[i]->transform().position(), FormationManager::getPositionInFormation(4, i));
        glm::vec3 mirrored = FormationManager::getPositionInFormation(3, i);
        mirrored.x = -mirrored.x;
        EXPECT_EQ(cpu[i]->transform().position(), mirrored);
        EXPECT_TRUE(cpu[i]->getComponent<Collider>()->enabled());
    }
}

TEST_F(Match, DevelopmentKeysScoreForEitherSide) {
    open();
    h.stepSeconds(2);
    h.pressKey(Key::G);
    EXPECT_EQ(G::playerGoals, 1);
    // The first goal has to be over before the second key is pressed, because a goal reported
    // during a celebration is not counted.
    finishGoalSequence();
    h.pressKey(Key::H);
    EXPECT_EQ(G::opponentGoals, 1);
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

TEST_F(Match, NoUnitCanBeFlickedAfterTheFinalWhistle) {
    set(key::GameTime, 3);
    open();
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 62));
    h.step();
    GameObject* unit = GameObject::findGameObjectsWithTag(tag::Player).front();
    const glm::vec3 at = unit->transform().position();
    // Shots and passes are added up because a flick may be counted as either; the sum stays the
    // same only if there was no flick at all.
    const int shots = G::playerShoots + G::playerPasses;
    h.drag(h.screenOf(at), h.screenOf(at + glm::vec3(-2.5f, 0, 0)), 8);
    EXPECT_EQ(G::playerShoots + G::playerPasses, shots);
    // The counters alone could miss a unit that was pushed without being counted, so the impulse
    // is checked too.
    EXPECT_EQ(unit->getComponent<playerController>()->lastImpulse(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

TEST_F(Match, DamagedStoredChoicesFallBackToTheNearestSoundValue) {
    set(key::GameMode, 5);          // neither mode: played against the computer
    set(key::PlayerFormation, -3);  // below the table: the first formation
    set(key::OpponentFormation, 42);  // above it: the last
    set(key::PlayerFlag, 77);       // no such team: neutral flag, the table's default attributes
    open();
    EXPECT_EQ(G::gameMode, 0);
    EXPECT_TRUE(GameObject::findGameObjectsWithTag(tag::Player2).empty());
    // The unknown team gets a bonus of 3, hence 15 + 3 = 18 seconds.
    EXPECT_FLOAT_EQ(controller().p1ShootTime, 18.0f);
    // The units glide to their spots at the start; by 1.2 s they have arrived, and their positions
    // can be compared exactly.
    h.stepSeconds(1.2);
    auto units = GameObject::findGameObjectsWithTag(tag::Player);
    auto cpu = GameObject::findGameObjectsWithTag(tag::Opponent);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(units[i]->transform().position(), FormationManager::getPositionInFormation(0, i));
        glm::vec3 last = FormationManager::getPositionInFormation(4, i);
        last.x = -last.x;
        EXPECT_EQ(cpu[i]->transform().position(), last);
    }
    EXPECT_EQ(units[0]->getComponent<Renderer>()->material.mainTexture, neutralFlag());
}

}  // namespace
}  // namespace fb::test
