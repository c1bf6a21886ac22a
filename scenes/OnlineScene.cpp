// "Online-c#": the ONLINE screen, in the look of the shop screens: what the session is doing,
// and (for a host) the address and code the other player types.
#include <string>

#include "names/SceneNames.h"
#include "online/Online.h"
#include "online/OnlineScreen.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "scenes/OnlineScene.h"
#include "scenes/ShopKit.h"

namespace fb {
namespace {
using namespace shopkit;
}  // namespace

void buildOnlineScene() {
    frame("ONLINE", "a match against a player on another machine");
    auto& screenObj = GameObject::create("OnlineScreen");
    auto& screen = screenObj.addComponent<online::OnlineScreen>();
    auto& panel = node("OnlinePanel", {0, 10}, nullptr);
    image("OnlinePanel plate", {0, 0}, {900, 360}, plate({900, 360}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &panel);
    screen.statusText = label("OnlineStatus", {0, 110}, {860, 60}, "", 36, kGold, &panel).gameObject();
    screen.addressText = label("OnlineAddress", {0, 10}, {860, 50}, "", 30, kText, &panel).gameObject();
    screen.codeText = label("OnlineCode", {0, -70}, {860, 60}, "", 40, kText, &panel).gameObject();
    textButton("BtnBack", {0, -292}, {200, 62}, "BACK", 28, Color::rgb8(90, 102, 124), Color::rgb8(52, 60, 78), [] {
        online::Online::stop();
        Engine::current().settings().clearRunValues();
        Engine::current().loadScene(scene::Menu);
    });
}

}  // namespace fb
