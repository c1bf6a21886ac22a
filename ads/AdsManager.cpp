#include "ads/AdsManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Clock.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {

void AdsManager::awake() {
    if (!instance) {
        instance = this;
        GameObject::dontDestroyOnLoad(gameObject());
    } else if (instance != this) {
        GameObject::destroy(&gameObject());
    }
}

void AdsManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void AdsManager::ShowBanner() {
    if (bannerView) bannerView->show();
}
void AdsManager::HideBanner() {
    if (bannerView) bannerView->hide();
}
void AdsManager::DestroyBanner() {
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
}

void AdsManager::PreloadScene(const std::string& scenename) {
    if (!isPreloading) {
        isPreloading = true;
        asyncOperation = SceneManager::loadSceneAsync(scenename);
        if (asyncOperation) asyncOperation->allowSceneActivation = false;
    }
    isPreloading = false;
    if (asyncOperation) asyncOperation->allowSceneActivation = true;
}

void AdsManager::VerifyShowIntersticialAds() {
    if (CanShowAdsNow()) {
        EnableAdCanvas();
        isPreloading = false;
        startSequence(showIntersticialAdLater(2.0));
    } else {
        isPreloading = false;
        if (asyncOperation) asyncOperation->allowSceneActivation = true;
    }
}

bool AdsManager::CanShowAdsNow() {
    SettingsStore& store = Engine::current().settings();
    if (!store.hasKey("LastAdViewedDateTime")) return true;
    const std::string stored = store.getString("LastAdViewedDateTime");
    const std::optional<DateTime> last = DateTime::parse(stored);
    // A damaged record must not block adverts for good.
    if (!last) {
        Log::warning("LastAdViewedDateTime unreadable: '" + stored + "'");
        return true;
    }
    const DateTime now = Clock::localNow();
    Log::info("Last ad viewed: " + last->toString());
    Log::info("Now: " + now.toString());
    const double seconds = now.secondsSince(*last);
    Log::info("Time Passed Since Last Reward: " + formatNumber(seconds));
    if (seconds >= waitSecoundsToNextAd) {
        Log::info("_____CanShowAdsNow_____");
        return true;
    }
    return false;
}

void AdsManager::ShowIntersticialAd() {
    ++interstitialRequests_;
    Log::info("No advert network: interstitial skipped");
}

void AdsManager::EnableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get()) {
        canvas->setActive(true);
        startSequence(disableAdCanvasLater(4.0));
    }
}

void AdsManager::DisableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get()) canvas->setActive(false);
}

void AdsManager::RewardPlayer() { startSequence(RewardWithCoins()); }

Sequence AdsManager::RewardWithCoins() {
    SettingsStore& store = Engine::current().settings();
    store.addInt("PlayerMoney", prizeAmount);
    co_await waitSeconds(1.0);
    SceneManager::loadScene(SceneManager::activeSceneName());
    playSfx(coinsCheckout);
    Log::info("_____RewardWithCoins________");
}

void AdsManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = getComponent<AudioSource>();
    if (!src || !clip) return;
    src->clip = clip;
    src->play();
}

Sequence AdsManager::showIntersticialAdLater(double seconds) {
    co_await waitSeconds(seconds);
    ShowIntersticialAd();
}

Sequence AdsManager::disableAdCanvasLater(double seconds) {
    co_await waitRealSeconds(seconds);
    DisableAdCanvas();
}

void AdsManager::showBannerIfAny() {
    if (instance) instance->ShowBanner();
}
void AdsManager::hideBannerIfAny() {
    if (instance) instance->HideBanner();
}
void AdsManager::preloadSceneIfAny(const std::string& scenename) {
    if (instance)
        instance->PreloadScene(scenename);
    else
        SceneManager::loadScene(scenename);
}
void AdsManager::verifyShowIntersticialAdsIfAny() {
    if (instance) instance->VerifyShowIntersticialAds();
}
bool AdsManager::rewardPlayerIfAny() {
    if (!instance) return false;
    instance->RewardPlayer();
    return true;
}

}  // namespace fb
