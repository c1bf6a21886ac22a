/*
 * Drives the match set-up screen through the test harness and checks its choosers, lock markers,
 * start button, way out and picture pulse. A test first writes the stored settings it cares about,
 * because the screen reads mode and purchases from them, then opens the screen and mostly taps
 * named widgets. Results are read from three places: the controller's counters, what the widgets
 * display, and the settings and active scene after leaving. The fixture loads a scene with the
 * sound and advert objects before each test, so clicks can be counted and adverts are present. A
 * scene change asked for by the screen itself takes effect on a following frame, so tests step
 * once more before checking the scene name.
 */
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "menus/ConfigController.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "services/SoundController.h"
#include "pieces/FormationManager.h"
#include "pieces/TeamsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "scenes/art/Flags.h"
#include "scenes/sound/GameSounds.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// The click player and the advert manager survive into the screen, as the game's start-up leaves them.
void buildSingletons() {
    // The audio source is added first because the controller is handed a pointer to it; both sit
    // on one object and so go together.
    auto& o = GameObject::create("SoundController");
    auto& src = o.addComponent<AudioSource>();
    auto& sc = o.addComponent<SoundController>();
    sc.SoundClips = {GameSounds::click()};
    sc.audiosource = &src;
    GameObject::create("AdsManager").addComponent<AdsManager>();
}

// The bracket is not built yet; a bare stand-in shows that the screen asked for it.
void ensureScene(const std::string& name) {
    if (!SceneRegistry::contains(name)) SceneRegistry::add(name, [] { GameObject::create("stand-in"); });
}

// Fixture that starts each test with the sound and advert objects in place but the set-up screen
// not yet open, which leaves the test free to write settings first.
class Config : public GameFixture {
protected:
    Config() {
        SceneRegistry::add("ConfigTest-singletons", buildSingletons);
        h.loadScene("ConfigTest-singletons");
        h.step();
    }

    // Settings the screen should see must be written before this call. Calling it again gives a
    // fresh screen with the counters back at their starting values.
    void openConfig() {
        h.loadScene(scene::Config);
        h.step();
    }
    // Looks the controller up anew on each call, so it stays right after a test has reopened the
    // screen; a reference kept across a load would not.
    ConfigController& cc() { return *named("ConfigController")->getComponent<ConfigController>(); }

    /// Taps the widget on the named object at its centre.
    void tapOn(const std::string& name) {
        // The fatal checks here leave only this helper, not the test that called it, so a test
        // goes on after a missing widget with the failure already recorded.
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        Widget* w = o->getComponent<Widget>();
        ASSERT_NE(w, nullptr) << name;
        h.tap(h.screenOfCanvas(w->canvasCenter()));
    }
    void tapTimes(const std::string& name, int n) {
        for (int i = 0; i < n; ++i) tapOn(name);
    }
    // Reads the object's own flag, while shown() also depends on what it sits under: a lock marker
    // in a hidden chooser is active here yet not shown. A name that is not found counts as
    // inactive.
    static bool activeSelf(const std::string& name) { return named(name) && named(name)->activeSelf(); }
    static std::string labelOf(const std::string& name) { return named(name)->getComponent<Label>()->text; }
    // The texture is compared by address, so these checks rely on teamFlag returning the same
    // texture object each time for the same number.
    static const Texture* pictureOf(const std::string& name) { return named(name)->getComponent<Image>()->texture.get(); }
    static float scaleX(const std::string& name) { return named(name)->transform().localScale().x; }
    // Counts every sound played since the mark, not just clicks, so take the mark right before the
    // action under test.
    int clicksSince(int before) { return h.audio().playCount() - before; }
};

