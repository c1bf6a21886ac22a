/*
 * Runs the shop hub: shows the balance once at setup and leads to the team shop, the formation
 * shop or the menu. Each button operation plays the click and then loads its scene, and the two
 * shop buttons send their analytics event before the load.
 */
#include "shop/ShopManager.h"

#include <string>

#include "names/SceneNames.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Label.h"
#include "services/Wallet.h"

namespace fb {

void ShopManager::awake() {
    // The text is not refreshed later, so coins gained while the hub is open show at its next
    // setup.
    availableMoney = Wallet::spendable(Engine::current().settings());
    if (playerMoney) playerMoney->text = std::to_string(availableMoney);
}

void ShopManager::update() {
    if (Input::getKeyDown(Key::Escape)) SceneManager::loadScene(scene::Menu);
}

void ShopManager::BuyTeams() {
    SoundController::click();
    Analytics::logEvent("KORVEL_OpenShop_TEAM");
    SceneManager::loadScene(scene::ShopTeam);
}

void ShopManager::BuyFormations() {
    SoundController::click();
    Analytics::logEvent("KORVEL_OpenShop_FORMATION");
    SceneManager::loadScene(scene::ShopFormation);
}

void ShopManager::BtnBack() {
    SoundController::click();
    SceneManager::loadScene(scene::Menu);
}

// When a clip is already playing, the new one is assigned but play is not called.
void ShopManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

}  // namespace fb
