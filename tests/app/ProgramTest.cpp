// The flickball program as a user runs it: options, exit codes, messages, the closing line.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/Program.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace fb::test {
namespace {

// Starts the built program as a child process and judges it from outside: by exit code, by what it
// prints, and by the settings, recordings and pictures it leaves under dir_. The expected codes
// are 0 for a finished run, 1 for a folder or file that cannot be used, 2 for a bad command line
// or configuration, 3 for no display, and 128 plus the signal number after a stop. Runs to
// completion go through run() or runProgram(); tests that need a signal or two games at once use a
// shell pipeline or BackgroundProgram. Runs that share data() in one test share a settings file,
// so they must follow one another: a second game is refused while the first holds the folder.
class Program : public ProgramFixture {
protected:
    std::string data() const { return "--data-dir " + (dir_ / "data").string(); }
};

// Error messages are looked for in r.out here. A test that must tell them from the closing line
// calls runProgram with a file for stderr as third argument and reads r.err. The env text goes in
// front of the command, so it can hold a wrapper such as timeout or xvfb-run as well as variables.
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
    // Same data folder, but no --scene and no --set: the values read below have therefore also
    // survived a run that did not mention them.
    const ProgramRun first = run("--headless --frames 30 " + data());
    EXPECT_EQ(lastLine(first.out), "scene=Loading");  // the game opens at its splash
    fb::SettingsStore store((dir_ / "data" / "settings.db").string());
    EXPECT_EQ(store.getInt(key::GameTime), 3);
    EXPECT_EQ(store.getString("Nick"), "Ada");
}

