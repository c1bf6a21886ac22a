/*
 * Sells teams or formations, depending on which of the two shop scenes is active. Setup reads the
 * balance and locks the items already bought; after that each tap is checked against the stored
 * balance and handed to the item, which calls back into BuyItem through the static current-item
 * fields. A stored purchase raises a counter, and that tells the tap handler to reload the scene.
 */
#include "shop/ShopController.h"

#include <algorithm>

#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"
#include "pieces/PressPulse.h"
#include "shop/ShopItemProperties.h"
#include "shop/TapRay.h"
#include "services/Wallet.h"

namespace fb {

void ShopController::awake() {
    SettingsStore& store = Engine::current().settings();
    availableMoney = Wallet::spendable(store);
    if (playerMoney) playerMoney->text = std::to_string(availableMoney);

    // Team 2 and formation 2 have separate keys, so the active scene decides which family is read.
    // Only a stored 1 counts as bought; a key never written reads 0 and leaves the item open.
    const bool teams = SceneManager::activeSceneName() == scene::ShopTeam;
    for (ObjectRef ref : totalItemsForSale) {
        GameObject* o = ref.get();
        auto* item = o ? o->getComponent<ShopItemProperties>() : nullptr;
        if (!item) continue;
        const std::string bought = teams ? key::shopTeam(item->itemIndex) : key::shopFormation(item->itemIndex);
        item->setClickable(store.getInt(bought, 0) != 1);
    }
}

void ShopController::update() {
    // Escape is read before the canTap gate, so it works during a press pulse too.
    if (Input::getKeyDown(Key::Escape)) SceneManager::loadScene(scene::Shop);
    if (!canTap) return;
    GameObject* hit = tappedObject();
    if (!hit) return;
    if (hit->name() == object::BtnBack) {
        startSequence(animateButton(hit));
        startSequence(after(1.0, scene::Shop));
        return;
    }
    // An object without item properties gives null and the tap ends below. A balance equal to the
    // price is enough: 150 coins buy an item at 150 and leave 0.
    auto* item = hit->getComponent<ShopItemProperties>();
    // Coins may have come in while the screen was open (a video watched over it): the stored
    // balance decides, not the one read when the screen opened.
    availableMoney = Wallet::spendable(Engine::current().settings());
    // Too dear: the tap is ignored, without a word.
    if (!item || !item->clickable() || availableMoney < item->itemPrice) return;
    startSequence(animateButton(hit));
    // ItemSelected returns nothing, but it runs BuyItem before returning, so a changed count means
    // the purchase was stored. Without this check a refused purchase would reload the scene as
    // well.
    const int before = purchases_;
    item->ItemSelected();
    if (purchases_ != before) startSequence(after(1.0, SceneManager::activeSceneName()));
}

void ShopController::BuyItem() {
    SettingsStore& store = Engine::current().settings();
    int balance = Wallet::spendable(store);
    if (!Wallet::buy(store, balance, currentItemPrice, currentItemName)) return;
    availableMoney = balance;
    ++purchases_;
    saveName = currentItemName;
    playSfx(coinsCheckout);
    if (playerMoney) playerMoney->text = std::to_string(availableMoney);

    // Event names carry the key without its dashes: "shopTeam-2" is logged as
    // "KORVEL_BOUGHT_shopTeam2".
    std::string bought = saveName;
    bought.erase(std::remove(bought.begin(), bought.end(), '-'), bought.end());
    Analytics::logEvent("KORVEL_BOUGHT_" + bought);
    Log::info("KORVEL_BOUGHT_" + bought);
    Analytics::logEvent("KORVEL_BOUGHT_AnyItem");

    // The item's object bears the name of its key. Turning it off now keeps a second tap from
    // buying it again before the reload.
    if (GameObject* o = GameObject::findIncludingInactive(currentItemName))
        if (auto* item = o->getComponent<ShopItemProperties>()) item->setClickable(false);
}

void ShopController::BackBtn() {
    SoundController::click();
    SceneManager::loadScene(scene::Shop);
}

// The name is taken by value so that the suspended sequence owns its copy through the wait.
Sequence ShopController::after(double seconds, std::string scene) {
    co_await waitSeconds(seconds);
    SceneManager::loadScene(scene);
}

void ShopController::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

Sequence ShopController::animateButton(ObjectRef target) { return pressPulse(target, buttonAnimationSpeed, canTap); }

}  // namespace fb
