/*
 * Turns taps on the coin-pack screen into stored coins. Each frame the tapped object's name
 * decides between a pack and the back plate, and both answers run as sequences beside the frame
 * loop. A pack is paid at once, then the scene is reloaded, and it is the next setup that shows
 * the new balance.
 */
#include "shop/MoneyController.h"

#include <string>

#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "shop/BalanceText.h"
#include "pieces/PressPulse.h"
#include "shop/TapRay.h"
#include "services/Wallet.h"

namespace fb {

int MoneyController::packCoins(int pack) {
    switch (pack) {
        case 1: return 200;
        case 2: return 500;
        case 3: return 2500;
        default: return 0;
    }
}

void MoneyController::awake() {
    availableMoney = Wallet::spendable(Engine::current().settings());
    showBalance(playerMoney.get(), availableMoney);
}

void MoneyController::update() {
    if (!canTap) return;
    GameObject* hit = tappedObject();
    if (!hit) return;
    const std::string& name = hit->name();
    // Zero means no pack was hit; packCoins would also give 0 for it.
    int pack = 0;
    if (name == object::coinPack(1)) pack = 1;
    else if (name == object::coinPack(2)) pack = 2;
    else if (name == object::coinPack(3)) pack = 3;

    if (pack > 0) {
        startSequence(animateButton(hit));
        // The stored balance is the truth; the working copy follows it.
        availableMoney = Wallet::pay(Engine::current().settings(), packCoins(pack));
        Log::info("coin pack " + std::to_string(pack) + " taken, balance " + std::to_string(availableMoney));
        playSfx(coinsCheckout);
        // Nothing here redraws the balance after a payment, so the reload does it: with 40 coins,
        // pack 2 stores 540, and 540 appears 1.5 seconds later.
        startSequence(reloadAfter(1.5));
    } else if (name == object::BtnBack) {
        startSequence(animateButton(hit));
        SoundController::click();
        startSequence(menuAfter(1.0));
    }
}

Sequence MoneyController::reloadAfter(double seconds) {
    co_await waitSeconds(seconds);
    // The name is read after the wait, so the scene active by then is the one loaded.
    SceneManager::loadScene(SceneManager::activeSceneName());
}

Sequence MoneyController::menuAfter(double seconds) {
    co_await waitSeconds(seconds);
    SceneManager::loadScene(scene::Menu);
}

void MoneyController::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    // A clip still playing is not restarted.
    if (!source->isPlaying()) source->play();
}

Sequence MoneyController::animateButton(ObjectRef target) { return pressPulse(target, buttonAnimationSpeed, canTap); }

}  // namespace fb
