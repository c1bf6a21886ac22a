// The ONLINE screen's internet play as a player meets it, on the headless harness with a real
// lobby on loopback (two processes sharing one Redis): QUICK MATCH shows the wait and the rating
// distance and CANCEL takes the player back; INVITE A FRIEND shows a code, a friend's game (the real
// program, through the other lobby process) types it, and the match scene opens with that friend;
// ENTER CODE says what is wrong with a typed code; and a build without a lobby says so. A quick
// match from the screen is recorded from its session's start, reported at its end and rated once
// the referee has replayed that recording to the line both games reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <fstream>
#include <thread>

#include "app/LobbyMatchFollower.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "online/Lobby.h"
#include "online/Online.h"
#include "platform/harness/Harness.h"
#include "platform/net/HttpClient.h"
#include "platform/services/RunReport.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "platform/ui/Widget.h"
#include "scenes/SceneList.h"
#include "tests/support/LobbyCluster.h"

namespace fb::test {
namespace {

class LobbyScreens : public ProgramFixture {
protected:
    LobbyScreens() { registerGameScenes(); }
    ~LobbyScreens() override {
        online::Online::stop();
        online::Online::lobbyRoom.reset();
    }

    void open(const std::string& url, HarnessOptions options = {}) {
        if (!url.empty()) options.buildConfig.set("online.server_url", url);
        h = std::make_unique<Harness>(std::move(options));
        h->loadScene(scene::Menu);
        h->step();
        tap(object::OnlineButton);
        h->step(2);
        ASSERT_EQ(h->engine().activeSceneName(), scene::Online);
    }
    static GameObject* named(const std::string& name) { return GameObject::findIncludingInactive(name); }
    static bool shown(const std::string& name) {
        GameObject* o = named(name);
        return o && o->activeInHierarchy();
    }
    void tap(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        h->tap(h->screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
        h->step();
    }
    static std::string text(const std::string& name) {
        GameObject* o = named(name);
        if (!o) return "<missing>";
        Label* l = o->getComponent<Label>();
        if (!l) l = o->getComponentInChildren<Label>(true);
        return l ? l->text : "<no text>";
    }
    // Frames at about the real pace (the lobby answers in real time), until `done` or `seconds`.
    bool stepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            h->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        return false;
    }

