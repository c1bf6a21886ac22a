#include "shop/FreeCoinController.h"

#include <algorithm>
#include <climits>
#include <string>

#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "services/SoundController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"
#include "shop/BalanceText.h"
#include "shop/TapRay.h"
#include "services/Wallet.h"

namespace fb {

void FreeCoinController::awake() {
    setCollider(false);  // no tap in the first second
    tapFlag = false;
    setTextOn(gameObject(),
              std::to_string(prizeAmount) + " free coin every " + std::to_string(prizeTimeInterval) + " hours!");
    enableFreeCoins();
}

void FreeCoinController::start() { startSequence(armAfter(1.0)); }

int64_t FreeCoinController::secondsSinceBase(const DateTime& utc) const {
    // Whole seconds, truncated toward zero.
    return (utc.unixMilliseconds() - baseTime.unixMilliseconds()) / 1000;
}

void FreeCoinController::enableFreeCoins() {
    SettingsStore& store = Engine::current().settings();
    const int64_t now = secondsSinceBase(Clock::utcNow());
    // The key keeps its 32-bit form; a clock beyond its range stores the nearest end of it.
    timestamp = static_cast<int32_t>(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
    Log::info("Global System Time is: " + std::to_string(timestamp));
    if (!store.hasKey(key::LastPlayTime)) {
        store.setInt(key::LastPlayTime, timestamp);
        Log::info("Initial Timestamp saved...");
        return;
    }
    // In 64 bits, so neither end of the 32-bit range can wrap the difference. A clock set back
    // gives a negative difference: no gift until the interval has passed from the stored value.
    const int64_t since = now - static_cast<int64_t>(store.getInt(key::LastPlayTime, 0));
    if (since >= static_cast<int64_t>(prizeTimeInterval) * 3600) {
        Log::info("Wow, welcome back. You won something!");
        store.setInt(key::LastPlayTime, timestamp);
        return;
    }
    Log::info("No prize available. come back later!");
    gameObject().setActive(false);
}

void FreeCoinController::update() {
    if (tapFlag) return;
    GameObject* hit = tappedObject();
    if (!hit || hit->name() != object::FreeCoinsButton) return;
    tapFlag = true;
    // The menu's own FreeCoinsButton operation: the click, and nothing else.
    SoundController::click();
    Wallet::pay(Engine::current().settings(), prizeAmount);
    startSequence(reloadAfter(1.0));
}

Sequence FreeCoinController::armAfter(double seconds) {
    co_await waitSeconds(seconds);
    setCollider(true);
}

Sequence FreeCoinController::reloadAfter(double seconds) {
    co_await waitSeconds(seconds);
    SceneManager::loadScene(SceneManager::activeSceneName());
}

void FreeCoinController::setCollider(bool on) {
    if (auto* box = getComponent<BoxCollider>()) box->setEnabled(on);
}

}  // namespace fb
