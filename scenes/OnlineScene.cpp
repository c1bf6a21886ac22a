// "Online-c#": the ONLINE screen, in the look of the shop screens. Its pages: the first (the
// player's name; HOST and JOIN on this network; QUICK MATCH, INVITE A FRIEND and ENTER CODE over
// the internet with the player's rating; REJOIN when a match was left unfinished), the join page
// (the hosts found on the network, or an address and a code), the lobby's wait (with CANCEL), the
// friend's code, and the session page (what the session is doing; a host's address and code).
#include <string>

#include "online/Online.h"
#include "online/OnlineScreen.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "scenes/OnlineScene.h"
#include "scenes/ShopKit.h"

namespace fb {
namespace {
using namespace shopkit;

constexpr int kHostRows = 4;

TextInputField& inputField(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& placeholder,
                           int maxLength, GameObject* parent) {
    auto& f = node(name, at, parent).addComponent<TextInputField>();
    f.size = size;
    f.placeholder = placeholder;
    f.maxLength = maxLength;
    f.fontSize = 26;
    f.backgroundColor = Color::rgb8(236, 240, 246);
    return f;
}

Button& greenButton(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
                    std::function<void()> onClick, GameObject* parent) {
    return textButton(name, at, size, text, fontSize, Color::rgb8(84, 186, 88), Color::rgb8(30, 122, 52),
                      std::move(onClick), parent);
}

}  // namespace

void buildOnlineScene() {
    frame("ONLINE", "a match against a player on another machine", "a match against a player\non another machine");
    auto& screenObj = GameObject::create("OnlineScreen");
    auto& screen = screenObj.addComponent<online::OnlineScreen>();
    Ref<online::OnlineScreen> s = &screen;

    // HOST or JOIN on this network; QUICK MATCH, INVITE A FRIEND or ENTER CODE over the internet.
    auto& home = node("OnlineHome", {0, 0}, nullptr);
    image("OnlineHome plate", {0, 10}, {1040, 480}, plate({1040, 480}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &home);
    label("OnlineNameLabel", {-250, 196}, {300, 40}, "Your name", 28, kDim, &home);
    screen.nameField = inputField("OnlineNameField", {120, 196}, {420, 52}, "your name", 32, &home).gameObject();
    label("OnlineHomeHint", {0, 138}, {980, 30},
          "On this network: HOST waits for a player to join; JOIN finds a host or takes its address", 21, kDim, &home)
        .shadowColor.reset();
    greenButton("BtnHost", {-170, 80}, {300, 80}, "HOST", 38, [s] { if (s) s->hostPressed(); }, &home);
    greenButton("BtnJoin", {170, 80}, {300, 80}, "JOIN", 38, [s] { if (s) s->joinPressed(); }, &home);
    label("OnlineLobbyHint", {0, 10}, {980, 30}, "Over the internet: a player of your strength, or a friend with a code",
          21, kDim, &home).shadowColor.reset();
    greenButton("BtnQuickMatch", {-330, -48}, {300, 80}, "QUICK MATCH", 28, [s] { if (s) s->quickMatchPressed(); }, &home);
    greenButton("BtnInviteFriend", {0, -48}, {300, 80}, "INVITE A FRIEND", 28, [s] { if (s) s->inviteFriendPressed(); },
                &home);
    greenButton("BtnEnterCode", {330, -48}, {300, 80}, "ENTER CODE", 28, [s] { if (s) s->enterCodePressed(); }, &home);
    screen.ratingText = label("OnlineRating", {0, -112}, {900, 34}, "", 26, kGold, &home).gameObject();
    screen.lobbyNote = label("OnlineLobbyNote", {0, -112}, {980, 34}, "", 24, kShort, &home).gameObject();
    screen.rejoinButton = textButton("BtnRejoin", {0, -180}, {640, 64}, "REJOIN THE MATCH", 26, kGold, kGoldDark,
                                     [s] { if (s) s->rejoinPressed(); }, &home)
                              .gameObject();
    screen.homePage = home;

    // The lobby's wait: for an opponent of about the player's rating, or for the invited friend.
    auto& lobby = node("OnlineLobby", {0, 10}, nullptr);
    image("OnlineLobby plate", {0, 0}, {960, 380}, plate({960, 380}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &lobby);
    screen.lobbyStatus = label("OnlineLobbyStatus", {0, 120}, {920, 60}, "", 34, kGold, &lobby).gameObject();
    screen.lobbyDetail = label("OnlineLobbyDetail", {0, 50}, {920, 44}, "", 26, kText, &lobby).gameObject();
    screen.lobbyCode = label("OnlineLobbyCode", {0, -30}, {920, 70}, "", 52, kText, &lobby).gameObject();
    screen.cancelButton = textButton("BtnCancelLobby", {0, -120}, {260, 66}, "CANCEL", 30, Color::rgb8(200, 84, 70),
                                     Color::rgb8(130, 44, 36), [s] { if (s) s->cancelLobbyPressed(); }, &lobby)
                              .gameObject();
    lobby.setActive(false);
    screen.lobbyPage = lobby;

    // ENTER CODE: the friend's invite code.
    auto& code = node("OnlineCodeEntry", {0, 10}, nullptr);
    image("OnlineCodeEntry plate", {0, 0}, {960, 340}, plate({960, 340}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &code);
    label("OnlineInviteLabel", {0, 110}, {700, 40}, "Your friend's invite code", 30, kGold, &code);
    screen.inviteField = inputField("OnlineInviteField", {0, 30}, {280, 64}, "K7M2PQ", 8, &code).gameObject();
    greenButton("BtnPlayCode", {0, -60}, {240, 66}, "PLAY", 32, [s] { if (s) s->playCodePressed(); }, &code);
    screen.inviteError = label("OnlineInviteError", {0, -125}, {920, 30}, "", 22, kShort, &code).gameObject();
    code.setActive(false);
    screen.codePage = code;

    // JOIN: the hosts that answered, or an address and a code.
    auto& join = node("OnlineJoin", {0, 0}, nullptr);
    image("OnlineJoin plate", {0, 10}, {980, 470}, plate({980, 470}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &join);
    screen.hostsText = label("OnlineHostsText", {0, 200}, {900, 40}, "Looking for hosts on this network...", 28, kGold,
                             &join).gameObject();
    for (int i = 0; i < kHostRows; ++i) {
        const size_t index = static_cast<size_t>(i);
        Button& row = textButton("BtnFoundHost" + std::to_string(i), {0, 140 - 62.0f * i}, {820, 54}, "", 24,
                                 Color::rgb8(60, 76, 104), Color::rgb8(40, 50, 70),
                                 [s, index] { if (s) s->hostPicked(index); }, &join);
        row.gameObject().setActive(false);
        screen.hostButtons.emplace_back(row.gameObject());
    }
    label("OnlineAddressLabel", {-330, -120}, {220, 40}, "Address", 26, kDim, &join);
    screen.addressField = inputField("OnlineAddressField", {-60, -120}, {320, 52}, "192.168.1.20", 21, &join).gameObject();
    label("OnlineCodeLabel", {170, -120}, {120, 40}, "Code", 26, kDim, &join);
    screen.codeField = inputField("OnlineCodeField", {320, -120}, {170, 52}, "K7M2PQ", 8, &join).gameObject();
    greenButton("BtnConnect", {0, -190}, {240, 62}, "JOIN", 30, [s] { if (s) s->connectPressed(); }, &join);
    screen.joinError = label("OnlineJoinError", {0, -240}, {900, 30}, "", 22, kShort, &join).gameObject();
    join.setActive(false);
    screen.joinPage = join;

    // A session under way.
    auto& session = node("OnlineSession", {0, 10}, nullptr);
    image("OnlineSession plate", {0, 0}, {960, 360}, plate({960, 360}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &session);
    screen.statusText = label("OnlineStatus", {0, 110}, {920, 60}, "", 34, kGold, &session).gameObject();
    screen.addressText = label("OnlineAddress", {0, 10}, {920, 50}, "", 30, kText, &session).gameObject();
    screen.codeText = label("OnlineCode", {0, -70}, {920, 60}, "", 40, kText, &session).gameObject();
    session.setActive(false);
    screen.sessionPage = session;

    textButton("BtnBack", {0, -292}, {200, 62}, "BACK", 28, Color::rgb8(90, 102, 124), Color::rgb8(52, 60, 78),
               [s] { if (s) s->backPressed(); });
}

}  // namespace fb
