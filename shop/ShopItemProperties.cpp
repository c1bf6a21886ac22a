/*
 * Connects an item on sale with the shop that sells it. The collider is both the button and the
 * record of whether the item can be tapped, while a purchase travels through ShopController's
 * static fields to the shop found in the scene.
 */
#include "shop/ShopItemProperties.h"

#include <string>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Label.h"
#include "shop/ShopController.h"

namespace fb {
namespace {

// Depth first: the object's own label wins, then each child's whole subtree in order.
Label* firstLabel(GameObject& o) {
    if (auto* l = o.getComponent<Label>()) return l;
    for (Transform* child : o.transform().children())
        if (Label* l = firstLabel(child->gameObject())) return l;
    return nullptr;
}

ShopController* sceneShop() {
    for (auto& o : Engine::current().objects())
        if (!o->isDestroyed())
            if (auto* shop = o->getComponent<ShopController>()) return shop;
    return nullptr;
}

}  // namespace

void ShopItemProperties::awake() { thisButton = getComponent<Collider>(); }

void ShopItemProperties::start() {
    // The formation shop writes its prices in the scene.
    if (SceneManager::activeSceneName() == scene::ShopTeam)
        if (Label* price = firstLabel(gameObject())) price->text = std::to_string(itemPrice);
}

void ShopItemProperties::ItemSelected() {
    const std::string& scene = SceneManager::activeSceneName();
    if (scene != scene::ShopTeam && scene != scene::ShopFormation) return;
    // BuyItem takes no arguments and reads these three fields, so they must be set before the
    // call. In other scenes they keep their earlier values.
    ShopController::currentItemName = scene == scene::ShopTeam ? key::shopTeam(itemIndex) : key::shopFormation(itemIndex);
    ShopController::currentItemIndex = itemIndex;
    ShopController::currentItemPrice = itemPrice;
    if (ShopController* shop = sceneShop()) shop->BuyItem();
}

bool ShopItemProperties::clickable() const {
    // Before awake the reference is still empty, so the collider is looked up directly; an item
    // with none is not clickable.
    const Collider* c = thisButton ? thisButton.get() : getComponent<Collider>();
    return c && c->enabled();
}

void ShopItemProperties::setClickable(bool on) {
    // The shop's setup may run before this item's own.
    Collider* c = thisButton ? thisButton.get() : getComponent<Collider>();
    if (c) c->setEnabled(on);
    // The mark shows exactly when tapping is off, even if the item has no collider.
    if (GameObject* mark = ownedMark.get()) mark->setActive(!on);
}

}  // namespace fb
