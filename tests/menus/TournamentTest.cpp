// The tournament bracket on the real "Tournament-c#" screen: the draw, the coin tosses made once,
// the captions by level and result, the developer keys, the prize, and the matches in between.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "penalty/PenaltyController.h"
#include "pieces/TeamsManager.h"
#include "platform/input/Input.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using TM = TournamentManager;

// Only the first and last index of each family is listed, so each range is sampled at both ends.
// The coins and the player's flag are not in the list, because closing a tournament leaves them in
// the settings.
const std::string kTournamentKeys[] = {
    key::TournamentLevel,       key::TournamentMatchResult, key::tournamentTeams(0),  key::tournamentTeams(7),
    key::matchResultsLevelA(0), key::matchResultsLevelA(3), key::winnersLevelA(0),    key::winnersLevelA(3),
    key::matchResultsLevelB(0), key::matchResultsLevelB(1), key::winnersLevelB(0),    key::winnersLevelB(1)};

// Drives the real bracket screen. Tests write progress into the settings, open the scene, then
// read the result back from both the settings and the pictures, so a stored winner that is not
// drawn, or the reverse, shows up.
class Bracket : public GameFixture {
protected:
    // GameMode starts at 0 here; MainButtonStartsTheMatchAgainstTheNextSlot sets it to 1 to see
    // the start button bring it back.
    void SetUp() override {
        set(key::IsTournament, 1);
        set(key::GameMode, 0);
    }
    // Settings have to be written before this call. At level 0 each call makes a new draw, so a
    // test that needs the teams reads them after opening and raises the level before it opens
    // again.
    void openBracket() {
        open(scene::Tournament);
        h.step();
    }
    // Looked up on each call instead of kept, because tests load scenes between calls; do not hold
    // the reference across a load.
    TM& manager() { return *GameObject::find("TournamentManager")->getComponent<TM>(); }
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    Image* slotImage(const std::string& name) { return named(name)->getComponent<Image>(); }
    // The team a slot shows, by its picture; -1 when the slot is switched off or empty.
    int teamIn(const std::string& slot) {
        Image* img = slotImage(slot);
        // Slots of rounds not yet reached have their image switched off, which gives -1. An image
        // that is on but shows something other than a team's flag gives -2, so "no team" and "not
        // a flag" stay apart.
        if (!img->enabled() || !img->texture) return -1;
        const auto& flags = manager().availableFlags;
        const auto it = std::find(flags.begin(), flags.end(), img->texture);
        return it == flags.end() ? -2 : static_cast<int>(it - flags.begin());
    }
    std::string caption() { return manager().btnStartText->text; }
    bool greyed(const std::string& slot) { return slotImage(slot)->color == TM::outTint; }
    Button& mainButton() { return *named(object::BtnStart)->getComponent<Button>(); }
    // Goes through a real tap at the button's centre, not a direct call, so a button that does not
    // accept input is tested as the player meets it. Callers step a frame afterwards before they
    // read the scene.
    void press(const std::string& widget) {
        h.tap(h.screenOfCanvas(named(widget)->getComponent<Button>()->canvasCenter()));
    }
    // The draw as stored, in slot order, not as shown: neighbours 2j and 2j+1 meet in
    // quarter-final j, and entry 0 is the player.
    std::vector<int> levelA() {
        std::vector<int> teams;
        for (int i = 0; i < 8; ++i) teams.push_back(get(key::tournamentTeams(i)));
        return teams;
    }
    // True as soon as one sampled key exists, so expecting false means that all the sampled keys
    // are gone.
    bool anyTournamentKey() {
        for (const std::string& k : kTournamentKeys)
            if (h.settings().hasKey(k)) return true;
        return false;
    }
    std::string scene() { return h.engine().activeSceneName(); }
};

