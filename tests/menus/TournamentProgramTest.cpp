// A tournament played by the bot in the real program: from the bracket through its matches, each
// continued from the end panel, until the bracket is decided.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Program.h"

namespace fb::test {
namespace {

class TournamentProgram : public ProgramFixture {};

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

}  // namespace
}  // namespace fb::test
