// The flickball program as a user runs it: options, exit codes, messages, the closing line.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store/SettingsStore.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;

namespace fb::test {
namespace {

class Program : public ProgramFixture {
protected:
    std::string data() const { return "--data-dir " + (dir_ / "data").string(); }
};

ProgramRun run(const std::string& args, const std::string& env = "") { return runProgram(args, env); }

TEST_F(Program, HelpListsEveryOption) {
    const ProgramRun r = run("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--data-dir", "--scene", "--seed", "--headless", "--frames", "--set", "--screenshot", "--log"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST_F(Program, HeadlessRunEndsWithTheClosingLineAndKeepsSettings) {
    const ProgramRun r = run("--headless --frames 600 --scene Sandbox --set GameTime=3 --set Nick=Ada " + data());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lastLine(r.out), "scene=Sandbox");
    const ProgramRun first = run("--headless --frames 30 " + data());
    EXPECT_EQ(lastLine(first.out), "scene=Loading");  // the game opens at its splash
    fb::SettingsStore store((dir_ / "data" / "settings.db").string());
    EXPECT_EQ(store.getInt("GameTime"), 3);
    EXPECT_EQ(store.getString("Nick"), "Ada");
}

TEST_F(Program, DataFolderFromXdgAndItsFaults) {
    const ProgramRun xdg = run("--headless --frames 1", "XDG_DATA_HOME=" + (dir_ / "xdg").string());
    EXPECT_EQ(xdg.code, 0) << xdg.out;
    EXPECT_TRUE(fs::exists(dir_ / "xdg" / "flickball" / "settings.db"));

    std::ofstream(dir_ / "plain-file") << "not a folder";
    const ProgramRun bad = run("--headless --frames 1 --data-dir " + (dir_ / "plain-file" / "sub").string());
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find((dir_ / "plain-file").string()), std::string::npos) << bad.out;
}

TEST_F(Program, BadCommandLinesAndUnknownScenesSayWhatIsWrong) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--frames ten", "--frames"}, Case{"--seed", "needs a value"}, Case{"--set NOEQUALS", "KEY=VALUE"},
                          Case{"--bogus", "unknown option"}, Case{"--window 20x10", "--window"},
                          Case{"--window wide", "--window"}, Case{"--headless --frames 1 --scene Nowhere", "Nowhere"}}) {
        const ProgramRun r = run(data() + " " + c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

TEST_F(Program, WithoutADisplayTheWindowedGameSaysSoInOneLine) {
    const ProgramRun r = run("--frames 1 " + data(), "SDL_VIDEODRIVER=x11");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

TEST_F(Program, ScreenshotIsAPictureOfTheLastFrame) {
    const fs::path png = dir_ / "shot.png";
    for (const std::string mode : {"--headless", ""}) {
        fs::remove(png);
        const ProgramRun r = run(mode + " --frames 30 --screenshot " + png.string() + " " + data(), "SDL_VIDEODRIVER=dummy");
        ASSERT_EQ(r.code, 0) << r.out;
        SDL_Surface* s = IMG_Load(png.string().c_str());
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_EQ(s->w, 1280);
        EXPECT_EQ(s->h, 720);
        SDL_FreeSurface(s);
    }
    fs::remove(png);
    const ProgramRun sized = run("--headless --window 640x360 --frames 2 --screenshot " + png.string() + " " + data());
    ASSERT_EQ(sized.code, 0) << sized.out;
    SDL_Surface* s = IMG_Load(png.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 360);
    SDL_FreeSurface(s);
}

TEST_F(Program, DamagedSettingsFileIsMovedAsideAndTheGameStarts) {
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data" / "settings.db") << "this is not a database, it is a shopping list";
    const ProgramRun r = run("--headless --frames 1 --log " + data());
    EXPECT_EQ(r.code, 0) << r.out;
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir_ / "data"))
        if (e.path().filename().string().find("settings.db.damaged-") == 0) ++aside;
    EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace fb::test
