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
    int level = -1, result = -1;
    char caption[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "scene=Tournament-c# tournamentLevel=%d lastResult=%d caption=%31s", &level,
                          &result, caption),
              3)
        << line;
    // Every match played moved the bracket on; the run stopped only once nothing more could be played.
    EXPECT_GE(level, 2) << line;  // with this seed the bot wins its quarter-final
    EXPECT_TRUE(level == 3 || result == 0) << line;
    const std::string expected = level == 3 ? (result == 1 ? "Finish" : "Oh_No!!") : "Exit";
    EXPECT_EQ(caption, expected) << line;
}

// The bot at HARD for the player, the computer chosen at EASY (one level harder each round, so
// HARD in the final): three matches of the physics to the title. The bot wins the final now and
// then; these seeds won it when this was written, and any one title will do.
TEST_F(TournamentProgram, AutoplayPlaysThreeMatchesFromTheBracketToTheTitleAndFinishPaysOnce) {
    std::filesystem::path won;
    for (const char* seed : {"2", "21", "25", "26", "33"}) {
        const std::filesystem::path data = dir_ / seed;
        std::filesystem::create_directories(data);
        const ProgramRun r = runProgram("--data-dir " + data.string() +
                                            " --headless --scene Tournament-c# --set IsTournament=1 --set GameTime=3"
                                            " --set PlayerFlag=3 --set CpuLevel=EASY --set PlayerMoney=40"
                                            " --autoplay-level HARD --seed " + seed,
                                        "", dir_ / "stderr.txt");
        ASSERT_EQ(r.code, 0) << r.err;
        Closing c;
        ASSERT_TRUE(parseClosing(lastLine(r.out), c)) << r.out;
        ASSERT_TRUE(c.level == 3 || c.result == 0) << lastLine(r.out);
        if (c.level == 3 && c.result == 1) {
            EXPECT_EQ(c.caption, "Finish");
            won = data;
            break;
        }
    }
    ASSERT_FALSE(won.empty()) << "the bot no longer wins a tournament with these seeds";

    // What the run left: the bracket with the player as champion, the prize not yet paid.
    registerGameScenes();
    HarnessOptions o;
    o.settings = std::make_unique<SettingsStore>((won / "settings.db").string());
    Harness h(std::move(o));
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), 40);
    h.loadScene(scene::Tournament);
    h.step();
    auto* tm = GameObject::find("TournamentManager")->getComponent<TournamentManager>();
    const auto flagOf = [&](const char* slot) { return GameObject::find(slot)->getComponent<Image>()->texture; };
    const int player = h.settings().getInt(key::tournamentTeams(0), -1);
    EXPECT_EQ(player, 3);
    for (const char* slot : {"LevelB-0", "LevelC-0", "LevelD-0"}) EXPECT_EQ(flagOf(slot), tm->availableFlags[3]) << slot;
    EXPECT_EQ(flagOf("LevelC-1"),
              tm->availableFlags[static_cast<size_t>(h.settings().getInt(key::winnersLevelB(1), 0))]);
    EXPECT_EQ(GameObject::find("LevelC-1")->getComponent<Image>()->color, TournamentManager::outTint);
    EXPECT_EQ(tm->btnStartText->text, "Finish");

    const auto tap = [&](const char* name) {
        h.tap(h.screenOfCanvas(GameObject::find(name)->getComponent<Widget>()->canvasCenter()));
    };
    ASSERT_TRUE(h.stepUntil([&] { return !tm->celebrating(); }, 60 * 5));  // the cup first
    tap(object::BtnStart);
    ASSERT_TRUE(h.stepUntil([&] { return h.engine().activeSceneName() == scene::Menu; }, 60));
    h.step();
    EXPECT_EQ(GameObject::find("playerMoney")->getComponent<Label>()->text, "140");
    EXPECT_FALSE(h.settings().hasKey(key::TournamentLevel));
    // Opening the bracket again starts a new tournament and pays nothing more.
    h.loadScene(scene::Tournament);
    h.step();
    EXPECT_EQ(GameObject::find("TournamentManager")->getComponent<TournamentManager>()->btnStartText->text, "Start");
    EXPECT_EQ(h.settings().getInt(key::PlayerMoney, 0), 140);
}

}  // namespace
}  // namespace fb::test