// The stored values 9, 3 and 2 all differ from the opening ones, so reading any of them back would
// show up in a counter below.
TEST_F(Config, OpensOnTeamOneFormationZeroAndThreeMinutesWithNothingLocked) {
    set(key::PlayerFlag, 9);  // stored choices are not read back
    set(key::PlayerFormation, 3);
    set(key::GameTime, 2);
    openConfig();
    EXPECT_EQ(cc().p1TeamCounter, 1);
    EXPECT_EQ(cc().p2TeamCounter, 1);
    EXPECT_EQ(cc().p1FormationCounter, 0);
    EXPECT_EQ(cc().timeCounter, 0);
    EXPECT_EQ(pictureOf("P1Team"), teamFlag(1).get());
    EXPECT_EQ(pictureOf("P2Team"), teamFlag(1).get());
    EXPECT_EQ(labelOf("P1FormationLabel"), "1-2-2");
    EXPECT_EQ(labelOf("P2FormationLabel"), "1-2-2");
    EXPECT_EQ(labelOf("GameTimeLabel"), "3 MIN");
    // Team 1 is (5, 6, ...): bars at 0.5 and 0.6.
    EXPECT_FLOAT_EQ(cc().p1PowerBar->value(), 0.5f);
    EXPECT_FLOAT_EQ(cc().p1TimeBar->value(), 0.6f);
    // The bars only display the team's strength; the player must not be able to drag them.
    EXPECT_FALSE(cc().p1PowerBar->interactable);
    for (const char* lock : {"P1TeamLock", "P2TeamLock", "P1FormationLock", "P2FormationLock"})
        EXPECT_FALSE(activeSelf(lock)) << lock;
    EXPECT_TRUE(shown("StartBtn"));
    EXPECT_EQ(labelOf("P2Title"), "CPU");
    EXPECT_FALSE(shown("BracketNote"));
}

TEST_F(Config, SecondSideIsTitledPlayerTwoInTwoPlayerMode) {
    set(key::GameMode, 1);
    openConfig();
    EXPECT_EQ(labelOf("P1Title"), "PLAYER 1");
    EXPECT_EQ(labelOf("P2Title"), "PLAYER 2");
}

TEST_F(Config, EveryCounterWrapsBothWaysAndItsDisplayFollows) {
    set(key::shopTeam(0), 1);  // keep the start button out of the way
    openConfig();
    // One row per chooser. The counter is a function rather than a number because it has to be
    // read again after each tap; start is the value on opening and length the number of entries.
    struct Case {
        const char* left;
        const char* right;
        std::function<int(ConfigController&)> counter;
        int start, length;
        std::function<void(int)> displays;
    };
    // Returns a check bound to one picture. The name is captured by value, since the returned
    // function outlives this call.
    auto team = [](const char* pic) {
        return [pic](int n) {
            EXPECT_EQ(pictureOf(pic), teamFlag(n).get()) << pic << " " << n;
        };
    };
    auto formation = [](const char* lbl) {
        return [lbl](int n) { EXPECT_EQ(labelOf(lbl), FormationManager::getFormationString(n)) << lbl; };
    };
    // The order is the counter's, not the length of the match: one minute is the last entry, so
    // one tap left from 3 MIN shows it. The rows below hold references to these lists, which must
    // therefore outlive them.
    const std::vector<std::string> times = {"3 MIN", "5 MIN", "8 MIN", "1 MIN"};
    const std::vector<std::string> levels = {"EASY", "NORMAL", "HARD"};
    const std::vector<Case> cases = {
        {"P1TeamLeft", "P1TeamRight", [](ConfigController& c) { return c.p1TeamCounter; }, 1, 33, team("P1Team")},
        {"P2TeamLeft", "P2TeamRight", [](ConfigController& c) { return c.p2TeamCounter; }, 1, 33, team("P2Team")},
        {"P1FormationLeft", "P1FormationRight", [](ConfigController& c) { return c.p1FormationCounter; }, 0, 5,
         formation("P1FormationLabel")},
        {"P2FormationLeft", "P2FormationRight", [](ConfigController& c) { return c.p2FormationCounter; }, 0, 5,
         formation("P2FormationLabel")},
        {"TimeLeft", "TimeRight", [](ConfigController& c) { return c.timeCounter; }, 0, 4,
         [&times](int n) { EXPECT_EQ(labelOf("GameTimeLabel"), times[static_cast<size_t>(n)]); }},
        {"LevelLeft", "LevelRight", [](ConfigController& c) { return c.levelCounter; }, 1, 3,
         [&levels](int n) { EXPECT_EQ(labelOf("LevelLabel"), levels[static_cast<size_t>(n)]); }},
    };
    // All rows run on the same open screen. Each one leaves its own counter at 0 and must not
    // disturb the others, which the start check of the next row confirms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        ASSERT_EQ(c.counter(cc()), c.start);
        // Down to 0, then below it: the last entry.
        tapTimes(c.left, c.start);
        EXPECT_EQ(c.counter(cc()), 0);
        // One step below 0 must give length - 1: 32 for teams, 4 for formations, 3 for times and 2
        // for levels.
        tapOn(c.left);
        EXPECT_EQ(c.counter(cc()), c.length - 1);
        c.displays(c.length - 1);
        // Past the last entry: back to 0.
        tapOn(c.right);
        EXPECT_EQ(c.counter(cc()), 0);
        c.displays(0);
        // A whole lap forwards lands where it began, through every entry.
        for (int i = 1; i <= c.length; ++i) {
            tapOn(c.right);
            // At i equal to length the remainder is 0. For the four times the counter reads 1, 2,
            // 3, 0.
            EXPECT_EQ(c.counter(cc()), i % c.length);
        }
        c.displays(0);
    }
}

