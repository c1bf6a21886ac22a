#include "shop/ShopManager.h"

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Label.h"
#include "services/SoundController.h"
#include "shop/Wallet.h"

namespace fb {

void ShopManager::awake() {
    availableMoney = Wallet::spendable(Engine::current().settings());
    if (playerMoney) playerMoney->text = std::to_string(availableMoney);
}

void ShopManager::update() {
    if (Input::getKeyDown(Key::Escape)) SceneManager::loadScene("Menu-c#");
}

void ShopManager::BuyTeams() {
    SoundController::click();
    Analytics::logEvent("KORVEL_OpenShop_TEAM");
    SceneManager::loadScene("ShopTeam-c#");
}

void ShopManager::BuyFormations() {
    SoundController::click();
    Analytics::logEvent("KORVEL_OpenShop_FORMATION");
    SceneManager::loadScene("ShopFormation-c#");
}

void ShopManager::BtnBack() {
    SoundController::click();
    SceneManager::loadScene("Menu-c#");
}

void ShopManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

}  // namespace fb
