// "Online-c#": the ONLINE screen, in the look of the shop screens. Three pages: HOST and JOIN
// (with the player's name, and REJOIN when a match was left unfinished), the join page (the
// hosts found on the network, or an address and a code), and the session page (what the session
// is doing; a host's address and code).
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

    // HOST or JOIN.
    auto& home = node("OnlineHome", {0, 0}, nullptr);
    image("OnlineHome plate", {0, 10}, {900, 420}, plate({900, 420}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &home);
    label("OnlineNameLabel", {-250, 160}, {300, 40}, "Your name", 28, kDim, &home);
    screen.nameField = inputField("OnlineNameField", {120, 160}, {420, 52}, "your name", 32, &home).gameObject();
    greenButton("BtnHost", {-190, 40}, {320, 110}, "HOST", 44, [s] { if (s) s->hostPressed(); }, &home);
    greenButton("BtnJoin", {190, 40}, {320, 110}, "JOIN", 44, [s] { if (s) s->joinPressed(); }, &home);
    label("OnlineHomeHint", {0, -62}, {860, 34}, "HOST waits for a player to join; JOIN finds a host or takes its address",
          21, kDim, &home).shadowColor.reset();
    screen.rejoinButton = textButton("BtnRejoin", {0, -140}, {640, 70}, "REJOIN THE MATCH", 26, kGold, kGoldDark,
                                     [s] { if (s) s->rejoinPressed(); }, &home)
                              .gameObject();
    screen.homePage = home;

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