// Sets up near misses beside real purchases: team 2 has a wrongly spelt key and team 3 a value
// other than 1, so both must stay locked, while team 0 and formation 3 are properly bought.
TEST_F(Config, LocksFollowTheTablesAndWhatWasBought) {
    set(key::shopTeam(0), 1);
    set("shopTeam-02", 1);  // not the key of team 2: numbers have no leading zeros
    set(key::shopTeam(3), 2);   // only 1 means bought
    set(key::shopFormation(3), 1);
    // Each of them is locked in the tables, so only what was bought can hide its lock.
    for (int n : {0, 2, 3}) ASSERT_NE(TeamsManager::getTeamSettings(n).w, 1.0f) << "team " << n;
    // In the tables 1 marks an entry as free: it is the w component for teams and the y component
    // for formations.
    ASSERT_NE(FormationManager::getFormationInfo(3).y, 1.0f);
    openConfig();

    // The counter opens at 1, so reaching team 0 takes almost a whole lap to the right; after that
    // each team is one tap on. The loop ends only if the arrow can reach each index of the table.
    for (int n = 0; n < TeamsManager::tableSize; ++n) {
        while (cc().p1TeamCounter != n) tapOn("P1TeamRight");
        const float free = TeamsManager::getTeamSettings(n).w;
        const bool bought = n == 0;
        EXPECT_EQ(activeSelf("P1TeamLock"), free != 1.0f && !bought) << "team " << n;
        // The first two components are on a scale of ten and the bars on a scale of one, so a 5
        // must show as 0.5.
        const glm::vec4 s = TeamsManager::getTeamSettings(n);
        EXPECT_FLOAT_EQ(cc().p1PowerBar->value(), s.x / 10.0f) << "team " << n;
        EXPECT_FLOAT_EQ(cc().p1TimeBar->value(), s.y / 10.0f) << "team " << n;
    }

    // The counter opens at 0, so the nth tap shows formation n. Formation 3 is the bought one and
    // must have no lock whatever the table says.
    for (int n = 1; n <= 4; ++n) {
        tapOn("P2FormationRight");
        const bool free = FormationManager::getFormationInfo(n).y == 1.0f;
        EXPECT_EQ(activeSelf("P2FormationLock"), !free && n != 3) << "formation " << n;
    }
}

