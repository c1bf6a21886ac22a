// The program on a fresh data folder: a person's first run makes the tutorial due, and a
// recording of it says so, so its replay shows the same; runs no one watches leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "names/SettingsKeys.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;

namespace fb::test {
namespace {

using FreshSave = ProgramFixture;

// -1: the key is absent.
int tutorialKey(const fs::path& folder) {
    const SettingsStore store((folder / "settings.db").string());
    return store.hasKey(key::FirstMatchTutorial) ? store.getInt(key::FirstMatchTutorial) : -1;
}

TEST_F(FreshSave, AWindowedFirstRunMakesTheTutorialDue) {
    const fs::path fresh = dir_ / "fresh", rec = dir_ / "first.rec";
    const std::string tutorialLine = std::string("set \"") + key::FirstMatchTutorial + "\" \"1\"";
    ProgramRun r = runProgram("--frames 20 --data-dir " + fresh.string() + " --record " + rec.string(),
                              "SDL_VIDEODRIVER=dummy");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(tutorialKey(fresh), 1);
    EXPECT_NE(slurp(rec).find(tutorialLine), std::string::npos) << "the recording carries it";

    // The next run on that folder is no first run.
    const fs::path again = dir_ / "again.rec";
    r = runProgram("--frames 5 --set FirstMatchTutorial=0 --data-dir " + fresh.string() + " --record " + again.string(),
                   "SDL_VIDEODRIVER=dummy");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(tutorialKey(fresh), 0);
    EXPECT_EQ(slurp(again).find(tutorialLine), std::string::npos);

    // The replay, headless on a fresh folder, starts from the same settings.
    const fs::path replayed = dir_ / "replayed";
    r = runProgram("--headless --replay " + rec.string() + " --data-dir " + replayed.string());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(tutorialKey(replayed), 1);
}

TEST_F(FreshSave, RunsNoOneWatchesLeaveIt) {
    for (const std::string mode : {"--headless", "--autoplay"}) {
        const fs::path folder = dir_ / mode.substr(2);
        const ProgramRun r = runProgram(mode + " --frames 20 --data-dir " + folder.string(), "SDL_VIDEODRIVER=dummy");
        ASSERT_EQ(r.code, 0) << mode << r.out;
        EXPECT_EQ(tutorialKey(folder), -1) << mode;
    }
}

}  // namespace
}  // namespace fb::test
