// Internet play end to end: the real game, started twice as two players on the internet would
// (headless, the bot playing), meets through the lobby server on loopback: two lobby processes
// sharing one Redis, each player's game sent to another one, and the referee replaying with this
// very binary. Through a quick match and through an invite code both games end on the same closing
// line, the referee agrees with it, and the quick match (only it) changes each rating once.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "names/SettingsKeys.h"
#include "online/Json.h"
#include "online/Lobby.h"
#include "platform/net/HttpClient.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/LobbyCluster.h"
#include "tests/support/Program.h"

namespace fb::test {
namespace {

class LobbyProgram : public ProgramFixture {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A configuration naming lobby process `i`.
    std::string config(size_t i) {
        const std::string file = path("lobby" + std::to_string(i) + ".toml");
        std::ofstream(file) << "online.server_url = \"" << cluster_.ws(i) << "\"\n";
        return file;
    }

    // A configuration naming all the lobby's processes behind one address.
    std::string balancedConfig() {
        const std::string file = path("balanced.toml");
        std::ofstream(file) << "online.server_url = \"" << cluster_.balancedWs() << "\"\n";
        return file;
    }

    // A headless game with the bot playing a 60-second match through lobby `i` (the balancer's
    // address for kBalanced).
    static constexpr size_t kBalanced = ~size_t{0};
    std::unique_ptr<BackgroundProgram> game(const std::string& name, size_t i, std::vector<std::string> extra,
                                            uint32_t seed) {
        const std::string conf = i == kBalanced ? balancedConfig() : config(i);
        std::vector<std::string> args = {"--data-dir", path(name), "--headless", "--config", conf, "--set",
                                         "GameTime=3", "--set", "PlayerName=" + name, "--seed", std::to_string(seed),
                                         "--autoplay", "--log"};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<BackgroundProgram>(args, std::vector<std::string>{}, dir_ / (name + ".txt"));
    }
    std::string output(const std::string& name) const { return slurp(dir_ / (name + ".txt")); }

    static std::string find(const std::string& out, const std::string& pattern) {
        std::smatch m;
        return std::regex_search(out, m, std::regex(pattern)) ? m[1].str() : std::string();
    }

    // The lobby's JSON answer to a GET, with the stored identity of `player` when given.
    std::optional<online::Json> get(const std::string& url, const std::string& player = {}) {
        net::HttpRequest req;
        req.url = url;
        if (!player.empty()) {
            SettingsStore store(path(player) + "/settings.db");
            req.headers = {"Authorization: Bearer " + store.getString(key::LobbyToken),
                           "X-Player-Id: " + store.getString(key::LobbyPlayerId)};
        }
        const net::HttpResponse r = net::httpRequest(req);
        if (r.status != 200) return std::nullopt;
        return online::parseJson(r.body);
    }