// Checks the layout by geometry: every box is in canvas units, built from a widget's centre and
// size, and compared for each locked formation on both sides.
TEST_F(Config, ALockedFormationsBuyButtonCoversNeitherTheNameNorTheArrows) {
    struct Box {
        glm::vec2 lo, hi;
        // The comparisons are strict, so boxes that merely share an edge do not overlap.
        bool overlaps(const Box& o) const {
            return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y;
        }
        // Touching the outer edge still counts as inside.
        bool inside(const Box& o) const { return lo.x >= o.lo.x && hi.x <= o.hi.x && lo.y >= o.lo.y && hi.y <= o.hi.y; }
    };
    auto box = [](const std::string& name) {
        const Widget* w = named(name)->getComponent<Widget>();
        return Box{w->canvasCenter() - w->canvasSize() * 0.5f, w->canvasCenter() + w->canvasSize() * 0.5f};
    };
    openConfig();
    for (const std::string side : {"P1", "P2"}) {
        for (int n = 1; n <= 4; ++n) {
            tapOn(side + "FormationRight");
            // A formation that is free has no buy button on show, so there is nothing to compare.
            if (!activeSelf(side + "FormationLock")) continue;
            const Box buy = box(side + "FormationLock buy");
            // The name as drawn: its measured width around the label's centre.
            const Label* name = named(side + "FormationLabel")->getComponent<Label>();
            const glm::vec2 c = name->canvasCenter();
            // The drawn text is measured instead of using the label's own box, as the two need not
            // be the same size.
            const glm::vec2 text = h.renderer().measureText(name->text, name->fontSize);
            const Box drawn{c - text * 0.5f, c + text * 0.5f};
            EXPECT_FALSE(buy.overlaps(drawn)) << side << " formation " << n;
            EXPECT_FALSE(buy.overlaps(box(side + "FormationLeft"))) << side << " formation " << n;
            EXPECT_FALSE(buy.overlaps(box(side + "FormationRight"))) << side << " formation " << n;
            EXPECT_FALSE(box(side + "FormationLock icon").overlaps(drawn)) << side << " formation " << n;
            EXPECT_TRUE(buy.inside(box(side + "Panel plate"))) << side << " formation " << n;
        }
    }
}

// Locks one chooser on each side in turn and undoes it, so the button has to come back each time
// as well as go away.
TEST_F(Config, StartShowsOnlyWhileNoLockMarkerIsSet) {
    openConfig();
    ASSERT_TRUE(shown("StartBtn"));
    tapOn("P2TeamLeft");  // team 0: locked
    EXPECT_TRUE(activeSelf("P2TeamLock"));
    EXPECT_FALSE(shown("StartBtn"));
    EXPECT_TRUE(shown("LockedHint"));
    tapOn("P2TeamRight");
    EXPECT_TRUE(shown("StartBtn"));
    tapOn("P1FormationRight");  // formation 1: locked
    EXPECT_FALSE(shown("StartBtn"));
    tapOn("P1FormationLeft");
    EXPECT_TRUE(shown("StartBtn"));
    EXPECT_FALSE(shown("LockedHint"));
}

TEST_F(Config, LockUnderAHiddenChooserStillHoldsTheStartBack) {
    set(key::IsTournament, 1);
    openConfig();
    ASSERT_FALSE(shown("P2TeamSel"));
    ASSERT_FALSE(shown("P2FormationSel"));
    ASSERT_TRUE(shown("StartBtn"));
    // Called directly because a hidden chooser offers no arrow to tap. The frame that follows
    // gives the screen a chance to react before it is read.
    cc().p2TBL();  // team 0, locked, behind the hidden chooser
    h.step();
    EXPECT_TRUE(activeSelf("P2TeamLock"));
    EXPECT_FALSE(shown("P2TeamLock"));
    EXPECT_FALSE(shown("StartBtn"));
    EXPECT_TRUE(shown("BracketNote"));
}

// Picks a different value for nearly every choice, so that two keys swapped by mistake would be
// noticed. The second side is written twice, under the Player2 keys and the Opponent keys, with
// the same values.
TEST_F(Config, StartWritesTheSevenChoicesAndOpensTheMatch) {
    set(key::shopTeam(0), 1);
    set(key::shopFormation(2), 1);
    set(key::shopFormation(4), 1);
    openConfig();
    tapTimes("P1TeamRight", 3);      // team 4
    tapTimes("P1FormationRight", 2);  // formation 2 (bought)
    tapOn("P2TeamLeft");              // team 0 (bought)
    tapOn("P2FormationLeft");         // formation 4 (bought)
    tapTimes("TimeRight", 2);         // 8 minutes
    ASSERT_TRUE(shown("StartBtn"));
    tapOn("StartBtn");
    EXPECT_EQ(get(key::PlayerFlag), 4);
    EXPECT_EQ(get(key::PlayerFormation), 2);
    EXPECT_EQ(get(key::Player2Flag), 0);
    EXPECT_EQ(get(key::Player2Formation), 4);
    EXPECT_EQ(get(key::OpponentFlag), 0);
    EXPECT_EQ(get(key::OpponentFormation), 4);
    // What is stored is the position in the list of times, so 2 stands for 8 minutes.
    EXPECT_EQ(get(key::GameTime), 2);
    // The choices were already stored before this frame, which is the one that carries out the
    // scene change.
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
}

