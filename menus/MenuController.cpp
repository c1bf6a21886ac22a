/*
 * Runs the main menu. On opening it puts the time settings back to normal, fills the two counters
 * from the settings store, then deals with pending ads and the music. A mode button writes its
 * choice to the store before it loads the next scene, so the choice is passed on through the store
 * and not as an argument. The remaining buttons load a scene, quit or just click.
 */
#include "menus/MenuController.h"

#include <string>

#include "ads/AdsManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "services/MusicManager.h"
#include "services/SceneFlow.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"
#include "services/Wallet.h"

namespace fb {

// The counters are read once here, so they show the values stored when the menu opened. A missing
// wins key shows as 0, and either label may be left unbound.
void MenuController::awake() {
    // A match may have been left paused or slowed down.
    Time::setTimeScale(1.0f);
    Time::setFixedDeltaTime(0.02f);
    Time::setTargetFrameRate(60);
    SettingsStore& s = Engine::current().settings();
    if (playerWins) playerWins->text = std::to_string(s.getInt(key::PlayerWins, 0));
    if (playerMoney) playerMoney->text = std::to_string(Wallet::spendable(s));
}

void MenuController::start() {
    // The first-launch interstitial is bound to the menu's first opening in a run.
    AdsManager::showFirstIntersticialAdIfAny();
    SettingsStore& s = Engine::current().settings();
    // The flag is a one-shot request left in the store: it is set back to 0 below, so one request
    // leads to one pass through this branch and not to one at each return to the menu.
    if (s.hasKey(key::MustShowInterAd) && s.getInt(key::MustShowInterAd, 0) == 1) {
        AdsManager::verifyShowIntersticialAdsIfAny();
        s.setInt(key::MustShowInterAd, 0);
        AdsManager::showBannerIfAny();
    }
    // Music that is already playing is left alone, so coming back to the menu does not restart the
    // track.
    if (MusicManager::instance && MusicManager::instance->musicaBG && !MusicManager::instance->musicaBG->isPlaying())
        MusicManager::instance->musicaBG->play();
}

// All three flags are written on each call, because a value left from the last mode would mix with
// the new one. After a tournament (0, 1, 0), penalty kicks store (0, 0, 1), which also clears the
// tournament flag.
void MenuController::storeMode(int gameMode, int isTournament, int isPenalty) {
    SettingsStore& s = Engine::current().settings();
    s.transaction([&] {
        s.setInt(key::GameMode, gameMode);
        s.setInt(key::IsTournament, isTournament);
        s.setInt(key::IsPenalty, isPenalty);
    });
}

void MenuController::SinglePlayerMode() {
    SoundController::click();
    storeMode(0, 0, 0);
    SceneManager::loadScene(scene::Config);
}

void MenuController::OpenSettings() {
    SoundController::click();
    SceneManager::loadScene(scene::Settings);
}

void MenuController::TwoPlayerMode() {
    SoundController::click();
    storeMode(1, 0, 0);
    SceneManager::loadScene(scene::Config);
}

void MenuController::OnlineMode() {
    SoundController::click();
    // A match of two people; the set-up screen it leads to shows this player's side only.
    storeMode(1, 0, 0);
    SceneManager::loadScene(scene::Online);
}

void MenuController::TournamentMode() {
    SoundController::click();
    storeMode(0, 1, 0);
    SceneManager::loadScene(scene::Config);
}

void MenuController::PenaltyKicksMode() {
    SoundController::click();
    storeMode(0, 0, 1);
    SceneFlow::PreloadScene(scene::Penalty);
}

void MenuController::OpenShop() {
    SoundController::click();
    Analytics::logEvent("KORVEL_OpenSHOP");
    SceneManager::loadScene(scene::Shop);
}

void MenuController::Btn_02() {
    SoundController::click();
    SceneManager::loadScene(scene::BuyCoinPack);
}

void MenuController::Btn_03() {
    SoundController::click();
    Application::quit();
}

void MenuController::Status_2() { SoundController::click(); }

void MenuController::FreeCoinsButton() { SoundController::click(); }

void MenuController::playSfx(const std::shared_ptr<AudioClip>& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

}  // namespace fb
