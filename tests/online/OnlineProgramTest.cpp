// Online matches between two real games on loopback: the program started twice (--host and
// --join, headless, the bot playing each side), as two players on two machines would. Each side
// logs the hash it took of every turn; the two must agree turn by turn, end on the same closing
// line and replay to it from their own recordings. Faults are made as they happen on a network: a
// joiner that stops answering (SIGSTOP) or dies (SIGKILL), a peer that lies.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "match/GlobalGameManager.h"
#include "online/ShotPull.h"
#include "tests/online/RawPeer.h"
#include "tests/support/Program.h"

namespace fb::test {
namespace {

using online::test::RawPeer;
using online::test::until;

const std::string kCode = "K7M2PQ";

class OnlineProgram : public ProgramFixture {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A host on a port of the system's choosing: 60-second match, the bot playing, the log on.
    std::unique_ptr<BackgroundProgram> host(const std::vector<std::string>& extra = {},
                                            const std::vector<std::string>& env = {}) {
        std::vector<std::string> args = {"--data-dir", path("host"), "--headless", "--host", "127.0.0.1:0",
                                         "--code", kCode, "--set", "GameTime=3", "--set", "PlayerName=Hana",
                                         "--seed", "5", "--autoplay", "--log"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto p = std::make_unique<BackgroundProgram>(args, env, dir_ / "host.txt");
        // It says where it listens once it does.
        const std::regex at("hosting a match at 127\\.0\\.0\\.1:([0-9]+)");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::smatch m;
        while (std::chrono::steady_clock::now() < end) {
            const std::string out = slurp(dir_ / "host.txt");
            if (std::regex_search(out, m, at)) {
                port_ = m[1];
                return p;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the host never listened: " << slurp(dir_ / "host.txt");
        return p;
    }
    std::string hostAddress() const { return "127.0.0.1:" + port_; }

    std::unique_ptr<BackgroundProgram> join(const std::string& output, const std::vector<std::string>& extra = {},
                                            const std::vector<std::string>& env = {}, const std::string& data = "join") {
        std::vector<std::string> args = {"--data-dir", path(data), "--headless", "--join", hostAddress(), "--code",
                                         kCode, "--set", "PlayerName=Jo", "--seed", "77", "--autoplay", "--log"};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<BackgroundProgram>(args, env, dir_ / output);
    }

    std::string output(const std::string& name) const { return slurp(dir_ / name); }


    // The hash each turn ended with, as the side took it (the last one taken, after a rejoin).
    static std::map<int, std::string> hashes(const std::string& out) {
        std::map<int, std::string> h;
        const std::regex line("online: hash (ours|final) turn ([0-9]+) ([0-9a-f]{16})");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            h[std::stoi((*it)[2])] = (*it)[3];
        return h;
    }

    // Both sides took the same hash at every turn both played.
    static void expectSameHashes(const std::string& a, const std::string& b, size_t atLeast) {
        const std::map<int, std::string> ha = hashes(a), hb = hashes(b);
        size_t common = 0;
        for (const auto& [turn, hash] : ha)
            if (auto it = hb.find(turn); it != hb.end()) {
                ++common;
                EXPECT_EQ(hash, it->second) << "turn " << turn;
            }
        EXPECT_GE(common, atLeast);
    }

    // A recording replays headless, with no network, to the live run's closing line.
    void expectReplays(const std::string& recording, const std::string& line) {
        const ProgramRun replayed =
            runProgram("--data-dir " + path("replay-" + recording) + " --headless --replay " + path(recording));
        EXPECT_EQ(replayed.code, 0) << replayed.out;
        EXPECT_EQ(lastLine(replayed.out), line) << recording;
    }

    std::string port_;
};

TEST_F(OnlineProgram, AWholeBotMatchIsTheSameOnBothMachinesTurnByTurnAndReplaysFromEitherSide) {
    auto h = host({"--record", path("host.rec")});
    auto j = join("join.txt", {"--record", path("join.rec")});
    EXPECT_EQ(j->wait(150), 0) << output("join.txt");
    EXPECT_EQ(h->wait(30), 0) << output("host.txt");
    const std::string hostLine = closingLine(output("host.txt")), joinLine = closingLine(output("join.txt"));
    EXPECT_NE(hostLine.find("finished=yes"), std::string::npos) << hostLine;
    EXPECT_EQ(matchPart(hostLine), matchPart(joinLine));
    EXPECT_NE(hostLine.find(" online=host peer=Jo resyncs=0 ended=whistle"), std::string::npos) << hostLine;
    EXPECT_NE(joinLine.find(" online=join peer=Hana resyncs=0 ended=whistle"), std::string::npos) << joinLine;
    // A 60-second match has a turn every few seconds.
    expectSameHashes(output("host.txt"), output("join.txt"), 8);

    expectReplays("host.rec", hostLine);
    expectReplays("join.rec", joinLine);
}

TEST_F(OnlineProgram, RefusedJoinersAreToldWhyAndTheHostWaitsOn) {
    auto h = host();
    struct Case {
        const char* what;
        std::vector<std::string> args, env;
        std::string says;
    };
    const Case cases[] = {
        {"a wrong code", {"--code", "ZZZZZZ"}, {}, "the host refused: wrong match code"},
        {"another build", {}, {"FLICKBALL_FAKE_BUILD_ID=0.0.9+older"}, "The other player has a different version of Flickball (0.1"},
    };
    for (const Case& c : cases) {
        auto j = join("refused.txt", c.args, c.env);
        EXPECT_EQ(j->wait(30), 4) << c.what << ": " << output("refused.txt");
        const std::string out = output("refused.txt");
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(closingLine(out).find("online=join ended=refused"), std::string::npos) << closingLine(out);
    }
    const std::string hostOut = output("host.txt");
    EXPECT_NE(hostOut.find("wrong match code ZZZZZZ"), std::string::npos) << hostOut;
    EXPECT_NE(hostOut.find("The other player has a different version of Flickball (0.0.9+older)."), std::string::npos);
    // Still waiting for its player: one with the right code and build gets the match.
    auto j = join("join.txt", {"--frames", "400"});
    EXPECT_EQ(j->wait(60), 0) << output("join.txt");
    EXPECT_NE(closingLine(output("join.txt")).find("scene=Game-c#"), std::string::npos) << closingLine(output("join.txt"));
}

TEST_F(OnlineProgram, AScriptedPeerThatCheatsIsRefusedLineByLineAndTheMatchGoesOn) {
    auto h = host();
    RawPeer peer(hostAddress());
    const online::SessionToken token = online::newSessionToken();
    auto step = [&] { peer.poll(); };
    ASSERT_TRUE(until(step, [&] { return peer.connected(); }, 10));
    peer.send(online::test::helloFor(kCode, token, "Raw"));
    ASSERT_TRUE(until(step, [&] { return peer.find<online::Welcome>() != nullptr; }, 10));
    const float full = GlobalGameManager::maxDistance;
    // Turn 1 is the host's: a shot for it is not this peer's to send.
    peer.send(online::Shot{1, 10, 0, 1500, 0});
    // The host plays turn 1 and starts turn 2 with its hash of turn 1.
    ASSERT_TRUE(until(step, [&] {
        for (const online::Message& m : peer.received)
            if (const auto* hash = std::get_if<online::Hash>(&m); hash && hash->turn == 1) return true;
        return false;
    }, 30)) << output("host.txt");
    uint64_t hostHash1 = 0;
    for (const online::Message& m : peer.received)
        if (const auto* hash = std::get_if<online::Hash>(&m); hash && hash->turn == 1) hostHash1 = hash->hash;
    peer.send(online::Hash{1, hostHash1});  // it agrees, having played nothing itself
    const int32_t tooFar = static_cast<int32_t>(full * online::kPullUnitsPerWorldUnit) + 64;
    peer.send(online::Shot{2, 5, 1, tooFar, 0});   // stronger than the rules allow
    peer.send(online::Shot{2, 5, 9, 1500, 0});     // a disc it does not have
    peer.send(online::Shot{2, 5, 1, 100, 0});      // too short to be a shot
    peer.send(online::Shot{7, 5, 1, 1500, 0});     // a turn far ahead
    peer.sendBytes({online::kProtocolVersion, 3, 200, 0, 1});  // not a message
    peer.send(online::Timeout{2});                 // turn 2 runs out: the match goes on
    ASSERT_TRUE(until(step, [&] {
        for (const online::Message& m : peer.received)
            if (const auto* hash = std::get_if<online::Hash>(&m); hash && hash->turn == 2) return true;
        return false;
    }, 40)) << output("host.txt");
    const std::string out = output("host.txt");
    for (std::string line : {"refused a SHOT from Raw: turn 1 is not theirs",
                             "refused a SHOT from Raw: it is stronger than the rules allow",
                             "refused a SHOT from Raw: there is no disc 9",
                             "refused a SHOT from Raw: it is too short to be a shot",
                             "refused a SHOT from Raw: turn 7 has not begun",
                             "refused a message from Raw: SHOT says 200 bytes follow"}) {
        line = "flickball: online: " + line;
        const size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << out;
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "more than one line for: " << line;
    }
    // A flood: dropped by the transport, and the host waits for the player to come back.
    for (int i = 0; i < 400; ++i) peer.send(online::Reaction{0});
    ASSERT_TRUE(until(step, [&] { return peer.closed(); }, 10));
    EXPECT_EQ(peer.closeReason(), net::CloseReason::Flooded);
    ASSERT_TRUE(until([] {}, [&] { return output("host.txt").find("connection to Raw lost") != std::string::npos; }, 10));
    EXPECT_EQ(waitpid(h->pid(), nullptr, WNOHANG), 0);  // still running
}

TEST_F(OnlineProgram, AJoinerThatStopsAnsweringForAWhileComesBackAndTheMatchEndsAlike) {
    auto h = host({"--record", path("host.rec")});
    auto j = join("join.txt", {"--record", path("join.rec")});
    std::this_thread::sleep_for(std::chrono::seconds(15));
    // Longer than the transport's 10 s of silence before it calls the connection lost.
    ::kill(j->pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(12));
    ::kill(j->pid(), SIGCONT);
    EXPECT_EQ(j->wait(150), 0) << output("join.txt");
    EXPECT_EQ(h->wait(30), 0) << output("host.txt");
    const std::string hostOut = output("host.txt"), joinOut = output("join.txt");
    EXPECT_NE(hostOut.find("connection to Jo lost"), std::string::npos) << hostOut;
    EXPECT_NE(hostOut.find("Jo is back"), std::string::npos) << hostOut;
    EXPECT_NE(joinOut.find("Hana is back"), std::string::npos) << joinOut;
    EXPECT_EQ(matchPart(closingLine(hostOut)), matchPart(closingLine(joinOut)));
    EXPECT_NE(closingLine(hostOut).find("ended=whistle"), std::string::npos) << closingLine(hostOut);
    expectSameHashes(hostOut, joinOut, 6);
    // The joiner's match scene started again from the host's table: its recording has that too.
    expectReplays("host.rec", closingLine(hostOut));
    expectReplays("join.rec", closingLine(joinOut));
}

TEST_F(OnlineProgram, AJoinerGoneForTheWholeGraceLosesByForfeit) {
    // A short grace for the test; the game's own is a minute.
    auto h = host({}, {"FLICKBALL_ONLINE_GRACE_SECONDS=3"});
    auto j = join("join.txt");
    std::this_thread::sleep_for(std::chrono::seconds(10));
    j->kill();
    EXPECT_EQ(h->wait(60), 0) << output("host.txt");
    const std::string out = output("host.txt");
    EXPECT_NE(out.find("Jo did not come back: won by forfeit"), std::string::npos) << out;
    const std::string line = closingLine(out);
    EXPECT_NE(line.find("winner=Player_1 finished=yes"), std::string::npos) << line;
    EXPECT_NE(line.find("online=host peer=Jo resyncs=0 ended=forfeit"), std::string::npos) << line;
}

TEST_F(OnlineProgram, AKilledJoinerStartedAgainWithItsDataFolderRejoinsTheMatch) {
    auto h = host();
    auto first = join("first.txt");
    std::this_thread::sleep_for(std::chrono::seconds(18));
    first->kill();
    auto again = join("join.txt", {"--record", path("rejoin.rec")});
    EXPECT_EQ(again->wait(150), 0) << output("join.txt");
    EXPECT_EQ(h->wait(30), 0) << output("host.txt");
    const std::string hostOut = output("host.txt"), joinOut = output("join.txt");
    EXPECT_NE(hostOut.find("Jo connected again"), std::string::npos) << hostOut;
    EXPECT_EQ(matchPart(closingLine(hostOut)), matchPart(closingLine(joinOut)));
    EXPECT_NE(closingLine(joinOut).find("online=join peer=Hana resyncs=0 ended=whistle"), std::string::npos);
    // It went on from the host's table: only the turns after the rejoin are in its log.
    const auto rejoined = hashes(joinOut);
    ASSERT_FALSE(rejoined.empty());
    EXPECT_GT(rejoined.begin()->first, 2);
    expectSameHashes(hostOut, joinOut, 4);
    expectReplays("rejoin.rec", closingLine(joinOut));
}

TEST_F(OnlineProgram, TablesThatDisagreeAreMendedFromTheHostsAndAThirdTimeMakesTheMatchVoid) {
    auto h = host();
    // The joiner's table is knocked off the host's at the start of turns 3, 5 and 7.
    auto j = join("join.txt", {}, {"FLICKBALL_ONLINE_TEST_NUDGE=3,5,7"});
    EXPECT_EQ(j->wait(150), 0) << output("join.txt");
    EXPECT_EQ(h->wait(30), 0) << output("host.txt");
    const std::string hostOut = output("host.txt"), joinOut = output("join.txt");
    for (const std::string* out : {&hostOut, &joinOut}) {
        EXPECT_NE(out->find("resync 1 of 3, from the host's table at turn 3"), std::string::npos) << *out;
        EXPECT_NE(out->find("resync 2 of 3, from the host's table at turn 5"), std::string::npos) << *out;
        EXPECT_NE(out->find("the match is void"), std::string::npos) << *out;
        EXPECT_NE(closingLine(*out).find("resyncs=3 ended=void"), std::string::npos) << closingLine(*out);
    }
    EXPECT_EQ(matchPart(closingLine(hostOut)), matchPart(closingLine(joinOut)));
    // Between the resyncs both played on from the host's table alike.
    EXPECT_EQ(hashes(hostOut).at(3), hashes(joinOut).at(3));
}

}  // namespace
}  // namespace fb::test
