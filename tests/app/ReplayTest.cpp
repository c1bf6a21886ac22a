// Recorded runs of the real program: a windowed bot match replayed headless ends exactly as it
// did, and damaged recordings are refused with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/input/Recording.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;

namespace fb::test {
namespace {

class Replay : public ProgramFixture {
protected:
    // Runs the program with its own fresh data folder `data` under the test folder.
    ProgramRun run(const std::string& args, const std::string& data, const std::string& env = "") {
        return runProgram("--data-dir " + (dir_ / data).string() + " " + args, env, dir_ / "stderr.txt");
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(Replay, WindowedBotMatchReplaysHeadlessToTheSameClosingLine) {
    // A real window on the fixed step (--frames: 1/60 s a frame, no vsync, no pacing), so it runs
    // as fast as it draws; the cap is far above the match and is never reached.
    const long cap = 6000;
    const ProgramRun recorded = run("--scene Game-c# --set GameTime=3 --autoplay --seed 7 --frames " +
                                        std::to_string(cap) + " --record " + file("match.rec"),
                                    "a", "SDL_VIDEODRIVER=dummy");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const std::string line = lastLine(recorded.out);
    EXPECT_NE(line.find("scene=Game-c# score="), std::string::npos) << line;
    EXPECT_NE(line.find("finished=yes"), std::string::npos) << line;

    const fb::RecordingParse rec = fb::readRecordingFile(file("match.rec"));
    ASSERT_TRUE(rec.recording) << rec.error;
    std::set<double> times;
    size_t pointerEvents = 0;
    for (const fb::RecordedFrame& f : rec.recording->frames) {
        times.insert(f.seconds);
        pointerEvents += f.events.size();
    }
    EXPECT_EQ(times, std::set<double>{1.0 / 60.0});  // the fixed step, windowed too
    EXPECT_GT(pointerEvents, 30u);                    // the bot's drags are in the file
    // The window keeps the result up for 3 s after the one-minute match (a headless run stops at
    // the whistle), and the run ended by itself.
    EXPECT_GE(rec.recording->frames.size(), 3600u + 180u);
    EXPECT_LT(rec.recording->frames.size(), static_cast<size_t>(cap));
    EXPECT_EQ(rec.recording->header.screen, glm::ivec2(1280, 720));

    const ProgramRun replayed = run("--headless --replay " + file("match.rec") + " --seed 7", "b");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);  // byte for byte
    // The seed, scene and settings come from the recording when not given.
    const ProgramRun again = run("--headless --replay " + file("match.rec"), "c");
    EXPECT_EQ(again.out, recorded.out);
    // --frames still cuts a replay short.
    const ProgramRun part = run("--headless --replay " + file("match.rec") + " --frames 200", "d");
    EXPECT_EQ(part.code, 0);
    EXPECT_NE(lastLine(part.out).find("finished=no"), std::string::npos) << part.out;
}

// Goals are replayed in a window while the match stands still: the match is the same one a
// headless run plays (the same closing line), the recording says it was watched, and its replay,
// headless too, runs the replays' frames again and ends the same. Without that word the recorded
// drags would fall on other moments of the match.
TEST_F(Replay, GoalReplaysInAWindowLeaveTheMatchAndItsRecordingAsTheyWere) {
    const std::string match = "--scene Game-c# --set GameTime=3 --set CpuLevel=EASY --autoplay --seed 3";
    const ProgramRun recorded = run(match + " --frames 6000 --record " + file("goals.rec"), "a", "SDL_VIDEODRIVER=dummy");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const std::string line = lastLine(recorded.out);
    ASSERT_NE(line.find("score=2-0 "), std::string::npos) << "the seed's match has two goals to replay: " << line;

    const fb::RecordingParse rec = fb::readRecordingFile(file("goals.rec"));
    ASSERT_TRUE(rec.recording) << rec.error;
    EXPECT_TRUE(rec.recording->header.watched);
    // The minute, the 3 s the window keeps the result up, and two replays of at least 2 s each.
    EXPECT_GE(rec.recording->frames.size(), 3600u + 180u + 2 * 120u);

    EXPECT_EQ(run("--headless " + match, "b").out, recorded.out) << "headless: no replay, the same match";
    EXPECT_EQ(run("--headless --replay " + file("goals.rec"), "c").out, recorded.out);

    // A headless run's recording is not watched: replayed in a window, it shows no replay either.
    // Its first goal comes within 600 frames (a windowed replay keeps the recorded pace).
    const ProgramRun plain = run("--headless " + match + " --frames 600 --record " + file("plain.rec"), "d");
    ASSERT_EQ(lastLine(plain.out).find("score=0-0 "), std::string::npos) << plain.out;
    const fb::RecordingParse plainRec = fb::readRecordingFile(file("plain.rec"));
    ASSERT_TRUE(plainRec.recording) << plainRec.error;
    EXPECT_FALSE(plainRec.recording->header.watched);
    EXPECT_EQ(run("--replay " + file("plain.rec"), "e", "SDL_VIDEODRIVER=dummy").out, plain.out);
}

TEST_F(Replay, HeadlessBotRunsToTheFinalWhistleAndFramesStillLimit) {
    const ProgramRun whole = run("--headless --scene Game-c# --set GameTime=3 --autoplay --seed 3 --record " +
                                     file("h.rec"),
                                 "a");
    EXPECT_EQ(whole.code, 0) << whole.err;
    EXPECT_NE(lastLine(whole.out).find("finished=yes"), std::string::npos) << whole.out;
    const fb::RecordingParse rec = fb::readRecordingFile(file("h.rec"));
    ASSERT_TRUE(rec.recording) << rec.error;
    // The run stops on the frame that ends the match: a minute and a little.
    EXPECT_GE(rec.recording->frames.size(), 3600u);
    EXPECT_LE(rec.recording->frames.size(), 3610u);
    EXPECT_EQ(run("--headless --replay " + file("h.rec"), "b").out, whole.out);

    const ProgramRun cut = run("--headless --scene Game-c# --autoplay --seed 3 --frames 300", "c");
    EXPECT_EQ(cut.code, 0);
    EXPECT_NE(lastLine(cut.out).find("finished=no"), std::string::npos) << cut.out;
}

TEST_F(Replay, HardMatchWithTheBotAtALevelReplaysToTheSameClosingLine) {
    // The computer's searches run again in the replay and must find what they found.
    const ProgramRun recorded = run("--headless --scene Game-c# --set CpuLevel=HARD --autoplay-level EASY --seed 5 "
                                    "--frames 2400 --record " + file("hard.rec"),
                                    "a");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    EXPECT_NE(lastLine(recorded.out).find("scene=Game-c# score="), std::string::npos) << recorded.out;
    EXPECT_EQ(run("--headless --replay " + file("hard.rec"), "b").out, recorded.out);

    const ProgramRun bad = run("--headless --autoplay-level GODLIKE", "c");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("EASY, NORMAL or HARD"), std::string::npos) << bad.err;
    EXPECT_NE(run("--help", "c").out.find("--autoplay-level"), std::string::npos);
}

TEST_F(Replay, DamagedRecordingsAreRefusedWithAMessage) {
    ASSERT_EQ(run("--headless --scene Game-c# --autoplay --seed 4 --frames 400 --record " + file("good.rec"), "a").code,
              0);
    const std::string good = slurp(file("good.rec"));
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    flipped[good.size() / 2] = '#';
    struct Case {
        std::string name, content, says;
    };
    const Case cases[] = {
        {"cut.rec", good.substr(0, good.size() / 2), "cut short"},
        {"empty.rec", "", "empty"},
        {"noise.rec", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "not a flickball recording"},
        {"flipped.rec", flipped, "line "},
        {"future.rec", "flickball-recording 9\n", "format 9"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / c.name, std::ios::binary) << c.content;
        const ProgramRun r = run("--headless --replay " + file(c.name), "b");
        EXPECT_EQ(r.code, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("cannot replay " + file(c.name)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;  // refused before anything ran
    }
    const ProgramRun missing = run("--headless --replay " + file("nothing.rec"), "b");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;

    const ProgramRun unwritable = run("--headless --frames 1 --record " + file("no/such/folder.rec"), "b");
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find("cannot record"), std::string::npos) << unwritable.err;
}

TEST_F(Replay, OptionsAreListedAndConflictsRefused) {
    const ProgramRun help = run("--help", "a");
    for (const char* opt : {"--autoplay", "--record", "--replay"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    for (const char* args : {"--replay x.rec --autoplay", "--replay x.rec --record y.rec", "--record", "--replay ''"}) {
        const ProgramRun r = run(args, "a");
        EXPECT_EQ(r.code, 2) << args << ": " << r.err;
        EXPECT_NE(r.err.find("--re"), std::string::npos) << args << ": " << r.err;
    }
}

}  // namespace
}  // namespace fb::test
