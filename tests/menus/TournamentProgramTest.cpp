// A tournament played by the bot in the real program: from the bracket through its matches, each
// continued from the end panel, until the bracket is decided.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "scenes/SceneList.h"
#include "tests/support/Program.h"

namespace fb::test {
namespace {

class TournamentProgram : public ProgramFixture {};

struct Closing {
    int level = -1, result = -1;
    std::string caption;
};

// The bracket's caption once the tournament is decided, as the closing line spells it.
std::string expectedCaption(const Closing& c) { return c.level == 3 ? (c.result == 1 ? "Finish" : "Oh_No!!") : "Exit"; }

bool parseClosing(const std::string& line, Closing& c) {
    char caption[32] = {};
    if (std::sscanf(line.c_str(), "scene=Tournament-c# tournamentLevel=%d lastResult=%d caption=%31s", &c.level,
                    &c.result, caption) != 3)
        return false;
    c.caption = caption;
    return true;
}

TEST_F(TournamentProgram, AutoplayPlaysFromTheBracketUntilTheTournamentIsDecided) {
    const ProgramRun r = runProgram("--data-dir " + dir_.string() +
                                        " --headless --scene Tournament-c# --set IsTournament=1 --set GameTime=3"
                                        " --set PlayerFlag=3 --autoplay --seed 1",
                                    "", dir_ / "stderr.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string line = lastLine(r.out);
    Closing c;
    ASSERT_TRUE(parseClosing(line, c)) << line;
    // Every match played moved the bracket on; the run stopped only once nothing more could be played.
    EXPECT_GE(c.level, 1) << line;
    EXPECT_TRUE(c.level == 3 || c.result == 0) << line;
    EXPECT_EQ(c.caption, expectedCaption(c)) << line;
}

// The bot at HARD for the player, the computer chosen at EASY (one level harder each round, so
// HARD in the final), in the real program to the end of the tournament, whichever it is; then the
// bracket it left in the data folder, as the next start of the game shows it. The title's prize
// is paid by its main button only (in TournamentPlay the title is made sure of).
TEST_F(TournamentProgram, TheBracketTheBotDecidedIsSavedAndItsMainButtonPaysOnlyATitleOnce) {
    const ProgramRun r = runProgram("--data-dir " + dir_.string() +
                                        " --headless --scene Tournament-c# --set IsTournament=1 --set GameTime=3"
                                        " --set PlayerFlag=3 --set CpuLevel=EASY --set PlayerMoney=40"
                                        " --autoplay-level HARD --seed 9",
                                    "", dir_ / "stderr.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    Closing c;
    ASSERT_TRUE(parseClosing(lastLine(r.out), c)) << r.out;
    ASSERT_TRUE(c.level == 3 || c.result == 0) << lastLine(r.out);
    EXPECT_EQ(c.caption, expectedCaption(c));
    const bool title = c.level == 3 && c.result == 1;
    const int levelsWon = title ? 3 : c.level - 1;

    // What the run left: the bracket as far as it went, no prize paid yet.
    registerGameScenes();
    HarnessOptions o;
    o.settings = std::make_unique<SettingsStore>((dir_ / "settings.db").string());
    Harness h(std::move(o));
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), 40);
    EXPECT_EQ(h.settings().getInt(key::TournamentLevel, -1), c.level);
    h.loadScene(scene::Tournament);
    h.step();
    auto* tm = GameObject::find("TournamentManager")->getComponent<TournamentManager>();
    const auto flagOf = [&](const char* slot) { return GameObject::find(slot)->getComponent<Image>()->texture; };
    EXPECT_EQ(h.settings().getInt(key::tournamentTeams(0), -1), 3);
    // The player's road: through every level won.
    const char* road[] = {"LevelB-0", "LevelC-0", "LevelD-0"};
    for (int i = 0; i < c.level; ++i) EXPECT_EQ(flagOf(road[i]) == tm->availableFlags[3], i < levelsWon) << road[i];
    if (c.level == 3) {
        // The final's other side came from the other semi-final; the loser of the final is greyed.
        const auto other = static_cast<size_t>(h.settings().getInt(key::winnersLevelB(1), 0));
        EXPECT_EQ(flagOf("LevelC-1"), tm->availableFlags[other]);
        const bool otherOut = GameObject::find("LevelC-1")->getComponent<Image>()->color == TournamentManager::outTint;
        EXPECT_EQ(otherOut, title);
    }
    EXPECT_EQ(tm->btnStartText->text, title ? "Finish" : c.level == 3 ? "Oh No!!" : "Exit");

    const auto tap = [&](const char* name) {
        h.tap(h.screenOfCanvas(GameObject::find(name)->getComponent<Widget>()->canvasCenter()));
    };
    ASSERT_TRUE(h.stepUntil([&] { return !tm->celebrating(); }, 60 * 5));  // the cup first
    tap(object::BtnStart);
    ASSERT_TRUE(h.stepUntil([&] { return h.engine().activeSceneName() == scene::Menu; }, 60));
    h.step();
    EXPECT_EQ(GameObject::find("playerMoney")->getComponent<Label>()->text, title ? "140" : "40");
    EXPECT_FALSE(h.settings().hasKey(key::TournamentLevel));
    // Opening the bracket again starts a new tournament and pays nothing more.
    h.loadScene(scene::Tournament);
    h.step();
    EXPECT_EQ(GameObject::find("TournamentManager")->getComponent<TournamentManager>()->btnStartText->text, "Start");
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), title ? 140 : 40);
}

}  // namespace
}  // namespace fb::test
