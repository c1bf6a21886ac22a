// The ONLINE screen's internet play as a player meets it, on the headless harness with a real
// lobby on loopback (two processes sharing one Redis): QUICK MATCH shows the wait and the rating
// distance and CANCEL takes the player back; INVITE A FRIEND shows a code, a friend's game (the real
// program, through the other lobby process) types it, and the match scene opens with that friend;
// ENTER CODE says what is wrong with a typed code; and a build without a lobby says so.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "online/Lobby.h"
#include "online/Online.h"
#include "platform/harness/Harness.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "platform/ui/Widget.h"
#include "scenes/SceneList.h"
#include "tests/support/LobbyCluster.h"

namespace fb::test {
namespace {

HarnessOptions withLobby(const std::string& url) {
    HarnessOptions o;
    if (!url.empty()) o.buildConfig.set("online.server_url", url);
    return o;
}

class LobbyScreens : public ProgramFixture {
protected:
    LobbyScreens() { registerGameScenes(); }
    ~LobbyScreens() override {
        online::Online::stop();
        online::Online::lobbyRoom.reset();
    }

    void open(const std::string& url) {
        h = std::make_unique<Harness>(withLobby(url));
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
    h->settings().setString("PlayerName", "Hana");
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
    const std::string token = h->settings().getString(online::lobbykeys::kToken);
    EXPECT_FALSE(token.empty());
    EXPECT_FALSE(h->settings().getString(online::lobbykeys::kPlayerId).empty());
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
