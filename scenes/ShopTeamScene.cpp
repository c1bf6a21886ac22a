// "ShopTeam-c#": the locked teams on cards in two rows of six, cheap to dear. Each card is a
// scene object named after its key, tapped through the camera ray; it shows the flag, the name,
// the price (written by the item itself) and the team's power, shot time and aim.
#include <string>

#include "names/SettingsKeys.h"
#include "pieces/TeamsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/ShopCatalogue.h"
#include "scenes/ShopKit.h"
#include "scenes/ShopScenes.h"
#include "scenes/art/Flags.h"
#include "scenes/art/Pictures.h"
#include "scenes/sound/GameSounds.h"
#include "shop/ShopController.h"
#include "shop/ShopItemProperties.h"
#include "services/Wallet.h"

namespace fb {
namespace {
using namespace shopkit;
using glm::vec2;

constexpr vec2 kCard{196, 254};

// One attribute: its caption and a bar whose length is the value out of 10.
void attribute(const std::string& name, float y, const std::string& caption, float value, const Color& fill,
               GameObject* card) {
    Label& c = label(name, {-58, y}, {64, 18}, caption, 13, kDim, card);
    c.alignment = TextAlign::Left;
    c.shadowColor.reset();
    image(name + " track", {26, y}, {108, 10}, plate({108, 10}, 5, Color::rgb8(12, 16, 24), Color::rgb8(12, 16, 24),
          Color::clear(), 0), card);
    const float w = 104.0f * value / 10.0f;
    image(name + " fill", {26 - 52 + w * 0.5f, y}, {w, 6}, plate({104, 6}, 3, fill, fill, Color::clear(), 0), card);
}

GameObject& teamCard(const shop::Offer& offer, vec2 at, bool affordable) {
    auto& card = tapObject(key::shopTeam(offer.index), at, kCard);
    auto& item = card.addComponent<ShopItemProperties>();
    item.itemIndex = offer.index;
    item.itemPrice = offer.price;
    const std::string n = card.name();
    image(n + " plate", {0, 0}, kCard, plate(glm::ivec2(kCard), 16, Color::rgb8(44, 56, 78), kPanelDeep, kPanelEdge, 2),
          &card);
    // The price comes first among the labels: the item writes its price into the first one it finds.
    price(n + " price", {0, -104}, offer.price, 26, affordable ? kGold : kShort, &card);
    item.ownedMark = ownedRibbon(n + " owned", {0, -104}, 150, &card);

    image(n + " flag ring", {0, 60}, {118, 118}, circleTexture(), &card, kGold);
    image(n + " flag", {0, 60}, {104, 104}, roundFlag(offer.index), &card);
    label(n + " name", {0, -8}, {186, 26}, teamName(offer.index), 19, kText, &card);
    const glm::vec4 t = TeamsManager::getTeamSettings(offer.index);
    attribute(n + " power", -36, "POWER", t.x, Color::rgb8(236, 96, 60), &card);
    attribute(n + " time", -53, "TIME", t.y, Color::rgb8(96, 196, 110), &card);
    attribute(n + " aim", -70, "AIM", t.z, Color::rgb8(92, 160, 236), &card);
    return card;
}

}  // namespace

void buildShopTeamScene() {
    frame("TEAMS", "tap a team to buy it");

    auto& controllerObj = GameObject::create("ShopController");
    auto& shop = controllerObj.addComponent<ShopController>();
    controllerObj.addComponent<AudioSource>();
    shop.coinsCheckout = GameSounds::checkout();
    shop.tapSfx = GameSounds::click();
    shop.playerMoney = &balancePill();

    const int balance = Wallet::spendable(Engine::current().settings());
    for (size_t i = 0; i < shop::teams.size(); ++i) {
        const shop::Offer& offer = shop::teams[i];
        const vec2 at{-520.0f + 208.0f * static_cast<float>(i % 6), i < 6 ? 130.0f : -134.0f};
        shop.totalItemsForSale.push_back(teamCard(offer, at, balance >= offer.price));
    }
    backPlate();
}

}  // namespace fb
