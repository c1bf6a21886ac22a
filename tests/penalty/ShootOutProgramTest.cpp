// A whole shoot-out played by the bot in the real program, headless, to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Program.h"

namespace fb::test {
namespace {

class ShootOutProgram : public ProgramFixture {};

TEST_F(ShootOutProgram, AutoplayKicksForThePlayerUntilTheShootOutEnds) {
    const ProgramRun r = runProgram("--data-dir " + dir_.string() + " --headless --scene Penalty-c# --autoplay --seed 2",
                                    "", dir_ / "stderr.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string line = lastLine(r.out);
    EXPECT_EQ(line.rfind("scene=Penalty-c# score=", 0), 0u) << line;
    EXPECT_NE(line.find("finished=yes"), std::string::npos) << line;
    // The bot took all five of the player's kicks: each is a shot or a pass.
    const size_t at = line.find("player1=goals:");
    ASSERT_NE(at, std::string::npos) << line;
    int goals = 0, shots = 0, passes = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "player1=goals:%d,shots:%d,passes:%d", &goals, &shots, &passes), 3);
    EXPECT_EQ(shots + passes, 5) << line;
    EXPECT_LE(goals, 5);
}

}  // namespace
}  // namespace fb::test