TEST_F(Bracket, DrawPutsThePlayerFirstAndSevenOthersFromTheFirstEightTeams) {
    struct Case {
        int playerFlag;  // -1: never stored
        std::set<int> opponents;
    };
    // The opponents are the first seven of teams 0 to 7 once the player's own is left out. With
    // flag 3 that drops 3 and keeps 7; flag 20 is not among the eight, so 0 to 6 fill the seven
    // places and 7 stays out. With no stored flag the player gets team 0.
    for (const Case& c : {Case{3, {0, 1, 2, 4, 5, 6, 7}}, Case{20, {0, 1, 2, 3, 4, 5, 6}}, Case{0, {1, 2, 3, 4, 5, 6, 7}},
                          Case{7, {0, 1, 2, 3, 4, 5, 6}}, Case{-1, {1, 2, 3, 4, 5, 6, 7}}}) {
        SCOPED_TRACE("PlayerFlag " + std::to_string(c.playerFlag));
        // The key has to be deleted, since the case before has stored a flag.
        if (c.playerFlag >= 0) set(key::PlayerFlag, c.playerFlag);
        else h.settings().deleteKey(key::PlayerFlag);
        openBracket();
        const std::vector<int> a = levelA();
        EXPECT_EQ(a[0], std::max(c.playerFlag, 0));
        // Compared as a set because the order is random. Seven slots giving a set of seven also
        // proves that no team is drawn twice.
        EXPECT_EQ(std::set<int>(a.begin() + 1, a.end()), c.opponents);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(teamIn("LevelA-" + std::to_string(i)), a[static_cast<size_t>(i)]);
        for (const char* later : {"LevelB-0", "LevelB-3", "LevelC-0", "LevelC-1", "LevelD-0"})
            EXPECT_FALSE(slotImage(later)->enabled()) << later;
        EXPECT_EQ(caption(), "Start");
        EXPECT_TRUE(mainButton().interactable);
        EXPECT_TRUE(shown("BtnExit"));
    }
}

// Every filled slot names its team under the flag (greyed with it once the team is out), and the
// match the bracket starts puts the two teams' names on its name plates.
TEST_F(Bracket, TeamNamesStandUnderTheFlagsAndOnTheMatchsNamePlates) {
    set(key::PlayerFlag, 3);
    openBracket();
    const std::vector<int> a = levelA();
    // The label is an object of its own, named after its slot with " name" added.
    auto nameUnder = [&](const std::string& slot) { return named(slot + " name")->getComponent<Label>(); };
    for (int i = 0; i < 8; ++i) {
        const std::string slot = "LevelA-" + std::to_string(i);
        EXPECT_EQ(nameUnder(slot)->text, TeamsManager::teamName(a[static_cast<size_t>(i)])) << slot;
        EXPECT_EQ(nameUnder(slot)->color, TM::nameColour) << slot;
    }
    EXPECT_EQ(nameUnder("LevelA-0")->text, "Hornets");
    for (const char* later : {"LevelB-0", "LevelC-1", "LevelD-0"}) EXPECT_EQ(nameUnder(later)->text, "") << later;

    press(object::BtnStart);
    h.step();
    ASSERT_EQ(scene(), scene::Game);
    h.step();
    EXPECT_EQ(textOf("playerOneName"), "Hornets");
    EXPECT_EQ(textOf("playerTwoName"), TeamsManager::teamName(a[1]));

    // Won: the winners' names move on, the losers' are greyed.
    G::playerGoals = 1;
    // Ends the match at once with the score as it stands, without running the clock. This records
    // the win, so the next opening is at the semi-finals.
    controller().manageGameFinishState();
    openBracket();
    for (int j = 0; j < 4; ++j) {
        const int winner = get(key::winnersLevelA(j));
        EXPECT_EQ(nameUnder("LevelB-" + std::to_string(j))->text, TeamsManager::teamName(winner));
        // A result of 1 means that the first team of the pair won. For j = 2 the pair is slots 4
        // and 5: result 1 leaves 5 as the loser, another result leaves 4.
        const int lost = get(key::matchResultsLevelA(j)) == 1 ? 2 * j + 1 : 2 * j;
        EXPECT_EQ(nameUnder("LevelA-" + std::to_string(lost))->color, TM::outTint);
    }
}