// Goes through the three ways to play with a stored level of 2. With the computer playing, one tap
// left from NORMAL stores 0; with two people the chooser is hidden and the 2 must survive.
TEST_F(Config, ComputerLevelStartsAtNormalAndIsStoredOnlyWhenTheComputerPlays) {
    ensureScene(scene::Tournament);
    struct Case {
        const char* what;
        int gameMode, tournament;
        bool shown;
    };
    for (const Case& c : {Case{"single match", 0, 0, true}, Case{"tournament", 0, 1, true}, Case{"two players", 1, 0, false}}) {
        SCOPED_TRACE(c.what);
        set(key::GameMode, c.gameMode);
        set(key::IsTournament, c.tournament);
        set(key::CpuLevel, 2);  // the last choice is not read back
        openConfig();
        EXPECT_EQ(shown("LevelSel"), c.shown);
        EXPECT_EQ(cc().levelCounter, 1);
        EXPECT_EQ(labelOf("LevelLabel"), "NORMAL");
        const int clicks = h.audio().playCount();
        tapOn("LevelLeft");
        if (c.shown) {
            EXPECT_EQ(clicksSince(clicks), 1);
            EXPECT_EQ(labelOf("LevelLabel"), "EASY");
        }
        // Starts by a direct call, so the outcome does not hang on where the button is or whether
        // it shows.
        cc().BtnStart();
        EXPECT_EQ(get(key::CpuLevel), c.shown ? 0 : 2) << "two people leave the computer's level as it was";
        // Waits until the screen has really been left, so a load still under way cannot land on
        // top of the next case's screen.
        EXPECT_TRUE(h.stepUntil([&] { return h.engine().activeSceneName() != scene::Config; }, 60 * 20));
    }
}

// Team 1 is stepped on to 4 past two locked teams, and one tap left on the time wraps from 0 to 3,
// which is what must be stored.
TEST_F(Config, TournamentStartWritesTheChoicesAndOpensTheBracket) {
    ensureScene(scene::Tournament);
    set(key::IsTournament, 1);
    set(key::TournamentLevel, 0);
    openConfig();
    tapOn("P1TeamRight");  // team 2 is locked...
    ASSERT_FALSE(shown("StartBtn"));
    tapOn("P1TeamRight");  // ...team 3 too; 4 is free
    tapOn("P1TeamRight");
    tapOn("TimeLeft");
    tapOn("StartBtn");
    EXPECT_EQ(get(key::PlayerFlag), 4);
    EXPECT_EQ(get(key::PlayerFormation), 0);
    // The second side's choosers are hidden here, yet its opening values are still written.
    EXPECT_EQ(get(key::Player2Flag), 1);
    EXPECT_EQ(get(key::Player2Formation), 0);
    EXPECT_EQ(get(key::OpponentFlag), 1);
    EXPECT_EQ(get(key::OpponentFormation), 0);
    EXPECT_EQ(get(key::GameTime), 3);
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), scene::Tournament);
}

TEST_F(Config, RepeatedStartsLoadTheMatchOnce) {
    // The pass with the advert manager has to come first, since the other one destroys it for the
    // rest of the test.
    for (bool withAdsManager : {true, false}) {
        SCOPED_TRACE(withAdsManager ? "with the advert manager" : "without one");
        if (!withAdsManager && AdsManager::instance) {
            GameObject::destroy(&AdsManager::instance->gameObject());
            // The removal is given a frame to take effect; the check below makes sure the pass
            // really runs with or without the manager as named.
            h.step();
        }
        ASSERT_EQ(AdsManager::instance != nullptr, withAdsManager);
        openConfig();
        // Read after opening, so that the screen's own load is not counted.
        const uint64_t loads = h.engine().sceneLoadCount();
        cc().BtnStart();
        cc().BtnStart();  // twice in one frame
        h.step();         // the load takes effect at the start of this frame
        EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
        EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
        // A second load that was merely delayed would turn up within these extra frames.
        h.step(30);
        EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
        EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    }
}