    LobbyCluster cluster_;
};

TEST_F(LobbyProgram, TwoGamesOnTwoLobbyProcessesMeetThroughQuickMatchAndThroughAnInviteAndTheRefereeAgrees) {
    ASSERT_TRUE(cluster_.start(dir_));
    // The quick match's players and the inviting one start together; the friend once the code shows.
    auto quickA = game("Ann", 0, {"--quick-match"}, 5);
    auto quickB = game("Bob", 1, {"--quick-match"}, 7);
    auto host = game("Cid", 0, {"--create-invite"}, 11);
    auto wrong = game("Eve", 1, {"--invite", "ZZZZZZ"}, 13);
    std::string code;
    for (int i = 0; i < 1500 && code.empty(); ++i) {
        code = find(output("Cid"), "the invite code is ([A-Z0-9]{6})");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(code.empty()) << output("Cid");
    auto friendGame = game("Dee", 1, {"--invite", code}, 17);

    // A code nobody made is refused with a line for the player, and nothing is played.
    EXPECT_EQ(wrong->wait(30), 4) << output("Eve");
    EXPECT_NE(output("Eve").find("No match has that code"), std::string::npos) << output("Eve");

    for (auto* p : {quickA.get(), quickB.get(), host.get(), friendGame.get()}) EXPECT_EQ(p->wait(240), 0);
    struct Pair {
        const char* kind;
        std::string a, b;
    };
    for (const Pair& pair : {Pair{"quick", "Ann", "Bob"}, Pair{"invite", "Cid", "Dee"}}) {
        SCOPED_TRACE(pair.kind);
        const std::string outA = output(pair.a), outB = output(pair.b);
        const std::string lineA = closingLine(outA), lineB = closingLine(outB);
        ASSERT_NE(lineA.find("finished=yes"), std::string::npos) << outA;
        EXPECT_EQ(matchPart(lineA), matchPart(lineB));
        // The lobby decides who is side 0 (the host): in an invite the inviting player.
        const bool aHosts = lineA.find(" online=host ") != std::string::npos;
        if (std::string(pair.kind) == "invite") EXPECT_TRUE(aHosts) << lineA;
        const std::string& hostLine = aHosts ? lineA : lineB;
        const std::string& joinLine = aHosts ? lineB : lineA;
        EXPECT_NE(hostLine.find(" online=host peer=" + (aHosts ? pair.b : pair.a) + " resyncs=0 ended=whistle lobby=" +
                                pair.kind + " rating="),
                  std::string::npos) << hostLine;
        EXPECT_NE(joinLine.find(" online=join peer=" + (aHosts ? pair.a : pair.b) + " resyncs=0 ended=whistle lobby=" +
                                pair.kind + " rating="),
                  std::string::npos) << joinLine;
        const std::string matchId = find(outA, "lobby: match (\\S+) starts");
        ASSERT_FALSE(matchId.empty()) << outA;
        EXPECT_EQ(find(outB, "lobby: match (\\S+) starts"), matchId);

        // The referee replayed the match to the line both reported.
        const auto result = get(cluster_.http(0) + "/lobby/matches/" + matchId);
        ASSERT_TRUE(result) << cluster_.refereeLog();
        EXPECT_EQ((*result)["verdict"].str(), "agreed") << cluster_.refereeLog();
        EXPECT_EQ((*result)["reports"].array.at(0).str(), matchPart(lineA));

        // The line's rating before and after is the player's as the lobby has it now, and only the
        // quick match counted.
        for (const std::string& who : {pair.a, pair.b}) {
            const std::string line = who == pair.a ? lineA : lineB;
            const std::string before = find(line, " rating=([0-9]+)->"), after = find(line, " rating=[0-9]+->([0-9]+)$");
            const auto me = get(cluster_.http(1) + "/lobby/players/me", who);
            ASSERT_TRUE(me) << who;
            EXPECT_EQ(before, "1500") << line;
            EXPECT_EQ(after, std::to_string(static_cast<int>(std::lround((*me)["rating"].number)))) << line;
            EXPECT_EQ((*me)["matches"].number, std::string(pair.kind) == "quick" ? 1 : 0) << who;
            // Rated once: a draw between equals keeps 1500, but the rating is surer than a newcomer's.
            if (std::string(pair.kind) == "quick") EXPECT_LT((*me)["rd"].number, 350) << who;
            else EXPECT_EQ((*me)["rd"].number, 350) << who;
            // The token is the player's secret: in the settings store, never in what the game printed.
            SettingsStore store(path(who) + "/settings.db");
            const std::string token = store.getString(key::LobbyToken);
            EXPECT_FALSE(token.empty());
            EXPECT_EQ(output(who).find(token), std::string::npos);
        }
    }
}

// How often `text` is in `out`.
size_t count(const std::string& out, const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

TEST_F(LobbyProgram, AMatchWhoseLobbyProcessDiesOrStopsGoesOnInAnotherRoomAndEndsAsAnyOther) {
    // Three processes behind one address: the match room's is killed in the middle of the match,
    // then the one that took the match over is stopped on purpose; the games go on each time.
    ASSERT_TRUE(cluster_.start(dir_, 3));
    // Both players' games on one seed, whichever side the lobby gives each; beside them the same
    // match played directly, where no process dies, says how it would have ended.
    auto ann = game("Ann", kBalanced, {"--quick-match"}, 5);
    auto bob = game("Bob", kBalanced, {"--quick-match"}, 5);
    auto direct = [&](const std::string& name, std::vector<std::string> role) {
        std::vector<std::string> args = {"--data-dir", path(name), "--headless", "--code", "CVYMG2", "--set", "GameTime=3",
                                         "--set", "PlayerName=" + name, "--seed", "5", "--autoplay", "--log"};
        args.insert(args.end(), role.begin(), role.end());
        return std::make_unique<BackgroundProgram>(args, std::vector<std::string>{}, dir_ / (name + ".txt"));
    };
    auto hana = direct("Hana", {"--host", "127.0.0.1:0"});
    std::string hanaPort;
    for (int i = 0; i < 1000 && hanaPort.empty(); ++i) {
        hanaPort = find(output("Hana"), "hosting a match at 127\\.0\\.0\\.1:([0-9]+)");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(hanaPort.empty()) << output("Hana");
    auto jo = direct("Jo", {"--join", "127.0.0.1:" + hanaPort});
    std::string matchId;
    for (int i = 0; i < 1500 && matchId.empty(); ++i) {
        matchId = find(output("Ann"), "lobby: match (\\S+) starts");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(matchId.empty()) << output("Ann");
    const std::string starts = "match " + matchId + " (quick) starts";
    // The process that started the match's room (of those still running, other than `not`).
    auto roomProcess = [&](size_t other) {
        for (int i = 0; i < 500; ++i) {
            for (size_t p = 0; p < cluster_.processes(); ++p)
                if (p != other && cluster_.process(p).running() && count(cluster_.lobbyLog(p), starts) >= 1) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return cluster_.processes();
    };
    // Until both games have had `shots` shots of the other; until both said the match went on
    // after a drop for the `nth` time.
    auto waitShots = [&](size_t shots) {
        for (int i = 0; i < 3000; ++i) {
            if (count(output("Ann"), "online: shot turn") >= shots && count(output("Bob"), "online: shot turn") >= shots) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    auto waitResumed = [&](size_t nth) {
        for (int i = 0; i < 1500; ++i) {
            if (count(output("Ann"), " goes on in room ") >= nth && count(output("Bob"), " goes on in room ") >= nth) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    const size_t first = roomProcess(cluster_.processes());
    ASSERT_LT(first, cluster_.processes());
    ASSERT_TRUE(waitShots(1)) << output("Ann") << output("Bob");
    ASSERT_TRUE(cluster_.process(first).signal(SIGKILL, 5));
    ASSERT_TRUE(waitResumed(1)) << output("Ann") << output("Bob");

    const size_t second = roomProcess(first);
    ASSERT_LT(second, cluster_.processes()) << "no process took the match over";
    ASSERT_TRUE(waitShots(count(output("Ann"), "online: shot turn") + 1)) << output("Ann") << output("Bob");
    ASSERT_TRUE(cluster_.process(second).signal(SIGTERM, 10));
    ASSERT_TRUE(waitResumed(2)) << output("Ann") << output("Bob");

    EXPECT_EQ(ann->wait(240), 0) << output("Ann");
    EXPECT_EQ(bob->wait(240), 0) << output("Bob");
    const std::string outA = output("Ann"), outB = output("Bob");
    std::string waited;
    for (const std::string& out : {outA, outB}) {
        // The time each drop took to mend, for the record (what bounds it is the lobby's liveness
        // setting, not the game).
        const std::regex after("goes on in room \\S+, ([0-9.]+) s after the drop");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), after); it != std::sregex_iterator(); ++it)
            waited += (*it)[1].str() + " s ";
        EXPECT_NE(out.find("dropped (1006)"), std::string::npos) << out;
        EXPECT_NE(out.find("dropped (4100)"), std::string::npos) << out;
    }
    RecordProperty("resumed_after", waited);
    const std::string lineA = closingLine(outA), lineB = closingLine(outB);
    ASSERT_NE(lineA.find("finished=yes"), std::string::npos) << outA;
    EXPECT_EQ(matchPart(lineA), matchPart(lineB));
    EXPECT_EQ(hana->wait(60), 0) << output("Hana");
    EXPECT_EQ(jo->wait(60), 0) << output("Jo");
    EXPECT_EQ(matchPart(lineA), matchPart(closingLine(output("Hana")))) << "the match ended otherwise than it would have";
    // Nothing rebuilt and nobody forfeited: the whole match played out to the whistle.
    for (const std::string& line : {lineA, lineB}) {
        EXPECT_NE(line.find(" resyncs=0 ended=whistle lobby=quick rating="), std::string::npos) << line;
        EXPECT_EQ(line.find("->?"), std::string::npos) << line;
    }
    size_t alive = 0;
    for (size_t p = 0; p < cluster_.processes(); ++p)
        if (cluster_.process(p).running()) alive = p;
    const auto result = get(cluster_.http(alive) + "/lobby/matches/" + matchId);
    ASSERT_TRUE(result) << cluster_.refereeLog();
    EXPECT_EQ((*result)["verdict"].str(), "agreed") << cluster_.refereeLog();
    EXPECT_EQ((*result)["reports"].array.at(0).str(), matchPart(lineA));
    for (const std::string& who : {"Ann", "Bob"}) {
        const auto me = get(cluster_.http(alive) + "/lobby/players/me", who);
        ASSERT_TRUE(me) << who;
        EXPECT_EQ((*me)["matches"].number, 1) << who;
    }
}

TEST_F(LobbyProgram, ABuildWithoutALobbySaysSoAndAPlainAddressMustBeThisMachine) {
    struct Case {
        const char* what;
        std::string config;  // the configuration's text; empty: none given
        int code;
        std::string says;
    } const cases[] = {
        {"no lobby", "", 4, online::kLobbyNotSetUp},
        {"ws:// to another machine", "online.server_url = \"ws://192.0.2.7:2567\"\n", 2,
         "ws:// is only for a server on this machine; use wss://"},
        {"not a WebSocket address", "online.server_url = \"http://127.0.0.1:2567\"\n", 2, "must start with wss://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = "--data-dir " + path("data") + " --headless --quick-match --autoplay";
        if (!c.config.empty()) {
            std::ofstream(path("c.toml")) << c.config;
            args += " --config " + path("c.toml");
        }
        const ProgramRun r = runProgram(args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace fb::test
