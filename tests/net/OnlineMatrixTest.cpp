// Online matches across the network-fault lab: two real games (headless, the bot playing each
// side), the host in one namespace and the joiner in the other, as on two machines, under the
// faults a network brings: delay with jitter, loss, a partition in the middle of a turn, a joiner
// killed and started again, a joiner of another build. Each case has a lab of its own and they all
// run side by side, so the whole matrix takes about as long as its longest match.
//
// What must hold in every played case: both closing lines tell the same match, ended by the
// whistle with no resync; every turn ends with the same hash on both machines; every shot released
// is played on both, at the same frame of its turn, and none twice; a connection that comes back
// is taken up again within 2 s.
#include "tests/support/NetLab.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/services/BuildId.h"

namespace fb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kCode = "K7M2PQ";
const std::string kPort = "47800";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The run's closing line: the last that starts with "scene=".
std::string closingLine(const std::string& out) {
    std::string found;
    for (const std::string& line : lines(out))
        if (line.rfind("scene=", 0) == 0) found = line;
    return found;
}

// What both machines must agree on: the match's part of the closing line, up to the online fields.
std::string matchPart(const std::string& line) { return line.substr(0, line.find(" online=")); }

// One game's run: its log (stderr) read line by line.
struct GameLog {
    std::vector<std::string> lines;
    explicit GameLog(const std::string& err) : lines(fb::test::lines(err)) {}

    // The hashes each turn ended with ("ours", or "final" for the last): more than one when the
    // turn was played again (a joiner back from a lost connection).
    std::map<uint32_t, std::set<std::string>> hashes() const {
        static const std::regex re("online: hash (ours|final) turn ([0-9]+) ([0-9a-f]{16})");
        std::map<uint32_t, std::set<std::string>> h;
        std::smatch m;
        for (const std::string& line : lines)
            if (std::regex_search(line, m, re)) h[static_cast<uint32_t>(std::stoul(m[2]))].insert(m[3]);
        return h;
    }

    // The shots it released or played, turn and frame, in order; `segment` counts the match
    // scenes (a joiner back from a lost connection starts its scene again from the host's table,
    // and plays that turn's shot again there).
    struct Shot {
        std::string kind;  // "released" or "played"
        uint32_t turn = 0, frame = 0;
        int segment = 0;
    };
    std::vector<Shot> shots() const {
        static const std::regex re("online: shot turn ([0-9]+) frame ([0-9]+) (released|played) ns=");
        std::vector<Shot> out;
        int segment = 0;
        std::smatch m;
        for (const std::string& line : lines) {
            if (line.find(" is back") != std::string::npos) ++segment;
            if (std::regex_search(line, m, re))
                out.push_back({m[3], static_cast<uint32_t>(std::stoul(m[1])), static_cast<uint32_t>(std::stoul(m[2])), segment});
        }
        return out;
    }

