// Whole tournaments as a player meets them: TOURNAMENT on the main menu, the set-up screen, the
// bracket, the matches in between (played by the bot, or skipped with the development keys), and
// back to the menu with or without the prize.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoPlayer.h"
#include "match/GlobalGameManager.h"
#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "scenes/SceneList.h"

namespace fb::test {
namespace {

using TM = TournamentManager;
using G = GlobalGameManager;

// The bot plays the matches and leads on between them; the test's own taps reach the game only
// while the bot is off (its keys always do).
class BotOrScript : public InputSource {
public:
    BotOrScript(uint32_t seed, std::unique_ptr<InputSource> scripted)
        : bot_(seed, nullptr, CpuLevel::Hard), scripted_(std::move(scripted)) {}
    bool botOn = false;
    void poll(std::vector<InputEvent>& out) override {
        std::vector<InputEvent> mine;
        scripted_->poll(mine);
        for (InputEvent& e : mine)
            if (!botOn || !isPointer(e.type)) out.push_back(std::move(e));
        if (botOn) bot_.poll(out);
    }

private:
    static bool isPointer(InputEvent::Type t) {
        using T = InputEvent::Type;
        return t == T::PointerDown || t == T::PointerMove || t == T::PointerUp || t == T::TouchDown ||
               t == T::TouchMove || t == T::TouchUp;
    }
    AutoPlayer bot_;
    std::unique_ptr<InputSource> scripted_;
};

class TournamentPlay : public ::testing::Test {
protected:
    void start(uint32_t seed) {
        registerGameScenes();
        HarnessOptions o;
        o.seed = seed;
        o.wrapInput = [this, seed](std::unique_ptr<InputSource> scripted) {
            auto input = std::make_unique<BotOrScript>(seed, std::move(scripted));
            input_ = input.get();
            return input;
        };
        h_ = std::make_unique<Harness>(std::move(o));
        h_->renderer().setRecording(false);
    }
    Harness& h() { return *h_; }
    std::string scene() { return h_->engine().activeSceneName(); }
    int get(const std::string& key) { return h_->settings().getInt(key, -999); }
    static GameObject* named(const std::string& name) { return GameObject::findIncludingInactive(name); }
    static std::string labelOf(const std::string& name) {
        GameObject* o = named(name);
        auto* l = o ? o->getComponent<Label>() : nullptr;
        return l ? l->text : std::string("<missing>");
    }
    void tapOn(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        h_->tap(h_->screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    bool stepUntilScene(const std::string& name, int maxFrames = 60 * 15) {
        return h_->stepUntil([&] { return scene() == name; }, maxFrames);
    }
    // Main menu, TOURNAMENT, the set-up screen with the computer at `cpuLeftTaps` below NORMAL and
    // the shortest match, START: the bracket.
    void fromTheMenuToTheBracket(int cpuLeftTaps) {
        h_->loadScene(scene::Menu);
        h_->step();
        tapOn(object::TournamentButton);
        ASSERT_TRUE(stepUntilScene(scene::Config));
        h_->step();
        for (int i = 0; i < cpuLeftTaps; ++i) tapOn("LevelLeft");
        tapOn("TimeLeft");  // 180 s back round to 60 s
        tapOn("StartBtn");
        ASSERT_TRUE(stepUntilScene(scene::Tournament));
        h_->step();
    }
    TM& manager() { return *GameObject::find("TournamentManager")->getComponent<TM>(); }
    // The team a slot shows, by its picture; -1 switched off or empty.
    int teamIn(const std::string& slot) {
        Image* img = named(slot)->getComponent<Image>();
        if (!img->enabled() || !img->texture) return -1;
        const auto& flags = manager().availableFlags;
        const auto it = std::find(flags.begin(), flags.end(), img->texture);
        return it == flags.end() ? -2 : static_cast<int>(it - flags.begin());
    }
    std::string caption() { return manager().btnStartText->text; }

    std::unique_ptr<Harness> h_;
    BotOrScript* input_ = nullptr;
};

// The bot plays for the player at HARD against the computer chosen at EASY on the set-up screen
// (NORMAL in the semi-final, HARD in the final). Who wins each match is the case's, not the
// physics': from ten seconds in, whenever play is on, the test puts the ball into the goal of the
// side that is to lose (G the computer's, H the player's). A goal holds play for nearly five
// seconds, so the loser scores no more than three times in those first ten, the winner about ten
// times after them.
TEST_F(TournamentPlay, TheBotPlaysWholeTournamentsFromTheMenuToALossAndToTheTitle) {
    struct Case {
        const char* what;
        std::vector<bool> won;  // the player's matches, in order
    };
    const Case cases[] = {
        {"the title", {true, true, true}},
        {"out in the semi-final", {true, false}},
        {"the final lost", {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h_.reset();  // one engine at a time
        start(1);
        h().settings().setInt(key::PlayerMoney, 40);
        fromTheMenuToTheBracket(1);
        ASSERT_EQ(caption(), "Start");
        const int player = get(key::tournamentTeams(0));

        input_->botOn = true;
        int matches = 0;
        std::string last = scene();
        int held = 0;  // the key pressed last frame, let go now
        ASSERT_TRUE(h().stepUntil(
            [&] {
                if (held) h().keyUp(std::exchange(held, 0));
                if (scene() != last && (last = scene()) == scene::Game) ++matches;
                if (scene() == scene::Game && matches >= 1 && matches <= static_cast<int>(c.won.size()) &&
                    Time::timeSinceLevelLoad() >= 10.0 && !G::goalHappened && !G::gameIsFinished) {
                    held = c.won[static_cast<size_t>(matches - 1)] ? Key::G : Key::H;
                    h().keyDown(held);
                }
                return scene() == scene::Tournament && TM::decided(h().settings());
            },
            60 * 60 * 12));
        input_->botOn = false;
        h().step();
        const int level = get(key::TournamentLevel);
        const bool title = level == 3 && get(key::TournamentMatchResult) == 1;
        EXPECT_EQ(level, static_cast<int>(c.won.size()));
        EXPECT_EQ(title, c.won.back());
        // Each level played was one match of the physics.
        EXPECT_EQ(matches, level);
        EXPECT_FALSE(named("BtnExit")->activeInHierarchy());
        EXPECT_EQ(caption(), title ? "Finish" : level == 3 ? "Oh No!!" : "Exit");
        // The player's road through the bracket: through every level won, out at the last one played.
        const int levelsWon = title ? 3 : level - 1;
        EXPECT_EQ(teamIn("LevelB-0") == player, levelsWon >= 1);
        if (level >= 2) {
            EXPECT_EQ(teamIn("LevelC-0") == player, levelsWon >= 2);
        }
        if (level == 3) {
            EXPECT_EQ(teamIn("LevelD-0"), title ? player : get(key::winnersLevelB(1)));
        }
        // Each quarter-final's winner went on, its loser is greyed.
        for (int j = 0; j < 4; ++j) {
            const int w = get(key::winnersLevelA(j));
            EXPECT_EQ(teamIn("LevelB-" + std::to_string(j)), w);
            const int kept = get(key::matchResultsLevelA(j)) == 1 ? 2 * j : 2 * j + 1;
            EXPECT_EQ(teamIn("LevelA-" + std::to_string(kept)), w);
            EXPECT_NE(named("LevelA-" + std::to_string(kept))->getComponent<Image>()->color, TM::outTint);
            EXPECT_EQ(named("LevelA-" + std::to_string(kept ^ 1))->getComponent<Image>()->color, TM::outTint);
        }

        // The main button closes the tournament (after the cup is lifted): the menu shows the
        // prize once, or nothing.
        ASSERT_TRUE(h().stepUntil([&] { return !manager().celebrating(); }, 60 * 5));
        tapOn(object::BtnStart);
        ASSERT_TRUE(stepUntilScene(scene::Menu));
        h().step();
        EXPECT_EQ(labelOf("playerMoney"), title ? "140" : "40");
        EXPECT_FALSE(h().settings().hasKey(key::TournamentLevel));
        EXPECT_FALSE(h().settings().hasKey(key::winnersLevelB(0)));
        // The next TOURNAMENT is a new one, from the set-up screen; nothing more is paid.
        fromTheMenuToTheBracket(0);
        EXPECT_EQ(caption(), "Start");
        EXPECT_EQ(get(key::PlayerMoney), title ? 140 : 40);
    }
}

// Without playing: TOURNAMENT, W three times on the bracket, FINISH, and the menu's coins.
TEST_F(TournamentPlay, TheDevelopmentKeysTakeANewTournamentToTheTitleAndTheMenuShowsTheCoins) {
    start(4);
    h().settings().setInt(key::PlayerMoney, 7);
    fromTheMenuToTheBracket(0);
    for (const char* expected : {"Continue", "Continue", "Finish"}) {
        h().pressKey(Key::W);
        h().step();
        EXPECT_EQ(caption(), expected);
    }
    EXPECT_EQ(teamIn("LevelD-0"), get(key::tournamentTeams(0)));
    ASSERT_TRUE(h().stepUntil([&] { return !manager().celebrating(); }, 60 * 5));
    tapOn(object::BtnStart);
    ASSERT_TRUE(stepUntilScene(scene::Menu));
    h().step();
    EXPECT_EQ(labelOf("playerMoney"), "107");
    // A second FINISH cannot come: the tournament starts over on the set-up screen.
    tapOn(object::TournamentButton);
    ASSERT_TRUE(stepUntilScene(scene::Config));
}

// An old save left past the final (level 4): TOURNAMENT on the menu goes straight to its bracket,
// whose EXIT closes it; the next TOURNAMENT is a new one from the set-up screen.
TEST_F(TournamentPlay, AnOldSavePastTheFinalIsClosedByItsExitAndANewTournamentStarts) {
    start(5);
    h().settings().setInt(key::IsTournament, 1);
    h().settings().setInt(key::TournamentLevel, 4);
    h().settings().setInt(key::TournamentMatchResult, 1);
    h().settings().setInt(key::PlayerMoney, 12);
    h().loadScene(scene::Menu);
    h().step();
    tapOn(object::TournamentButton);
    ASSERT_TRUE(stepUntilScene(scene::Tournament));
    h().step();
    EXPECT_EQ(caption(), "Exit");
    tapOn(object::BtnStart);
    ASSERT_TRUE(stepUntilScene(scene::Menu));
    h().step();
    EXPECT_EQ(labelOf("playerMoney"), "12");
    fromTheMenuToTheBracket(0);
    EXPECT_EQ(caption(), "Start");
    EXPECT_GE(teamIn("LevelA-1"), 0);
    tapOn(object::BtnStart);
    EXPECT_TRUE(stepUntilScene(scene::Game));
}

}  // namespace
}  // namespace fb::test