TEST_F(Config, TournamentLevelAndModeDecideWhetherTheScreenShowsAtAll) {
    ensureScene(scene::Tournament);
    struct Case {
        int isTournament, level;
        const char* scene;
        bool secondSideShown;
    };
    // The tournament flag must be exactly 1 and the level above 0 for the screen to be skipped: 1
    // with 4 goes to the bracket, while 1 with -3 and 7 with 5 stay. In the last two rows the
    // second side is shown, as in a single match.
    for (const Case& c : {Case{1, 1, scene::Tournament, false}, Case{1, 4, scene::Tournament, false},
                          Case{1, 0, scene::Config, false}, Case{1, -3, scene::Config, false},
                          Case{7, 5, scene::Config, true}, Case{0, 2, scene::Config, true}}) {
        SCOPED_TRACE(std::to_string(c.isTournament) + "/" + std::to_string(c.level));
        set(key::IsTournament, c.isTournament);
        set(key::TournamentLevel, c.level);
        // No step follows at once, so the screen can be looked at while it is still there, before
        // the jump to the bracket is carried out.
        h.loadScene(scene::Config);
        if (std::string(c.scene) == scene::Tournament) {
            // Nothing else was set up on the way out.
            EXPECT_EQ(labelOf("P1FormationLabel"), "");
        } else {
            EXPECT_EQ(labelOf("P1FormationLabel"), "1-2-2");
            // The controller keeps the stored number as it is; a 7 stays 7 instead of becoming a
            // yes or no.
            EXPECT_EQ(cc().isTournamentMode, c.isTournament);
            EXPECT_EQ(shown("P2TeamSel"), c.secondSideShown);
            EXPECT_EQ(shown("P2FormationSel"), c.secondSideShown);
        }
        h.step();
        EXPECT_EQ(h.engine().activeSceneName(), c.scene);
    }
}

// Tries both ways back, reopening the screen in between, and expects the button to make exactly
// one sound.
TEST_F(Config, BackKeyAndBackButtonReturnToTheMenu) {
    openConfig();
    h.pressKey(Key::Escape);
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);

    openConfig();
    const int before = h.audio().playCount();
    tapOn("BackBtn");
    EXPECT_EQ(clicksSince(before), 1);
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);
}

TEST_F(Config, BuyButtonsAskForTheShopsWithoutAClick) {
    openConfig();
    // Moves to team 0 and formation 1, neither of them bought, so that both buy buttons are there
    // to tap.
    tapOn("P1TeamLeft");
    tapOn("P1FormationRight");
    for (const char* shop : {scene::ShopTeam, scene::ShopFormation}) {
        SCOPED_TRACE(shop);
        const bool teams = std::string(shop) == scene::ShopTeam;
        // The first shop replaces the set-up screen, so the second pass opens it again and brings
        // back just the lock it needs.
        if (h.engine().activeSceneName() != scene::Config) {
            openConfig();
            tapOn(teams ? "P1TeamLeft" : "P1FormationRight");
        }
        // Taken after the arrow taps, which make clicks of their own.
        const int before = h.audio().playCount();
        tapOn(teams ? "P1TeamLock buy" : "P1FormationLock buy");
        h.step();
        EXPECT_EQ(clicksSince(before), 0);
        EXPECT_EQ(h.engine().activeSceneName(), shop);
    }
}