    bool has(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// One case: its lab, its folder, the two games in it.
class LabMatch {
public:
    LabMatch(NetLab& lab, std::string name) : lab_(lab), name_(std::move(name)), dir_(lab.dir() / "match") {
        fs::create_directories(dir_);
    }

    const std::string& name() const { return name_; }
    NetLab& lab() { return lab_; }

    // The host in its namespace, on the lab's host address: a 60-second match, the bot playing.
    // Returns once it listens. `extra` goes at the end of its command line.
    pid_t host(const std::vector<std::string>& env = {}, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--data-dir", (dir_ / "host-data").string(), "--headless", "--host",
                                         lab_.address(Side::Host) + ":" + kPort, "--code", kCode, "--set", "GameTime=3",
                                         "--set", "PlayerName=Hana", "--seed", "5", "--autoplay", "--log"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = start(Side::Host, "host", args, env);
        EXPECT_TRUE(waitForText("host", "hosting a match at", 1, 30s)) << name_ << ": the host never listened\n"
                                                                       << err("host");
        return pid;
    }

    // A joiner in the other namespace; `run` names its output files; the data folder is the same
    // for every run, so a joiner started again rejoins.
    pid_t join(const std::string& run, const std::vector<std::string>& env = {}) {
        return start(Side::Join, run,
                     {"--data-dir", (dir_ / "join-data").string(), "--headless", "--join",
                      lab_.address(Side::Host) + ":" + kPort, "--code", kCode, "--set", "PlayerName=Jo", "--seed",
                      "77", "--autoplay", "--log"},
                     env);
    }

    std::string out(const std::string& run) const { return readFile(dir_ / (run + ".out")); }
    std::string err(const std::string& run) const { return readFile(dir_ / (run + ".err")); }

    // Polls the run's log until `text` is in it `count` times; false after `limit`.
    bool waitForText(const std::string& run, const std::string& text, size_t count, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            const std::string e = err(run);
            size_t n = 0;
            for (size_t at = e.find(text); at != std::string::npos; at = e.find(text, at + 1)) ++n;
            if (n >= count) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    pid_t start(Side side, const std::string& run, std::vector<std::string> args, std::vector<std::string> env) {
        args.insert(args.begin(), FLICKBALL_BINARY);
        const char* lsan = std::getenv("LSAN_OPTIONS");
        env.insert(env.begin(), {"SDL_AUDIODRIVER=dummy",
                                 std::string("LSAN_OPTIONS=suppressions=") + FLICKBALL_LSAN_SUPPRESSIONS +
                                     ":print_suppressions=0" + (lsan && *lsan ? std::string(":") + lsan : "")});
        return lab_.spawn(side, args, dir_ / (run + ".out"), 200s, dir_ / (run + ".err"), env);
    }

    NetLab& lab_;
    std::string name_;
    fs::path dir_;
};

// Both machines played the same whole match. `joinRuns` are the joiner's runs in order (more
// than one when it was killed and started again); `killedRuns` of them died mid-match.
void expectSameMatch(const LabMatch& m, const std::vector<std::string>& joinRuns, size_t killedRuns = 0) {
    const std::string& name = m.name();
    const std::string hostLine = closingLine(m.out("host")), joinLine = closingLine(m.out(joinRuns.back()));
    EXPECT_NE(hostLine.find(" finished=yes "), std::string::npos) << name << ": " << hostLine;
    EXPECT_NE(hostLine.find(" online=host peer=Jo resyncs=0 ended=whistle"), std::string::npos) << name << ": " << hostLine;
    EXPECT_NE(joinLine.find(" online=join peer=Hana resyncs=0 ended=whistle"), std::string::npos) << name << ": " << joinLine;
    EXPECT_EQ(matchPart(hostLine), matchPart(joinLine)) << name;

    // Every turn: the host played them all, one after another; the joiner the same ones (a killed
    // run's last turn aside), with the same hash.
    const GameLog host(m.err("host"));
    const std::map<uint32_t, std::set<std::string>> hostHashes = host.hashes();
    ASSERT_GE(hostHashes.size(), 8u) << name << ": a 60-second match has a turn every few seconds\n" << m.err("host");
    EXPECT_EQ(hostHashes.begin()->first, 1u) << name;
    EXPECT_EQ(hostHashes.rbegin()->first, hostHashes.size()) << name << ": a turn without a hash";
    std::map<uint32_t, std::set<std::string>> joinHashes;
    for (const std::string& run : joinRuns)
        for (const auto& [turn, hashes] : GameLog(m.err(run)).hashes()) joinHashes[turn].insert(hashes.begin(), hashes.end());
    for (const auto& [turn, hashes] : hostHashes) {
        EXPECT_EQ(hashes.size(), 1u) << name << ": the host ended turn " << turn << " more than once";
        const auto it = joinHashes.find(turn);
        if (it == joinHashes.end()) {
            EXPECT_GT(killedRuns, 0u) << name << ": the joiner has no hash of turn " << turn;
            continue;
        }
        // However often the joiner played it, it ended alike every time.
        EXPECT_EQ(hashes, it->second) << name << ": turn " << turn;
    }
    EXPECT_GE(joinHashes.size() + killedRuns, hostHashes.size()) << name;
    for (const auto& [turn, hash] : joinHashes) EXPECT_TRUE(hostHashes.count(turn)) << name << ": turn " << turn << " only on the joiner";

    // Every shot: played once per match scene, at the same frame on both; each one released is
    // played on the other machine.
    auto playedIn = [&](const std::vector<std::string>& runs) {
        std::map<uint32_t, uint32_t> frames;  // turn -> frame, the last played
        for (const std::string& run : runs) {
            std::set<std::pair<int, uint32_t>> seen;  // (segment, turn)
            for (const GameLog::Shot& s : GameLog(m.err(run)).shots()) {
                if (s.kind != "played") continue;
                EXPECT_TRUE(seen.insert({s.segment, s.turn}).second) << name << ": " << run << " played turn " << s.turn << " twice";
                if (auto it = frames.find(s.turn); it != frames.end()) {
                    EXPECT_EQ(it->second, s.frame) << name << ": " << run << " played turn " << s.turn << " again at another frame";
                }
                frames[s.turn] = s.frame;
            }
        }
        return frames;
    };
    const std::map<uint32_t, uint32_t> hostPlayed = playedIn({"host"}), joinPlayed = playedIn(joinRuns);
    EXPECT_GE(hostPlayed.size(), 6u) << name << ": the bots shoot in most turns";
    for (const auto& [turn, frame] : hostPlayed) {
        const auto it = joinPlayed.find(turn);
        if (it == joinPlayed.end()) {
            EXPECT_TRUE(killedRuns > 0 && !joinHashes.count(turn)) << name << ": the joiner never played turn " << turn;
            continue;
        }
        EXPECT_EQ(frame, it->second) << name << ": turn " << turn << " was played at another frame";
    }
    for (const auto& [turn, frame] : joinPlayed)
        EXPECT_TRUE(hostPlayed.count(turn)) << name << ": the host never played the joiner's turn " << turn;
    auto releasedIn = [&](const std::string& run, bool killed) {
        std::vector<GameLog::Shot> out;
        for (const GameLog::Shot& s : GameLog(m.err(run)).shots())
            if (s.kind == "released") out.push_back(s);
        // A shot released just before the game was killed may have died with it.
        if (killed && !out.empty()) out.pop_back();
        return out;
    };
    for (const GameLog::Shot& s : releasedIn("host", false)) {
        const auto it = joinPlayed.find(s.turn);
        EXPECT_TRUE(it != joinPlayed.end() && it->second == s.frame)
            << name << ": the host's shot of turn " << s.turn << " (frame " << s.frame << ") never played on the joiner";
    }
    for (size_t r = 0; r < joinRuns.size(); ++r)
        for (const GameLog::Shot& s : releasedIn(joinRuns[r], r < killedRuns)) {
            const auto it = hostPlayed.find(s.turn);
            EXPECT_TRUE(it != hostPlayed.end() && it->second == s.frame)
                << name << ": " << joinRuns[r] << "'s shot of turn " << s.turn << " (frame " << s.frame
                << ") never played on the host";
        }
}

// Starts both games and plays the match through, `during` run meanwhile (a fault made and
// mended); then the match must be the same on both machines.
void playThrough(LabMatch& m, const std::function<void(LabMatch&, pid_t host, pid_t join)>& during = {}) {
    const pid_t host = m.host();
    const pid_t join = m.join("join");
    if (during) during(m, host, join);
    const NetLab::Exit j = m.lab().wait(join, 150s);
    EXPECT_TRUE(j.exited && j.code == 0) << m.name() << ": the joiner " << j.describe() << "\n" << m.err("join");
    const NetLab::Exit h = m.lab().wait(host, 30s);
    EXPECT_TRUE(h.exited && h.code == 0) << m.name() << ": the host " << h.describe() << "\n" << m.err("host");
    expectSameMatch(m, {"join"});
}

struct Case {
    std::string name;
    std::function<void(LabMatch&)> run;
};

void delayed(LabMatch& m, std::chrono::milliseconds each) {
    // Each way on the joiner's link, 10 ms of jitter on each pass: the round trip 2 * each +- 20 ms.
    m.lab().setDelay(Side::Join, each, 10ms);
    playThrough(m);
}

void partitioned(LabMatch& m) {
    playThrough(m, [](LabMatch& m, pid_t, pid_t) {
        // Half a second into turn 4 (the joiner's): it aims, and shoots while the link is cut.
        ASSERT_TRUE(m.waitForText("host", "online: hash ours turn 3 ", 1, 60s)) << m.err("host");
        std::this_thread::sleep_for(500ms);
        m.lab().partition(true);
        std::this_thread::sleep_for(10s);
        m.lab().heal();
        const auto healed = Clock::now();
        // A link lost meanwhile is taken up again on both sides; one that held brings the shot.
        bool lost = false, back = false;
        while (!back && Clock::now() - healed < 2s) {
            const GameLog host(m.err("host")), join(m.err("join"));
            lost = lost || host.has("connection to Jo lost") || join.has("connection to Hana lost");
            back = lost ? host.has("Jo is back") && join.has("Hana is back") : host.has("online: shot turn 4 frame");
            if (!back) std::this_thread::sleep_for(10ms);
        }
        const double took = secondsBetween(healed, Clock::now());
        EXPECT_TRUE(back) << m.name() << ": not " << (lost ? "back" : "going on") << " 2 s after the link healed\n"
                          << m.err("host") << "\n" << m.err("join");
        std::printf("%s: the link was %s; back %.3f s after it healed\n", m.name().c_str(), lost ? "lost" : "held", took);
        EXPECT_GT(m.lab().dropped(Side::Join), 0u) << m.name() << ": the partition dropped nothing";
    });
}

void killedAndStartedAgain(LabMatch& m) {
    const pid_t host = m.host();
    const pid_t first = m.join("join-1");
    // In the middle of turn 5 (the host's), well into the match.
    ASSERT_TRUE(m.waitForText("join-1", "online: hash ours turn 4 ", 1, 60s)) << m.err("join-1");
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const NetLab::Exit killed = m.lab().wait(first, 5s);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.describe();
    std::this_thread::sleep_for(2s);
    const auto restarted = Clock::now();
    const pid_t again = m.join("join-2");
    EXPECT_TRUE(m.waitForText("host", "Jo connected again", 1, 10s)) << m.err("host");
    // The game's own start is part of it.
    const double took = secondsBetween(restarted, Clock::now());
    EXPECT_LE(took, 2.0) << m.name() << ": rejoined " << took << " s after it was started again";
    std::printf("%s: back in the match %.3f s after it was started again\n", m.name().c_str(), took);
    const NetLab::Exit j = m.lab().wait(again, 150s);
    EXPECT_TRUE(j.exited && j.code == 0) << j.describe() << "\n" << m.err("join-2");
    const NetLab::Exit h = m.lab().wait(host, 30s);
    EXPECT_TRUE(h.exited && h.code == 0) << h.describe() << "\n" << m.err("host");
    // It went on from the host's table: only turns after the rejoin are in its second log.
    const auto rejoined = GameLog(m.err("join-2")).hashes();
    ASSERT_FALSE(rejoined.empty()) << m.err("join-2");
    EXPECT_GE(rejoined.begin()->first, 5u);
    expectSameMatch(m, {"join-1", "join-2"}, 1);
}

void anotherBuild(LabMatch& m) {
    const pid_t host = m.host();
    const pid_t join = m.join("join", {"FLICKBALL_FAKE_BUILD_ID=0.0.9+older"});
    const NetLab::Exit j = m.lab().wait(join, 60s);
    EXPECT_TRUE(j.exited && j.code == 4) << j.describe() << "\n" << m.err("join");
    const GameLog joiner(m.err("join"));
    EXPECT_TRUE(joiner.has("The other player has a different version of Flickball (" + buildId() + ")."))
        << m.err("join");
    EXPECT_NE(closingLine(m.out("join")).find("online=join ended=refused"), std::string::npos) << m.out("join");
    ASSERT_TRUE(m.waitForText("host", "The other player has a different version of Flickball (0.0.9+older).", 1, 5s))
        << m.err("host");
    // Nothing was played: the host still waits for its player.
    std::this_thread::sleep_for(1s);
    const GameLog hosted(m.err("host"));
    for (const GameLog* log : {&joiner, &hosted}) {
        EXPECT_FALSE(log->has("the match with")) << "a match began";
        EXPECT_TRUE(log->shots().empty()) << "a shot was played";
    }
    EXPECT_TRUE(m.lab().running(host));
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    m.lab().wait(host, 5s);
}

// The whole matrix, each case on a lab of its own, all at once: a case that needs a minute of
// real time does not hold up the others.
TEST(OnlineNetworkFaults, EveryCaseEndsTheSameOnBothMachinesTurnByTurn) {
    const Case cases[] = {
        {"round trip 0 ms", [](LabMatch& m) { playThrough(m); }},
        {"round trip 100 ms +- 20", [](LabMatch& m) { delayed(m, 50ms); }},
        {"round trip 300 ms +- 20", [](LabMatch& m) { delayed(m, 150ms); }},
        {"5% loss each way",
         [](LabMatch& m) {
             m.lab().setLoss(5.0);
             playThrough(m);
             EXPECT_GT(m.lab().dropped(Side::Host) + m.lab().dropped(Side::Join), 0u) << "no packet was lost";
         }},
        {"a 10 s partition in the middle of a turn", partitioned},
        {"the joiner killed and started again 2 s later", killedAndStartedAgain},
        {"a joiner of another build", anotherBuild},
    };
    std::vector<std::unique_ptr<NetLab>> labs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        try {
            labs.push_back(std::make_unique<NetLab>());
        } catch (const NetLab::Unavailable& e) {
            GTEST_SKIP() << "network-fault lab: " << e.what();
        }
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The case's programs die with the thread that started them: it lives until they end.
        threads.emplace_back([&, i] {
            SCOPED_TRACE(cases[i].name);
            try {
                LabMatch m(*labs[i], cases[i].name);
                cases[i].run(m);
            } catch (const std::exception& e) {
                ADD_FAILURE() << cases[i].name << ": " << e.what();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    if (HasFailure()) {
        // The games' logs outlive the labs, for whoever looks into it.
        const fs::path keep = fs::path(::testing::TempDir()) / ("online-matrix-" + std::to_string(::getpid()));
        for (size_t i = 0; i < labs.size(); ++i) {
            fs::create_directories(keep / std::to_string(i));
            fs::copy(labs[i]->dir() / "match", keep / std::to_string(i), fs::copy_options::recursive);
        }
        std::printf("the games' logs are in %s\n", keep.c_str());
    }
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

// CPU time a process has had so far, in seconds (its threads' run time, /proc/PID/schedstat).
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    return (in >> ns) ? ns / 1e9 : -1.0;
}

// The CPU a process takes while `until` is false, as a share of one core; sampled every 100 ms.
double cpuShareWhile(pid_t pid, const std::function<bool()>& until) {
    const auto from = Clock::now();
    const double start = cpuSeconds(pid);
    double last = start;
    auto lastAt = from;
    while (!until()) {
        std::this_thread::sleep_for(100ms);
        const double now = cpuSeconds(pid);
        if (now < 0) break;  // it has ended
        last = now;
        lastAt = Clock::now();
    }
    const double span = secondsBetween(from, lastAt);
    return span > 0 && start >= 0 ? (last - start) / span : -1.0;
}

// Not a test: the figures bench/online.sh reports for a match across the lab. For each round trip
// in FLICKBALL_FIGURES_RTT ("100,300": each way half of it, 10 ms of jitter on each pass), a whole
// match at FLICKBALL_FIGURES_GAMETIME (0: 180 s) on a lab of its own, side by side; the games'
// logs go to FLICKBALL_FIGURES_DIR/rtt-N/, with the host's CPU while it waited for its player
// (FLICKBALL_FIGURES_WAIT seconds, 10 unless set) and during the match in cpu.txt.
TEST(OnlineFigures, DISABLED_AMatchAcrossTheLab) {
    const char* dirVar = std::getenv("FLICKBALL_FIGURES_DIR");
    if (!dirVar || !*dirVar) GTEST_SKIP() << "FLICKBALL_FIGURES_DIR says where the figures go";
    const std::string rtts = std::getenv("FLICKBALL_FIGURES_RTT") ? std::getenv("FLICKBALL_FIGURES_RTT") : "100,300";
    const std::string gameTime = std::getenv("FLICKBALL_FIGURES_GAMETIME") ? std::getenv("FLICKBALL_FIGURES_GAMETIME") : "0";
    const int waitSeconds = std::getenv("FLICKBALL_FIGURES_WAIT") ? std::atoi(std::getenv("FLICKBALL_FIGURES_WAIT")) : 10;
    std::vector<int> rounds;
    std::stringstream in(rtts);
    for (std::string v; std::getline(in, v, ',');) rounds.push_back(std::stoi(v));
    std::vector<std::unique_ptr<NetLab>> labs;
    for (size_t i = 0; i < rounds.size(); ++i) {
        try {
            labs.push_back(std::make_unique<NetLab>());
        } catch (const NetLab::Unavailable& e) {
            GTEST_SKIP() << "network-fault lab: " << e.what();
        }
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < rounds.size(); ++i) {
        threads.emplace_back([&, i] {
            const std::string name = "rtt-" + std::to_string(rounds[i]);
            try {
                LabMatch m(*labs[i], name);
                if (rounds[i] > 0) m.lab().setDelay(Side::Join, std::chrono::milliseconds(rounds[i] / 2), 10ms);
                const pid_t host = m.host({}, {"--set", "GameTime=" + gameTime});
                const auto waitEnd = Clock::now() + std::chrono::seconds(waitSeconds);
                const double waiting = cpuShareWhile(host, [&] { return Clock::now() >= waitEnd; });
                const pid_t join = m.join("join");
                const double match =
                    cpuShareWhile(host, [&] { return m.waitForText("host", "online: bytes sent", 1, 0ms); });
                EXPECT_TRUE(m.lab().wait(join, 400s).exited);
                EXPECT_TRUE(m.lab().wait(host, 60s).exited);
                const fs::path out = fs::path(dirVar) / name;
                fs::create_directories(out);
                for (const char* f : {"host.out", "host.err", "join.out", "join.err"})
                    fs::copy_file(m.lab().dir() / "match" / f, out / f, fs::copy_options::overwrite_existing);
                std::ofstream(out / "cpu.txt") << "host cpu waiting " << waiting * 100 << " % match " << match * 100 << " %\n";
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << ": " << e.what();
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace
}  // namespace fb::test