// The cup celebration after a won final: a tap (once it has begun) ends it early, and only then
// does "Finish" pay.
TEST_F(Bracket, ATapEndsTheCupCelebrationAndFinishThenPays) {
    set(key::PlayerMoney, 0);
    set(key::TournamentLevel, 3);
    set(key::TournamentMatchResult, 1);
    set(key::winnersLevelB(0), 14);
    // The celebration needs only the level, the result and the first semi-final's winner, so no
    // draw or earlier round is set up. Team 14 is the one named below.
    openBracket();
    ASSERT_TRUE(manager().celebrating());
    EXPECT_EQ(named("cup team")->getComponent<Label>()->text, "Pine Bears");
    EXPECT_FALSE(mainButton().interactable);
    h.stepSeconds(1.0);
    h.tap(h.screenOfCanvas({0, 0}));
    EXPECT_FALSE(manager().celebrating());
    EXPECT_FALSE(shown("cup overlay"));
    EXPECT_EQ(scene(), scene::Tournament) << "the tap only ended the celebration";
    // Ending the celebration must not pay by itself; the coins come only with the press on the
    // main button further down.
    EXPECT_EQ(get(key::PlayerMoney), 0);
    EXPECT_TRUE(mainButton().interactable);
    press(object::BtnStart);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    EXPECT_EQ(get(key::PlayerMoney), TM::prize);
}