// Takes each arrow in turn and looks at the sound, both team pictures and the canTap flag straight
// after the tap, while a pulse would still be running.
TEST_F(Config, ArrowsClickAndOnlyTeamArrowsPulseThePicture) {
    openConfig();
    for (const char* arrow : {"P1TeamLeft", "P1TeamRight", "P2TeamLeft", "P2TeamRight", "P1FormationLeft",
                              "P1FormationRight", "P2FormationLeft", "P2FormationRight", "TimeLeft", "TimeRight"}) {
        SCOPED_TRACE(arrow);
        const int before = h.audio().playCount();
        tapOn(arrow);
        EXPECT_EQ(clicksSince(before), 1);
        const std::vector<std::string> playing = h.audio().playingClipNames();
        EXPECT_NE(std::find(playing.begin(), playing.end(), "click"), playing.end());
        const bool team = std::string(arrow).find("Team") != std::string::npos;
        // The second character is the side's number in names such as P1TeamLeft. For the time
        // arrows it is a letter, which does no harm because team is false for them.
        const bool first = arrow[1] == '1';
        EXPECT_EQ(scaleX("P1Team") > 1.0f, team && first);
        EXPECT_EQ(scaleX("P2Team") > 1.0f, team && !first);
        EXPECT_EQ(cc().canTap, !team);
        // A pulse takes about twelve frames, so thirty leave the next arrow with a picture at
        // rest.
        h.step(30);  // let the pulse end
        EXPECT_TRUE(cc().canTap);
    }
}

TEST_F(Config, PulseGrowsToExactlyOnePointOneAndBackToOneInAboutSixFramesEach) {
    openConfig();
    Transform& pic = named("P1Team")->transform();
    // The odd depth of 0.5 is there to show that the pulse changes width and height only; it is
    // checked on every sample below.
    pic.setLocalScale({1.0f, 1.0f, 0.5f});
    tapOn("P1TeamRight");
    // The first sample is taken right after the tap, and twenty more follow at one per frame,
    // enough for a pulse of about twelve frames to finish.
    std::vector<glm::vec3> seen{pic.localScale()};
    for (int i = 0; i < 20; ++i) {
        h.step();
        seen.push_back(pic.localScale());
    }
    // The samples are walked once: up counts those as far as and including the top, down those
    // after it as far as and including the return to 1. With the top at index 5 and the return at
    // index 11, both come to 6.
    size_t i = 0, up = 0, down = 0;
    while (i < seen.size() && seen[i].x < 1.1f) ++i, ++up;
    // Without this stop, a pulse that fell short of the top would make the next lines read past
    // the end.
    ASSERT_LT(i, seen.size());
    // Compared exactly, so the pulse has to land on the limit itself and not just near it.
    EXPECT_EQ(seen[i].x, 1.1f);
    EXPECT_EQ(seen[i].y, 1.1f);
    ++up;
    ++i;
    while (i < seen.size() && seen[i].x > 1.0f) ++i, ++down;
    ASSERT_LT(i, seen.size());
    EXPECT_EQ(seen[i].x, 1.0f);
    EXPECT_EQ(seen[i].y, 1.0f);
    ++down;
    EXPECT_NEAR(static_cast<double>(up), 6.0, 1.0);
    EXPECT_NEAR(static_cast<double>(down), 6.0, 1.0);
    for (const glm::vec3& s : seen) EXPECT_EQ(s.z, 0.5f);
    // Growing then shrinking, never past the top.
    for (size_t k = 1; k < up; ++k) EXPECT_GT(seen[k].x, seen[k - 1].x);
    for (const glm::vec3& s : seen) EXPECT_LE(s.x, 1.1f);
    EXPECT_TRUE(cc().canTap);
    EXPECT_EQ(pic.localScale().x, 1.0f);
}

// Checks that overlapping pulses do not add up: the picture stays within 1.1 during the taps and
// comes to rest at exactly 1.
TEST_F(Config, QuickTeamTapsDoNotMakeThePictureGrow) {
    openConfig();
    for (int i = 0; i < 6; ++i) tapOn("P2TeamRight");  // each tap lands mid-pulse
    EXPECT_LE(scaleX("P2Team"), 1.1f);
    h.step(30);
    EXPECT_EQ(scaleX("P2Team"), 1.0f);
    EXPECT_TRUE(cc().canTap);
}

}  // namespace
}  // namespace fb::test