    std::unique_ptr<Harness> h;
    LobbyCluster cluster_;
};

TEST_F(LobbyScreens, QuickMatchWaitsWithCancelAndAnInvitedFriendMeetsThePlayerInAMatch) {
    ASSERT_TRUE(cluster_.start(dir_));
    open(cluster_.ws(0));
    h->settings().setString(key::PlayerName, "Hana");
    EXPECT_EQ(text("OnlineRating"), "Your rating: not rated yet");

    // QUICK MATCH: the wait, with the rating distance accepted, until CANCEL.
    tap("BtnQuickMatch");
    EXPECT_TRUE(shown("OnlineLobby"));
    EXPECT_FALSE(shown("OnlineHome"));
    ASSERT_TRUE(stepUntil([&] { return text("OnlineLobbyStatus").rfind("Looking for an opponent... 0:0", 0) == 0; }))
        << text("OnlineLobbyStatus");
    EXPECT_EQ(text("OnlineLobbyDetail"), "Players within 100 rating points of your 1500");
    EXPECT_EQ(text("BtnCancelLobby"), "CANCEL");
    // The identity the lobby gave is kept; the token is not on the screen.
    const std::string token = h->settings().getString(key::LobbyToken);
    EXPECT_FALSE(token.empty());
    EXPECT_FALSE(h->settings().getString(key::LobbyPlayerId).empty());
    for (const char* label : {"OnlineLobbyStatus", "OnlineLobbyDetail", "OnlineLobbyCode"})
        EXPECT_EQ(text(label).find(token), std::string::npos);
    tap("BtnCancelLobby");
    EXPECT_TRUE(shown("OnlineHome"));
    EXPECT_EQ(text("OnlineRating"), "Your rating: 1500");

    // ENTER CODE: a code that cannot be one is refused here; one nobody made, by the lobby.
    tap("BtnEnterCode");
    ASSERT_TRUE(shown("OnlineCodeEntry"));
    named("OnlineInviteField")->getComponent<TextInputField>()->text = "K7M-2P";
    tap("BtnPlayCode");
    EXPECT_EQ(text("OnlineInviteError").rfind("Code: ", 0), 0u) << text("OnlineInviteError");
    EXPECT_TRUE(shown("OnlineCodeEntry"));
    named("OnlineInviteField")->getComponent<TextInputField>()->text = "zz zz zz";
    tap("BtnPlayCode");
    EXPECT_TRUE(stepUntil([&] { return text("OnlineLobbyStatus") == "No match has that code. Check it with your friend."; }))
        << text("OnlineLobbyStatus");
    EXPECT_EQ(text("BtnCancelLobby"), "BACK");
    tap("BtnCancelLobby");
    EXPECT_TRUE(shown("OnlineHome"));

    // INVITE A FRIEND: the code to give; the friend's game takes it through the other lobby process.
    tap("BtnInviteFriend");
    std::string code;
    ASSERT_TRUE(stepUntil([&] {
        code = text("OnlineLobbyCode");
        return code.rfind("Code: ", 0) == 0 && code.size() == 12;
    })) << text("OnlineLobbyStatus");
    code = code.substr(6);
    EXPECT_EQ(text("OnlineLobbyStatus"), "Waiting for your friend...");
    EXPECT_EQ(text("OnlineLobbyDetail"), "Give your friend this code. It works for 10 minutes.");
    const std::string config = (dir_ / "friend.toml").string();
    std::ofstream(config) << "online.server_url = \"" << cluster_.ws(1) << "\"\n";
    BackgroundProgram friendGame({"--data-dir", (dir_ / "friend").string(), "--headless", "--config", config, "--invite",
                                  code, "--set", "PlayerName=Jo", "--autoplay", "--log"},
                                 {}, dir_ / "friend.txt");
    ASSERT_TRUE(stepUntil([&] { return h->engine().activeSceneName() == scene::Game; }, 40)) << slurp(dir_ / "friend.txt");
    ASSERT_NE(online::Online::session(), nullptr);
    EXPECT_EQ(online::Online::session()->options().address, online::Online::kLobbyAddress);
    EXPECT_EQ(online::Online::session()->peerName(), "Jo");
    EXPECT_EQ(online::Online::session()->localSide(), 0);  // the inviting player's room: side 0, the host
}

TEST_F(LobbyScreens, AQuickMatchFromTheScreenIsRecordedReportedAndRatedOnceTheRefereeAgrees) {
    ASSERT_TRUE(cluster_.start(dir_));
    // The run's input as the program wires it for a build with a lobby.
    StretchRecorder* stretch = nullptr;
    HarnessOptions options;
    options.wrapInput = [&](std::unique_ptr<InputSource> scripted) {
        auto s = std::make_unique<StretchRecorder>(std::move(scripted));
        stretch = s.get();
        return s;
    };
    open(cluster_.ws(0), std::move(options));
    ASSERT_NE(stretch, nullptr);
    const std::string file = (dir_ / "screen-match.recording").string();
    LobbyMatchFollower follower(*stretch, file, nullptr, {1280, 720}, [] { return 7u; });
    h->settings().setInt(key::GameTime, 3);

    // The opponent: the program, its bot playing, through the other lobby process. This player
    // lets every turn run out.
    const std::string config = (dir_ / "bot.toml").string();
    std::ofstream(config) << "online.server_url = \"" << cluster_.ws(1) << "\"\n";
    BackgroundProgram bot({"--data-dir", (dir_ / "bot").string(), "--headless", "--config", config, "--quick-match",
                           "--set", "PlayerName=Jo", "--set", "GameTime=3", "--seed", "3", "--autoplay", "--log"},
                          {}, dir_ / "bot.txt");
    tap("BtnQuickMatch");
    // Frames at the real pace, as the program runs an online match; the follower after each.
    const auto t0 = std::chrono::steady_clock::now();
    long frames = 0;
    auto until = [&](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            h->step();
            ++frames;
            follower.afterFrame(h->engine(), [&] {
                return "scene=" + h->engine().activeSceneName() + " " + RunReport::get();
            });
            if (done()) return true;
            std::this_thread::sleep_until(t0 + std::chrono::duration<double>(frames / 60.0));
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return h->engine().activeSceneName() == scene::Game; }, 40)) << slurp(dir_ / "bot.txt");
    EXPECT_TRUE(stretch->recording());
    const std::string matchId = [&] {
        std::smatch m;
        const std::string out = slurp(dir_ / "bot.txt");
        return std::regex_search(out, m, std::regex("lobby: match (\\S+) starts")) ? m[1].str() : std::string();
    }();
    ASSERT_FALSE(matchId.empty());
    // The bot's run ends once the referee rated the match; this one's follower then has the rating.
    EXPECT_TRUE(until([&] { return slurp(dir_ / "bot.txt").find(" lobby=quick rating=") != std::string::npos; }, 200))
        << slurp(dir_ / "bot.txt");
    EXPECT_EQ(bot.wait(20), 0) << slurp(dir_ / "bot.txt");
    EXPECT_FALSE(stretch->recording());
    const std::string botLine = lastLine(slurp(dir_ / "bot.txt"));
    ASSERT_NE(botLine.find(" lobby=quick rating=1500->"), std::string::npos) << botLine;
    const std::string botAfter = botLine.substr(botLine.rfind("->") + 2);
    EXPECT_NE(botAfter, "?") << botLine;