TEST_F(Program, DataFolderFromXdgAndItsFaults) {
    // No --data-dir here, so the environment decides, and the program adds its own flickball
    // folder below it.
    const ProgramRun xdg = run("--headless --frames 1", "XDG_DATA_HOME=" + (dir_ / "xdg").string());
    EXPECT_EQ(xdg.code, 0) << xdg.out;
    EXPECT_TRUE(fs::exists(dir_ / "xdg" / "flickball" / "settings.db"));

    // A plain file in the middle of the path makes creating the folder fail for any user, root
    // included, which a folder without write permission would not.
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
    // The shell turns '' into an empty argument, so those cases test a value that is present but
    // empty, unlike --seed, which has none at all.
    for (const Case& c : {Case{"--frames ten", "--frames"}, Case{"--seed", "needs a value"}, Case{"--set NOEQUALS", "KEY=VALUE"},
                          Case{"--bogus", "unknown option"}, Case{"--window 20x10", "--window"},
                          Case{"--window wide", "--window"}, Case{"--headless --frames 1 --scene Nowhere", "Nowhere"},
                          Case{"--headless --frames 1 --scene ''", "--scene needs a scene name"},
                          Case{"--headless --frames 1 --data-dir ''", "--data-dir needs a folder name"},
                          Case{"--headless --frames 1 --screenshot ''", "--screenshot needs a file name"}}) {
        // The case's arguments must come last: with data() after it, --seed would be followed by
        // --data-dir instead of by nothing.
        const ProgramRun r = run(data() + " " + c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

TEST_F(Program, AConfigurationThatIsNotAPlainFileStopsTheGame) {
    fs::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "typo.toml") << "[mial]\n";
    // A folder and /proc/self/mem (which no read succeeds on) were taken as empty files.
    for (const std::string& file :
         {(dir_ / "folder").string(), std::string("/proc/self/mem"), (dir_ / "typo.toml").string()}) {
        // The three files fail in different ways: a folder, a file that opens but cannot be read,
        // and readable text with a section name the game does not know. Each must give code 2 and
        // a message that starts with the path.
        const ProgramRun r = run("--headless --frames 1 --config " + file + " " + data());
        EXPECT_EQ(r.code, 2) << file << ": " << r.out;
        EXPECT_NE(r.out.find("bad configuration: " + file + ":"), std::string::npos) << r.out;
    }
}

TEST_F(Program, WithoutADisplayTheWindowedGameSaysSoInOneLine) {
    // A named driver that cannot open, and none named at all: SDL would fall back to its
    // offscreen driver, which shows nothing. The run has no frame limit, as ./play starts it.
    for (const std::string env : {"SDL_VIDEODRIVER=x11", ""}) {
        // With no frame limit, a game that did open a window would run on; timeout kills it after
        // 20 seconds, and the check for code 3 then fails instead of the test hanging.
        const ProgramRun r = runProgram(data(), env + " timeout -s KILL 20", dir_ / "err.txt");
        EXPECT_EQ(r.code, 3) << env << ": " << r.err;
        EXPECT_NE(r.err.find("flickball: cannot open the game window: no display"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
        // Not even the closing line is printed, since no scene ever ran.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Program, TheDiagnosticLogIsOffWithoutTheLogOption) {
    for (const char* scene : {scene::Game, scene::Config}) {
        SCOPED_TRACE(scene);
        const std::string args = std::string("--headless --frames 90 --scene ") + scene + " " + data();
        const ProgramRun quiet = runProgram(args, "", dir_ / "err.txt");
        EXPECT_EQ(quiet.code, 0) << quiet.err;
        EXPECT_EQ(quiet.err, "");
        // The control for the empty stderr above: the same run with --log must write something, or
        // the silence would prove nothing about the option.
        const ProgramRun logged = runProgram(args + " --log", "", dir_ / "err.txt");
        EXPECT_EQ(logged.code, 0) << logged.err;
        EXPECT_NE(logged.err, "");
    }
}

TEST_F(Program, AScreenshotThatCannotBeWrittenFailsAndLeavesNothingHalfWritten) {
    // /dev/full can be opened, but each write to it fails as on a full disk, so this reaches the
    // write error and not the open error.
    const ProgramRun full = run("--headless --frames 2 --screenshot /dev/full " + data());
    EXPECT_EQ(full.code, 1) << full.out;
    EXPECT_NE(full.out.find("could not save the screenshot to /dev/full"), std::string::npos) << full.out;

    // A folder that cannot take the file: no temporary file is left beside the old picture.
    const fs::path shots = dir_ / "shots";
    fs::create_directories(shots / "shot.png");  // a folder in the way of the rename
    const ProgramRun blocked = run("--headless --frames 2 --screenshot " + (shots / "shot.png").string() + " " + data());
    EXPECT_EQ(blocked.code, 1) << blocked.out;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(shots)) ++entries;
    // The one entry is the folder shot.png itself; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST_F(Program, AStopSignalEndsTheRunCleanly) {
    const fs::path slow = dir_ / "slow.rec";
    {
        // Valid, but each frame lasts a whole second: a windowed replay would take ten minutes.
        std::ofstream out(slow);
        out << "flickball-recording 1\nseed 7\nscene \"Sandbox\"\nclock 0 0\nscreen 1280 720\nframes\n";
        // 0x1p+0 is 1.0 in hexadecimal floating point, so the 600 lines add up to 600 seconds. The
        // closing "end 600" has to match the number of lines written here.
        for (int i = 0; i < 600; ++i) out << "f 0x1p+0\n";
        out << "end 600\n";
    }
    const fs::path rec = dir_ / "cut.rec";
    struct Case {
        const char* name;
        std::string args;
        const char* signal;
        int code;
    };
    // By the shell's convention the codes come to 143 for SIGTERM and 130 for SIGINT. The second
    // case has a frame limit so high that the signal, not the limit, ends the run.
    const Case cases[] = {
        {"windowed replay, SIGTERM", "--replay " + slow.string(), "TERM", 128 + 15},
        {"headless recorded run, SIGINT", "--headless --frames 100000000 --scene Sandbox --record " + rec.string(), "INT",
         128 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program starts, gets the signal two seconds in, and must be gone well before the kill.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                leakSuppressionEnv() + " timeout -s KILL 60 sh -c '" + std::string(FLICKBALL_BINARY) + " " + c.args + " " +
                                data() + " 2>" + (dir_ / "err.txt").string() +
                                " & p=$!; sleep 2; kill -" + c.signal + " $p; wait $p'";
        // Reads to the end of the pipe before pclose, so a full pipe cannot block the game; stderr
        // goes to err.txt, which leaves only stdout here.
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = pclose(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << slurp(dir_ / "err.txt");
        // A game simply killed by the signal would also come out of wait as 143 or 130. The
        // closing line and the message on stderr are what show that it ended by itself.
        EXPECT_EQ(lastLine(out), "scene=Sandbox");
        EXPECT_NE(slurp(dir_ / "err.txt").find(std::string("stopped by SIG") + c.signal), std::string::npos);
    }
    // The cut recording was finished: it reads back whole.
    const std::string text = slurp(rec);
    // The end line is the last of a recording, so finding it means the file was closed off and not
    // cut short.
    EXPECT_NE(text.find("\nend "), std::string::npos);
}

TEST_F(Program, ScreenshotIsAPictureOfTheLastFrame) {
    const fs::path png = dir_ / "shot.png";
    for (const std::string mode : {"--headless", ""}) {
        // Without this the second mode could pass on the picture the first one left.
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
    // --window sets the size of the picture in a headless run too.
    const ProgramRun sized = run("--headless --window 640x360 --frames 2 --screenshot " + png.string() + " " + data());
    ASSERT_EQ(sized.code, 0) << sized.out;
    SDL_Surface* s = IMG_Load(png.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 360);
    SDL_FreeSurface(s);
}

// The libraries a run opened, as the dynamic loader reports them (one file per process).
std::string librariesOpened(const fs::path& folder) {
    // Directory order is unspecified, so the joined text is good for searching but not for telling
    // which process or library came first.
    std::string all;
    for (auto& e : fs::directory_iterator(folder)) all += slurp(e.path());
    return all;
}

TEST_F(Program, AHeadlessMatchOpensNoDisplayOrSoundLibrary) {
    auto opened = [&](const std::string& name, const std::string& args) {
        const fs::path trace = dir_ / name;
        // The loader adds the process id to the name "ld" but creates no folders, so the folder
        // must exist first. A folder for each run keeps the two traces apart.
        fs::create_directories(trace);
        const ProgramRun r = run("--headless --scene Game-c# --seed 1 " + args + " " + data(),
                                 "LD_DEBUG=files LD_DEBUG_OUTPUT=" + (trace / "ld").string());
        EXPECT_EQ(r.code, 0) << r.out;
        return librariesOpened(trace);
    };
    const std::string match = opened("match", "--autoplay --frames 120");
    // An empty trace would pass all the absence checks below, so a library that a headless run
    // does load must appear first.
    ASSERT_NE(match.find("libsqlite3"), std::string::npos) << "no loader trace: " << match.substr(0, 300);
    // These are bare prefixes: libSDL2 also rules out libSDL2_image and its like.
    for (const char* lib : {"libSDL2", "libX11", "libwayland", "libpulse", "libasound", "libdbus"})
        EXPECT_EQ(match.find(lib), std::string::npos) << lib;
    // A picture is drawn through SDL, which then opens at once.
    const std::string drawn = opened("drawn", "--frames 2 --screenshot " + (dir_ / "s.png").string());
    // Shows too that the trace catches SDL when it is opened, so its absence from the match run
    // means something.
    EXPECT_NE(drawn.find("libSDL2-2.0.so"), std::string::npos);
}

TEST_F(Program, DamagedSettingsFileIsMovedAsideAndTheGameStarts) {
    fs::create_directories(dir_ / "data");
    // The text lacks the header that starts an SQLite database, so SQLite refuses the file.
    std::ofstream(dir_ / "data" / "settings.db") << "this is not a database, it is a shopping list";
    const ProgramRun r = run("--headless --frames 1 --log " + data());
    EXPECT_EQ(r.code, 0) << r.out;
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir_ / "data"))
        if (e.path().filename().string().find("settings.db.damaged-") == 0) ++aside;
    // Exactly one: the damaged file is kept under a new name, not deleted, and is moved once.
    EXPECT_EQ(aside, 1);
}

TEST_F(Program, AStopBeforeTheFirstFrameStillLeavesItsScreenshot) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {"headless", {"--headless"}, {}},
        {"windowed", {}, {"SDL_VIDEODRIVER=dummy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path png = dir_ / (std::string(c.name) + ".png");
        const fs::path out = dir_ / (std::string(c.name) + ".txt");
        std::vector<std::string> args = c.args;
        // The arguments go in as a list, so paths need no quoting. If the signal were lost, the
        // game would run its 600 frames and end with 0, not 143.
        for (const std::string& a : {std::string("--frames"), std::string("600"), std::string("--screenshot"), png.string(),
                                     std::string("--data-dir"), (dir_ / "data").string()})
            args.push_back(a);
        // SIGTERM is sent before the program starts: blocked, it waits across exec and arrives the
        // moment the game takes stop signals, before anything is drawn.
        BackgroundProgram game(args, c.env, out, [] {
            // Blocking must come before raise: the other way round, the default action of SIGTERM
            // would end the child before the game was started.
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_BLOCK, &term, nullptr);
            raise(SIGTERM);
        });
        EXPECT_EQ(game.wait(60), 128 + SIGTERM) << slurp(out);
        const std::string said = slurp(out);
        EXPECT_NE(said.find("stopped by SIGTERM"), std::string::npos) << said;
        EXPECT_NE(said.find("scene=Loading\n"), std::string::npos) << said;
        SDL_Surface* s = IMG_Load(png.string().c_str());
        ASSERT_NE(s, nullptr) << "no screenshot: " << said;
        EXPECT_EQ(s->w, 1280);
        SDL_FreeSurface(s);
    }
}

TEST_F(Program, ASecondGameOnTheSameDataFolderIsRefusedWhileTheFirstRuns) {
    const fs::path folder = dir_ / "data";
    {
        // The frame limit is far out of reach, so the first game is still running when the second
        // one starts and is ended by kill below.
        BackgroundProgram first({"--headless", "--frames", "100000000", "--scene", scene::Sandbox, "--data-dir", folder.string()},
                                {}, dir_ / "first.txt");
        // The folder is taken before the settings file is opened.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls for up to a minute; the assertion after the loop tells a file that appeared from a
        // wait that ran out.
        while (!fs::exists(folder / "settings.db") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(folder / "settings.db")) << slurp(dir_ / "first.txt");

        // Second=1 is a marker: its absence from the store at the end shows that the refused run
        // wrote nothing to the settings.
        const ProgramRun second = runProgram("--headless --frames 1 --set Second=1 " + data(), "", dir_ / "second.txt");
        EXPECT_EQ(second.code, 1) << second.err;
        EXPECT_NE(second.err.find("Flickball is already running with this data folder."), std::string::npos) << second.err;
        EXPECT_EQ(second.out, "");  // no closing line: it never ran
        // Killed outright, it leaves its lock file behind; the kernel has let go of the lock.
        first.kill();
    }
    // Must succeed even though the killed game left its lock file: it is the held lock that
    // counts, not the file's presence.
    const ProgramRun third = runProgram("--headless --frames 1 --set Third=3 " + data());
    EXPECT_EQ(third.code, 0) << third.out;
    fb::SettingsStore store((folder / "settings.db").string());
    EXPECT_FALSE(store.hasKey("Second"));
    EXPECT_EQ(store.getInt("Third"), 3);
}

TEST_F(Program, AFullDiskAtTheStartPlaysOnFromTheSettingsFile) {
    const SmallDisk disk(dir_ / "small", 512);
    if (!disk.mounted()) GTEST_SKIP() << disk.kSkip;
    const std::string folder = "--data-dir " + (dir_ / "small" / "data").string();
    // The settings file has to be made while there is still room. Filling the disk first would
    // test a start without a file instead of playing on from an existing one.
    ASSERT_EQ(run("--headless --frames 1 " + folder).code, 0);
    disk.fill();
    const ProgramRun r = runProgram("--headless --frames 60 --scene Menu-c# " + folder, "", dir_ / "err.txt");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lastLine(r.out), "scene=Menu-c#");
    EXPECT_NE(r.err.find("progress cannot be saved (the disk is full"), std::string::npos) << r.err;
    // SQLite keeps this shared-memory index beside a database in WAL mode while it is open; none
    // may remain after the run.
    EXPECT_FALSE(fs::exists(dir_ / "small" / "data" / "settings.db-shm"));
}

TEST_F(Program, AWindowedRunOnAnXServerEndsWithExitCodeZero) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
    // SDL's X11 driver opens D-Bus, whose library keeps a buffer to the end: not a leak of ours.
    const ProgramRun r = run("--frames 30 " + data(), "xvfb-run -a -s '-screen 0 1280x720x24'");
    // xvfb-run hands on the exit code of the command it ran. In a sanitizer build a leak reported
    // at exit would make it nonzero.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lastLine(r.out), "scene=Loading") << r.out;
}

#if defined(__SANITIZE_ADDRESS__)
// Freed nowhere, and out of reach once its thread has ended (a live stack or register would hold it).
void leakFromAThread() {
    // The volatile pointer and the write through it keep the compiler from dropping the
    // allocation. The size 4321 is what the expected report is matched against, so the two must
    // change together.
    std::thread([] {
        void* volatile block = std::malloc(4321);
        static_cast<char*>(block)[0] = 1;
    }).join();
}
#endif

TEST(LeakSuppressions, ALeakOfOursIsStillReported) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitizer build looks for leaks";
#else
    // The sanitizer reads its options when a process starts: the child is this program run anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* old = std::getenv("LSAN_OPTIONS");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned. An
    // empty optional stands for a variable that was not set, which is different from one set to
    // nothing.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("LSAN_OPTIONS", (std::string("suppressions=") + FLICKBALL_LSAN_SUPPRESSIONS).c_str(), 1);
    // The leak check ends the child with a nonzero code when it finds a leak, so _Exit(0) is
    // reached only when nothing was reported, and the predicate then fails. The pattern on stderr
    // makes sure it was this block that was found and not some other leak.
    EXPECT_EXIT(
        {
            leakFromAThread();
            __lsan_do_leak_check();
            std::_Exit(0);
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "4321 byte\\(s\\) in 1 object");
    // Later tests run in this same process and the programs they start inherit its environment, so
    // the variable goes back to what it was, or is removed if it was not there.
    if (saved)
        setenv("LSAN_OPTIONS", saved->c_str(), 1);
    else
        unsetenv("LSAN_OPTIONS");
#endif
}

}  // namespace
}  // namespace fb::test
