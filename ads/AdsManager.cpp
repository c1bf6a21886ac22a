/*
 * Keeps one manager alive for the run and joins its three parts. The constructor routes the
 * networks' reports to pacing and rewards, awake() claims the static instance, start() sets up
 * once and update() drives the networks. The static calls go through that instance and do nothing,
 * or return false, when there is none.
 */
#include "ads/AdsManager.h"

#include "ads/AdDelays.h"
#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/store/SettingsStore.h"

namespace fb {

AdsManager::AdsManager() {
    networks.onAdvertEnded = [this] { pacing.SetLastAdViewedDateTime(); };
    networks.onVideoRewarded = [this](const std::string& how) { rewards.payWatchedVideo(how); };
    networks.onVideoOver = [this] { rewards.videoOver(); };
    networks.onBannerLoading = [this](BannerView& banner) { pacing.onBannerLoading(banner); };
}

AdsManager::~AdsManager() = default;

void AdsManager::awake() {
    if (!instance) {
        instance = this;
        current = this;
        GameObject::dontDestroyOnLoad(gameObject());
    } else if (instance != this) {
        GameObject::destroy(&gameObject());
    }
}

void AdsManager::onDestroy() {
    // A duplicate being destroyed must not clear the pointers of the manager that stays.
    if (instance == this) {
        instance = nullptr;
        current = nullptr;
    }
}

void AdsManager::start() {
    // A duplicate that is already marked for destruction must not start the networks a second
    // time.
    if (instance != this || started_) return;
    started_ = true;
    pacing.DisableAdCanvas();
    pacing.isVendorFirst = onHuaweiStore();
    rewards.vendorRewardedFirst = pacing.isVendorFirst ? 1 : 0;
    if (networks.services) afterRealSeconds(*this, 0.1, [this] { pacing.ConfigureConsent(); });
    networks.start();
    // A desktop screen does not sleep while a window is open (SDL keeps the screen saver off).
    VerifyTimesKey();
}

void AdsManager::update() { networks.update(); }

void AdsManager::VerifyTimesKey() {
    SettingsStore& s = Engine::current().settings();
    // The first launch stores 100 and later ones add 1, so the third launch leaves 102.
    if (s.hasKey(key::TimesPlayedCount))
        s.addInt(key::TimesPlayedCount, 1);
    else
        s.setInt(key::TimesPlayedCount, 100);
}

// ---- calls from other screens --------------------------------------------------------

void AdsManager::showBannerIfAny() {
    if (instance) instance->ShowBanner();
}
void AdsManager::verifyShowIntersticialAdsIfAny() {
    if (instance) instance->VerifyShowIntersticialAds();
}
void AdsManager::showFirstIntersticialAdIfAny() {
    if (instance) instance->ShowFirstIntersticialAd();
}
bool AdsManager::rewardPlayerIfAny() {
    if (!instance) return false;
    // The true returned after this says only that a manager took the call.
    instance->RewardPlayer();
    return true;
}
bool AdsManager::rewardedVideoReadyForButton() { return instance && instance->rewards.readyForButton(); }

}  // namespace fb
