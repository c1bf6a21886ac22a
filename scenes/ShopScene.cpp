// "Shop-c#": the balance, two large cards leading to the team and formation shops, and BACK.
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/SceneKit.h"
#include "scenes/ShopKit.h"
#include "scenes/ShopScenes.h"
#include "scenes/art/Flags.h"
#include "scenes/art/FormationDiagram.h"
#include "scenes/sound/GameSounds.h"
#include "shop/ShopManager.h"

namespace fb {
namespace {
using namespace shopkit;

// A large card: its picture in the upper part, a heading and a line under it.
Button& card(const std::string& name, float x, const std::string& heading, const std::string& line,
             std::function<void()> onClick) {
    // A widget button, not a collider object like the cards in the team and formation shops, so
    // its click arrives through onClick.
    auto& b = node(name, {x, 8}, nullptr).addComponent<Button>();
    b.size = {420, 400};
    b.texture = plate({420, 400}, 24, Color::rgb8(44, 56, 78), kPanelDeep, kGold, 3);
    b.highlightedColor = Color(1.0f, 0.97f, 0.9f, 1.0f);
    b.pressedColor = Color(0.78f, 0.76f, 0.72f, 1.0f);
    b.addOnClick(std::move(onClick));
    GameObject* o = &b.gameObject();
    // The green panel is centred at y = 58. The flags and diagrams added by buildShopScene use the
    // same height and have to be moved along with it.
    image(name + " well", {0, 58}, {360, 220}, plate({360, 220}, 16, Color::rgb8(24, 64, 40), Color::rgb8(18, 46, 30),
          Color(1, 1, 1, 0.12f), 2), o);
    Label& h = label(name + " heading", {0, -100}, {380, 50}, heading, 40, kGold, o);
    h.outlineColor = Color::rgb8(60, 40, 10);
    label(name + " line", {0, -146}, {380, 30}, line, 21, kDim, o).shadowColor.reset();
    return b;
}

}  // namespace

// Creates the manager before the cards, because their click handlers call into it.
void buildShopScene() {
    frame("SHOP", "new teams and formations for your coins", "new teams and formations\nfor your coins");

    auto& managerObj = GameObject::create("ShopManager");
    auto& manager = managerObj.addComponent<ShopManager>();
    managerObj.addComponent<AudioSource>();
    manager.tapSfx = GameSounds::click();
    manager.playerMoney = &balancePill();

    // The handlers copy this plain pointer, so the manager must stay alive for as long as the
    // three buttons can be clicked.
    ShopManager* m = &manager;
    // The cards are 420 wide and centred at -230 and 230, which leaves 40 units between them.
    auto& teams = card("BtnTeams", -230, "TEAMS", "stronger shots, longer turns", [m] { m->BuyTeams(); });
    // Three flags fanned out on the green.
    const int shown[3] = {0, 3, 14};
    for (int i = 0; i < 3; ++i) {
        // The middle flag is 130 across and stands at y = 68, the outer two are 108 across at y =
        // 52. Centres 96 apart make neighbours overlap by 23 units.
        auto& f = image("BtnTeams flag " + std::to_string(i), {-96.0f + 96.0f * i, 58 + (i == 1 ? 10.0f : -6.0f)},
                        {i == 1 ? 130.0f : 108.0f, i == 1 ? 130.0f : 108.0f}, teamFlag(shown[i]), &teams.gameObject());
        // Gives 8, 0 and -8 degrees, so the outer flags lean away from the upright middle one.
        f.transform().setLocalEulerAngles({0, 0, (1 - i) * 8.0f});
    }
    auto& formations = card("BtnFormations", 230, "FORMATIONS", "new ways to line up", [m] { m->BuyFormations(); });
    // Diagrams 150 wide at x = -80 and 80 leave a gap of 10 and fit inside the 360-wide panel.
    for (int i = 0; i < 2; ++i)
        image("BtnFormations diagram " + std::to_string(i), {-80.0f + 160.0f * i, 58}, {150, 172},
              formationDiagram(i == 0 ? 2 : 4), &formations.gameObject());

    // Uses a button of its own instead of backPlate, since BACK here calls the manager directly.
    textButton("BtnBack", {0, -292}, {200, 62}, "BACK", 28, Color::rgb8(90, 102, 124), Color::rgb8(52, 60, 78),
               [m] { m->BtnBack(); });
}

}  // namespace fb