// A shuffle of this kind always gives one single cycle through the whole list, which is stronger
// than a list with no entry in place: cycles of 3 and 4 would also move all seven entries.
TEST_F(Bracket, SattoloShuffleLeavesNoEntryInPlaceAndMakesOneCycle) {
    for (uint32_t seed = 1; seed <= 500; ++seed) {
        Random::reseed(seed);
        // Each value is its starting index plus 10, so subtracting 10 tells where an entry came
        // from.
        std::vector<int> list{10, 11, 12, 13, 14, 15, 16};
        TM::shuffleList(list);
        std::vector<int> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        // Has to be an ASSERT: the walk below uses the values as indices, and it is sure to stay
        // in range and come back to 0 only if the list is still a permutation.
        ASSERT_EQ(sorted, (std::vector<int>{10, 11, 12, 13, 14, 15, 16})) << "seed " << seed;
        for (size_t i = 0; i < list.size(); ++i) ASSERT_NE(list[i], static_cast<int>(10 + i)) << "seed " << seed;
        // Following where each entry went visits all seven before coming back.
        size_t at = 0, steps = 0;
        do {
            at = static_cast<size_t>(list[at] - 10);
            ++steps;
        } while (at != 0);
        // With two cycles the walk would be back at 0 early, for example after 3 steps instead of
        // 7.
        ASSERT_EQ(steps, list.size()) << "seed " << seed;
    }
    // A single entry has nowhere else to go and stays in place; an empty list must be accepted
    // too.
    std::vector<int> one{5}, none;
    TM::shuffleList(one);
    TM::shuffleList(none);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST_F(Bracket, EveryOpeningAtLevelZeroIsANewDraw) {
    set(key::PlayerFlag, 2);
    std::set<std::vector<int>> draws;
    for (int i = 0; i < 6; ++i) {
        openBracket();
        EXPECT_EQ(get(key::tournamentTeams(0)), 2);
        // With flag 2 the candidates start with team 0, which would stand in slot 1 if it were not
        // moved. The shuffle leaves no candidate in its place.
        EXPECT_NE(get(key::tournamentTeams(1)), 0);  // the first candidate never lands in slot 1
        draws.insert(levelA());
        press("BtnExit");  // leave and come back, as by the back key
        h.step();
        ASSERT_EQ(scene(), scene::Menu);
    }
    // One cycle through seven candidates allows 6! = 720 orders, so two openings may agree by
    // chance. The test therefore asks only that the six draws are not all the same.
    EXPECT_GT(draws.size(), 1u);
}

TEST_F(Bracket, CoinTossesAreMadeOnceSoASecondOpeningShowsTheSameSemiFinalists) {
    set(key::PlayerFlag, 4);
    openBracket();
    // Taken while the level is still 0; the later openings must keep these eight teams.
    const std::vector<int> a = levelA();
    set(key::TournamentLevel, 1);
    set(key::TournamentMatchResult, 1);
    openBracket();
    std::vector<int> semis;
    for (int j = 0; j < 4; ++j) {
        const int winner = get(key::winnersLevelA(j));
        const int result = get(key::matchResultsLevelA(j));
        // For j = 1 the pair is a[2] and a[3]: result 1 sends a[2] on, another result a[3].
        EXPECT_EQ(winner, a[static_cast<size_t>(result == 1 ? 2 * j : 2 * j + 1)]);
        EXPECT_EQ(teamIn("LevelB-" + std::to_string(j)), winner);
        semis.push_back(winner);
    }
    // The first match is the player's own and is decided by the recorded win, not by a toss.
    EXPECT_EQ(semis[0], 4);
    EXPECT_EQ(caption(), "Continue");
    // Three matches are tossed, so a fresh toss could repeat the same winners one time in eight.
    // Five openings in a row make such a chance agreement very unlikely.
    for (int round = 0; round < 5; ++round) {
        openBracket();
        for (int j = 0; j < 4; ++j) EXPECT_EQ(teamIn("LevelB-" + std::to_string(j)), semis[static_cast<size_t>(j)]);
        EXPECT_EQ(levelA(), a);
    }
}

TEST_F(Bracket, ALossAtAnyLevelEndsTheTournamentWithoutCoins) {
    struct Case {
        int level;
        const char* caption;
        const char* loser;  // slot where the player no longer is
    };
    for (const Case& c : {Case{1, "Exit", "LevelB-0"}, Case{2, "Exit", "LevelC-0"}, Case{3, "Oh No!!", "LevelD-0"}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        set(key::PlayerFlag, 5);
        set(key::PlayerMoney, 40);
        set(key::TournamentLevel, 0);
        openBracket();
        const std::vector<int> a = levelA();
        // Won up to the level before, lost the last match.
        for (int l = 1; l < c.level; ++l) {
            set(key::TournamentLevel, l);
            set(key::TournamentMatchResult, 1);
            // Each round has to be opened in turn, because opening the screen is what settles that
            // round's other matches and stores the winners on which the next round builds.
            openBracket();
        }
        set(key::TournamentLevel, c.level);
        set(key::TournamentMatchResult, 0);
        openBracket();
        EXPECT_EQ(caption(), c.caption);
        EXPECT_FALSE(shown("BtnExit"));
        EXPECT_NE(teamIn(c.loser), 5);
        // Not being team 5 would also hold for an empty slot, so this checks that a real team has
        // taken the player's place.
        EXPECT_GE(teamIn(c.loser), 0);
        if (c.level == 1) {
            EXPECT_EQ(teamIn("LevelB-0"), a[1]);  // the quarter-final opponent goes through
        }
        press(object::BtnStart);
        h.step();
        EXPECT_EQ(scene(), scene::Menu);
        EXPECT_FALSE(anyTournamentKey());
        EXPECT_EQ(get(key::PlayerMoney), 40);
    }
}

TEST_F(Bracket, WThreeTimesMakesThePlayerChampionAndFinishPaysOnce) {
    set(key::PlayerFlag, 6);
    set(key::PlayerMoney, 15);
    openBracket();
    for (int level = 1; level <= 3; ++level) {
        h.pressKey(Key::W);
        h.step();
        EXPECT_EQ(get(key::TournamentLevel), level);
        // The level is kept twice, in the settings and in a static member, and the two must agree
        // after each key.
        EXPECT_EQ(TM::torunamentLevel, level);
        EXPECT_EQ(caption(), level < 3 ? "Continue" : "Finish");
    }
    EXPECT_EQ(teamIn("LevelB-0"), 6);
    EXPECT_EQ(teamIn("LevelC-0"), 6);
    EXPECT_EQ(teamIn("LevelD-0"), 6);
    EXPECT_FALSE(shown("BtnExit"));
    // W and L do nothing past the final.
    h.pressKey(Key::W);
    h.pressKey(Key::L);
    h.step();
    EXPECT_EQ(get(key::TournamentLevel), 3);
    EXPECT_EQ(caption(), "Finish");

    // The cup first: "Finish" pays once it has been lifted.
    ASSERT_TRUE(manager().celebrating());
    EXPECT_TRUE(shown("cup overlay"));
    EXPECT_EQ(named("cup team")->getComponent<Label>()->text, "Red Stars");
    // Pressed while the celebration is still running, the main button must neither leave the
    // screen nor pay.
    press(object::BtnStart);
    h.step();
    EXPECT_EQ(scene(), scene::Tournament);
    EXPECT_EQ(get(key::PlayerMoney), 15);
    // The limit is in frames: 300 of them, about five seconds of play at 60 a second.
    ASSERT_TRUE(h.stepUntil([&] { return !manager().celebrating(); }, 60 * 5));
    EXPECT_FALSE(shown("cup overlay"));

    press(object::BtnStart);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    EXPECT_EQ(get(key::PlayerMoney), 15 + TM::prize);
    EXPECT_FALSE(anyTournamentKey());
    // The next opening is a new tournament: no second prize.
    openBracket();
    EXPECT_EQ(caption(), "Start");
    EXPECT_EQ(get(key::PlayerMoney), 15 + TM::prize);
    // A balance at its largest stays there.
    set(key::PlayerMoney, INT_MAX - 30);
    // With 30 left below the largest int, the prize of 100 would overflow by 70. The balance has
    // to stop at INT_MAX instead of wrapping to a negative number.
    for (int level = 0; level < 3; ++level) {
        h.pressKey(Key::W);
        h.step();
    }
    ASSERT_TRUE(h.stepUntil([&] { return !manager().celebrating(); }, 60 * 5));
    press(object::BtnStart);
    h.step();
    EXPECT_EQ(get(key::PlayerMoney), INT_MAX);
}

TEST_F(Bracket, TeamsThatAreOutAreGreyedOnceTheirMatchIsDecided) {
    // The whole road is played twice, as only the final differs: W twice brings the player to it,
    // and the last key decides it.
    for (int finalKey : {Key::W, Key::L}) {
        SCOPED_TRACE(finalKey == Key::W ? "final won" : "final lost");
        set(key::PlayerFlag, 2);
        set(key::TournamentLevel, 0);
        openBracket();
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(greyed("LevelA-" + std::to_string(i))) << i;
        h.pressKey(Key::W);
        h.step();
        h.pressKey(Key::W);
        h.step();
        h.pressKey(finalKey);
        h.step();
        ASSERT_EQ(get(key::TournamentLevel), 3);
        // In every pair the team that did not go through is greyed, the other not.
        for (int j = 0; j < 4; ++j) {
            const int winner = get(key::winnersLevelA(j));
            // Within a pair exactly one slot shows the stored winner, so greyed and "is not the
            // winner" have to agree for both.
            for (int i : {2 * j, 2 * j + 1})
                EXPECT_EQ(greyed("LevelA-" + std::to_string(i)), teamIn("LevelA-" + std::to_string(i)) != winner) << i;
        }
        for (int j = 0; j < 2; ++j) {
            const int winner = get(key::winnersLevelB(j));
            for (int i : {2 * j, 2 * j + 1})
                EXPECT_EQ(greyed("LevelB-" + std::to_string(i)), teamIn("LevelB-" + std::to_string(i)) != winner) << i;
        }
        // The player stands in LevelC-0 and the winner of the other semi-final in LevelC-1, so
        // exactly one of them is greyed. The champion's slot never is.
        EXPECT_EQ(greyed("LevelC-0"), finalKey == Key::L);
        EXPECT_EQ(greyed("LevelC-1"), finalKey == Key::W);
        EXPECT_FALSE(greyed("LevelD-0"));
        EXPECT_EQ(teamIn("LevelD-0"), finalKey == Key::W ? 2 : get(key::winnersLevelB(1)));
    }
}

TEST_F(Bracket, LaterSlotsWaitOnEmptySocketsAndOnlyPlayedPairsAreGreyed) {
    set(key::PlayerFlag, 5);
    openBracket();
    h.pressKey(Key::W);
    h.step();
    // At the semi-finals: quarter-final losers greyed, the semi-finalists not, the final still empty.
    for (const char* later : {"LevelC-0", "LevelC-1", "LevelD-0"}) {
        EXPECT_FALSE(slotImage(later)->enabled()) << later;
        EXPECT_TRUE(shown(std::string(later) + " socket")) << later;
    }
    int out = 0;
    // Each greyed slot counts as 1; four quarter-finals leave four losers among the eight.
    for (int i = 0; i < 8; ++i) out += greyed("LevelA-" + std::to_string(i));
    EXPECT_EQ(out, 4);
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(greyed("LevelB-" + std::to_string(j))) << j;
    EXPECT_EQ(teamIn("LevelB-0"), 5);
}

TEST_F(Bracket, MainButtonStartsTheMatchAgainstTheNextSlot) {
    set(key::PlayerFlag, 1);
    set(key::GameMode, 1);
    // GameMode was set to 1 above on purpose: the start button has to put it back to 0 for a
    // tournament match.
    openBracket();
    const std::vector<int> a = levelA();
    press(object::BtnStart);
    h.step();
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_EQ(get(key::PlayerFlag), a[0]);
    EXPECT_EQ(get(key::OpponentFlag), a[1]);
    EXPECT_EQ(get(key::GameMode), 0);

    set(key::TournamentLevel, 1);
    set(key::TournamentMatchResult, 1);
    openBracket();
    press(object::BtnStart);
    h.step();
    // The flags for the match come from the winners of the round before: the player's own pair
    // gives the first, the neighbouring pair the second.
    EXPECT_EQ(get(key::PlayerFlag), get(key::winnersLevelA(0)));
    EXPECT_EQ(get(key::OpponentFlag), get(key::winnersLevelA(1)));

    set(key::TournamentLevel, 2);
    set(key::TournamentMatchResult, 1);
    openBracket();
    EXPECT_EQ(teamIn("LevelC-0"), get(key::winnersLevelB(0)));
    press(object::BtnStart);
    h.step();
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_EQ(get(key::PlayerFlag), get(key::winnersLevelB(0)));
    EXPECT_EQ(get(key::OpponentFlag), get(key::winnersLevelB(1)));
}

TEST_F(Bracket, ExitAndTheBackKeyKeepTheTournamentAndTheOtherKeysWork) {
    openBracket();
    set(key::TournamentLevel, 1);
    set(key::TournamentMatchResult, 1);
    openBracket();
    // The third quarter-final is not the player's, so its winner came from a toss. It serves as
    // the witness that leaving the screen and coming back changes nothing.
    const int winners = get(key::winnersLevelA(2));
    press("BtnExit");
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    EXPECT_EQ(get(key::TournamentLevel), 1);
    openBracket();
    h.pressKey(Key::Escape);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    EXPECT_EQ(get(key::winnersLevelA(2)), winners);

    openBracket();
    const uint64_t loads = h.engine().sceneLoadCount();
    h.pressKey(Key::R);
    h.step();
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    EXPECT_EQ(scene(), scene::Tournament);
    // The capture has to exist before P is pressed, since the key's output goes to the log.
    LogCapture log;
    h.pressKey(Key::P);
    EXPECT_TRUE(log.contains("Team 0 Flag Index = " + std::to_string(get(key::tournamentTeams(0)))));
    EXPECT_TRUE(log.contains("Winners A 2 Flag Index = " + std::to_string(winners)));
    // At level 1 the semi-finals are still to be played, so this winner reads as 0.
    EXPECT_TRUE(log.contains("Winners B 1 Flag Index = 0"));
    // L records a loss and moves on.
    h.pressKey(Key::L);
    h.step();
    EXPECT_EQ(get(key::TournamentLevel), 2);
    EXPECT_EQ(caption(), "Exit");
}

TEST_F(Bracket, ALevelTheGameNeverWritesShowsEmptyRingsAndItsExitLetsTheNextTournamentStart) {
    // Levels 0 to 3 are the ones a tournament goes through; these lie just below, just above and
    // far beyond them.
    for (int level : {-1, 4, 99}) {
        SCOPED_TRACE("level " + std::to_string(level));
        set(key::TournamentLevel, level);
        set(key::TournamentMatchResult, 1);
        set(key::PlayerMoney, 9);
        set(key::PlayerFlag, 2);
        openBracket();
        // Every slot is an empty ring, the quarter-finals the same picture as the later sockets.
        const TexturePtr ring = slotImage("LevelB-0 socket")->texture;
        ASSERT_NE(ring, nullptr);
        for (int i = 0; i < 8; ++i) {
            Image* img = slotImage("LevelA-" + std::to_string(i));
            EXPECT_TRUE(img->enabled() && img->texture == ring) << "LevelA-" << i << " is not an empty ring";
        }
        for (const char* later : {"LevelB-0", "LevelC-1", "LevelD-0"}) {
            EXPECT_FALSE(slotImage(later)->enabled()) << later;
            EXPECT_TRUE(shown(std::string(later) + " socket")) << later;
        }
        EXPECT_EQ(caption(), "Exit");
        EXPECT_TRUE(mainButton().interactable);
        EXPECT_FALSE(shown("BtnExit"));
        EXPECT_TRUE(TM::decided(h.settings()));
        // Exit closes it without a prize; the next opening is a new draw.
        press(object::BtnStart);
        h.step();
        EXPECT_EQ(scene(), scene::Menu);
        EXPECT_FALSE(anyTournamentKey());
        // No prize, even though the stored result is a win: that pays only at level 3.
        EXPECT_EQ(get(key::PlayerMoney), 9);
        openBracket();
        EXPECT_EQ(caption(), "Start");
        EXPECT_EQ(teamIn("LevelA-0"), 2);
        EXPECT_EQ(get(key::tournamentTeams(0)), 2);
    }
}

TEST_F(Bracket, RAfterTheWhistleOfATournamentMatchOrShootOutDoesNotPlayItAgain) {
    set(key::PlayerFlag, 3);
    set(key::GameTime, 3);
    openBracket();
    const std::vector<int> a = levelA();
    press(object::BtnStart);
    h.step();
    ASSERT_EQ(scene(), scene::Game);
    // Before the whistle R starts the match again, as in any match; nothing is recorded.
    h.stepSeconds(2);
    uint64_t loads = h.engine().sceneLoadCount();
    h.pressKey(Key::R);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    EXPECT_FALSE(h.settings().hasKey(key::TournamentLevel));

    // The quarter-final is won on the clock; R on the end panel does nothing, then or later.
    h.stepSeconds(59.5);
    // The score is set half a second before the end of a 60 second match, so goals made earlier by
    // play no longer count and there is hardly time for another.
    G::playerGoals = 1;
    G::opponentGoals = 0;
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 70));
    h.step();
    ASSERT_EQ(get(key::TournamentLevel), 1);
    loads = h.engine().sceneLoadCount();
    h.pressKey(Key::R);
    // Together with the two seconds below this is longer than a whole match. A match started again
    // by R would have ended 1-0 by then and raised the level to 2.
    h.stepSeconds(59.5);
    G::playerGoals = 1;  // had it been played again, this would be its winning score
    h.stepSeconds(2);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads);
    EXPECT_EQ(scene(), scene::Game);
    EXPECT_EQ(get(key::TournamentLevel), 1);
    ASSERT_TRUE(shown(object::ContinueTournamentBtn));

    // CONTINUE: the semi-finalists are the quarter-finals' winners, and the player meets the next one.
    h.tap(h.screenOf(named(object::ContinueTournamentBtn)->transform().position()));
    h.step();
    ASSERT_EQ(scene(), scene::Tournament);
    EXPECT_EQ(caption(), "Continue");
    for (int j = 0; j < 4; ++j) {
        const int w = teamIn("LevelB-" + std::to_string(j));
        EXPECT_TRUE(w == a[static_cast<size_t>(2 * j)] || w == a[static_cast<size_t>(2 * j + 1)]) << "LevelB-" << j;
    }
    EXPECT_EQ(teamIn("LevelB-0"), a[0]);
    // Read before the button is pressed, because the slots are gone once the match scene is
    // loaded.
    const int semiFinalOpponent = teamIn("LevelB-1");
    press(object::BtnStart);
    h.step();
    ASSERT_EQ(scene(), scene::Game);
    EXPECT_EQ(get(key::PlayerFlag), a[0]);
    EXPECT_EQ(get(key::OpponentFlag), semiFinalOpponent);

    // The semi-final ends level; the shoot-out decides it, and R on its end panel does nothing.
    h.stepSeconds(59.5);
    // A level score at the whistle finishes the match without deciding the round. The caption is
    // shown first and then the shoot-out scene loads, hence the wait and the extra frames.
    G::playerGoals = G::opponentGoals = 1;
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 70));
    h.stepSeconds(G::penaltiesCaptionSeconds);  // "PENALTIES!" first
    h.step(2);
    ASSERT_EQ(scene(), scene::Penalty);
    h.step();
    // The same tag finds a different component here: in the shoot-out scene the controller object
    // carries the PenaltyController.
    auto* penalty = GameObject::findWithTag(tag::GameController)->getComponent<PenaltyController>();
    G::playerGoals = 3;
    G::opponentGoals = 2;
    // Even kicks go to the player and odd ones to the opponent, five each. The 3-2 score is set
    // directly above, and each updated result is handed to startSequence, which ends the shoot-out
    // after the tenth.
    for (int kick = 0; kick < 10; ++kick) penalty->startSequence(penalty->updateResultArray(kick % 2 ? tag::Opponent : tag::Player, 1));
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60));
    h.step();
    ASSERT_EQ(get(key::TournamentLevel), 2);
    loads = h.engine().sceneLoadCount();
    h.pressKey(Key::R);
    h.stepSeconds(1);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads);
    EXPECT_EQ(scene(), scene::Penalty);
    EXPECT_EQ(get(key::TournamentLevel), 2);
    EXPECT_TRUE(shown(object::ContinueTournamentBtn));
}

