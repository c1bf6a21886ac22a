// "ShopFormation-c#": the locked formations on four tall cards, each with a drawing of where
// the discs stand, its name and its price (scene text). Cards are scene objects named after
// their keys, tapped through the camera ray.
#include <string>

#include "names/SettingsKeys.h"
#include "pieces/FormationManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/ShopCatalogue.h"
#include "scenes/ShopKit.h"
#include "scenes/ShopScenes.h"
#include "scenes/art/FormationDiagram.h"
#include "scenes/sound/GameSounds.h"
#include "shop/ShopController.h"
#include "shop/ShopItemProperties.h"
#include "services/Wallet.h"

namespace fb {
namespace {
using namespace shopkit;
using glm::vec2;

// Used for the collider and for the plate drawn over it, so the whole visible card answers a tap.
constexpr vec2 kCard{264, 420};

// Builds one card from an offer. The offer's index gives the object's key, the item's index, the
// diagram and the name, so these must all number formations alike. The returned object goes into
// the controller's list.
GameObject& formationCard(const shop::Offer& offer, vec2 at, bool affordable) {
    auto& card = tapObject(key::shopFormation(offer.index), at, kCard);
    auto& item = card.addComponent<ShopItemProperties>();
    item.itemIndex = offer.index;
    item.itemPrice = offer.price;
    const std::string n = card.name();
    image(n + " plate", {0, 0}, kCard, plate(glm::ivec2(kCard), 18, Color::rgb8(44, 56, 78), kPanelDeep, kPanelEdge, 2),
          &card);
    image(n + " diagram", {0, 62}, {204, 235}, formationDiagram(offer.index), &card);
    Label& name = label(n + " name", {0, -96}, {240, 40}, FormationManager::getFormationString(offer.index), 32, kText, &card);
    name.outlineColor = kInk.withAlpha(0.5f);
    price(n + " price", {0, -162}, offer.price, 30, affordable ? kGold : kShort, &card);
    // Sits on the same spot as the price and is created after it, so it covers the price once it
    // is switched on.
    item.ownedMark = ownedRibbon(n + " owned", {0, -162}, 180, &card);
    return card;
}

}  // namespace

void buildShopFormationScene() {
    frame("FORMATIONS", "tap a formation to buy it");

    auto& controllerObj = GameObject::create("ShopController");
    auto& shop = controllerObj.addComponent<ShopController>();
    controllerObj.addComponent<AudioSource>();
    shop.coinsCheckout = GameSounds::checkout();
    shop.tapSfx = GameSounds::click();
    shop.playerMoney = &balancePill();

    // Read once while the scene is built: it decides only the price colours. A balance equal to
    // the price counts as enough.
    const int balance = Wallet::spendable(Engine::current().settings());
    for (size_t i = 0; i < shop::formations.size(); ++i) {
        const shop::Offer& offer = shop::formations[i];
        // Four cards stand at x = -435, -145, 145 and 435, centred on the screen. A step of 290
        // leaves 26 units between cards 264 wide; a fifth would run off the right edge.
        const vec2 at{-435.0f + 290.0f * static_cast<float>(i), 6.0f};
        shop.totalItemsForSale.push_back(formationCard(offer, at, balance >= offer.price));
    }
    backPlate();
}

}  // namespace fb