    net::HttpRequest req;
    req.url = cluster_.http(0) + "/lobby/matches/" + matchId;
    const auto result = online::parseJson(net::httpRequest(req).body);
    ASSERT_TRUE(result) << cluster_.refereeLog();
    EXPECT_EQ((*result)["verdict"].str(), "agreed") << cluster_.refereeLog();
    // Both recordings were replayed to the reported line: the bot's, and the one this screen's match made.
    const int botSide = botLine.find(" online=host ") != std::string::npos ? 0 : 1;
    const std::string reported = online::lobbyResultLine(botLine);
    bool mineReplayed = false;
    for (const online::Json& r : (*result)["replays"].array) {
        EXPECT_EQ(r["line"].str(), reported);
        mineReplayed |= r["side"].num(-1) == 1 - botSide;
    }
    EXPECT_TRUE(mineReplayed) << cluster_.refereeLog();
    const int after = static_cast<int>(std::lround((*result)["ratings"]["after"].array.at(1 - botSide)["rating"].number));
    EXPECT_TRUE(until([&] { return h->settings().getInt(key::LobbyRating, 0) == after; }, 20));
    // The rating shows on the first page once the match is left (as the end panel's MENU leaves it).
    online::Online::stop();
    h->loadScene(scene::Online);
    h->step(2);
    EXPECT_EQ(text("OnlineRating"), "Your rating: " + std::to_string(after));
}

TEST_F(LobbyScreens, ABuildWithoutALobbySaysSoAndStaysOnTheFirstPage) {
    open("");
    EXPECT_EQ(text("OnlineRating"), "");
    for (const char* button : {"BtnQuickMatch", "BtnInviteFriend", "BtnEnterCode"}) {
        SCOPED_TRACE(button);
        tap(button);
        EXPECT_EQ(text("OnlineLobbyNote"), online::kLobbyNotSetUp);
        EXPECT_TRUE(shown("OnlineHome"));
        EXPECT_FALSE(shown("OnlineLobby"));
        EXPECT_FALSE(shown("OnlineCodeEntry"));
    }
}

}  // namespace
}  // namespace fb::test