TEST_F(Bracket, MatchResultsMoveTheBracketAndADrawGoesToTheShootOut) {
    set(key::PlayerFlag, 3);
    set(key::GameTime, 3);
    openBracket();
    const std::vector<int> a = levelA();
    press(object::BtnStart);
    h.step();
    ASSERT_EQ(scene(), scene::Game);
    // The quarter-final is won on the clock (the score set just before the whistle).
    h.stepSeconds(59.5);
    G::playerGoals = 2;
    G::opponentGoals = 0;
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 70));
    h.step();
    EXPECT_EQ(get(key::TournamentLevel), 1);
    EXPECT_EQ(get(key::TournamentMatchResult), 1);
    ASSERT_TRUE(shown(object::ContinueTournamentBtn));
    // After a tournament match the end panel offers the way back to the bracket in place of the
    // menu button.
    EXPECT_FALSE(shown(object::MenuBtn));
    h.tap(h.screenOf(named(object::ContinueTournamentBtn)->transform().position()));
    h.step();
    ASSERT_EQ(scene(), scene::Tournament);
    EXPECT_EQ(teamIn("LevelB-0"), a[0]);
    EXPECT_EQ(caption(), "Continue");

    // The semi-final ends level: the shoot-out decides it.
    press(object::BtnStart);
    h.step();
    ASSERT_EQ(scene(), scene::Game);
    h.stepSeconds(59.5);
    G::playerGoals = G::opponentGoals = 1;
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60 * 70));
    h.stepSeconds(G::penaltiesCaptionSeconds);  // "PENALTIES!" first
    h.step(2);
    ASSERT_EQ(scene(), scene::Penalty);
    // The draw itself must not count as a result: the level stays at 1 until the shoot-out is
    // over.
    EXPECT_EQ(get(key::TournamentLevel), 1);
    // Ten kicks recorded (the player ahead); the shoot-out ends as a won match.
    h.step();
    auto* penalty = GameObject::findWithTag(tag::GameController)->getComponent<PenaltyController>();
    G::playerGoals = 3;
    G::opponentGoals = 2;
    for (int kick = 0; kick < 10; ++kick) penalty->startSequence(penalty->updateResultArray(kick % 2 ? tag::Opponent : tag::Player, 1));
    ASSERT_TRUE(h.stepUntil([] { return G::gameIsFinished; }, 60));
    h.step();
    EXPECT_EQ(get(key::TournamentLevel), 2);
    EXPECT_EQ(get(key::TournamentMatchResult), 1);
    ASSERT_TRUE(shown(object::ContinueTournamentBtn));
    h.tap(h.screenOf(named(object::ContinueTournamentBtn)->transform().position()));
    h.step();
    ASSERT_EQ(scene(), scene::Tournament);
    EXPECT_EQ(teamIn("LevelC-0"), a[0]);
    EXPECT_EQ(caption(), "Continue");
}

}  // namespace
}  // namespace fb::test
