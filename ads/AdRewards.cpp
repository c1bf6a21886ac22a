/*
 * Chooses a network for each rewarded video, pays for the video at most once and counts the paid
 * ones. `rewardDue_` links the steps: showVideo() raises it, the first report in payWatchedVideo()
 * lowers it, and videoOver() cancels it. The payment sequence adds the coins at once and reloads
 * the scene a second later. RewardPlayer() starts the same sequence without the claim or the
 * count.
 */
#include "ads/AdRewards.h"

#include "ads/AdNetworks.h"
#include "names/SettingsKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "services/Wallet.h"

namespace fb {
namespace {

SettingsStore& store() { return Engine::current().settings(); }

}  // namespace

AdRewards::AdRewards(Component& host, AdNetworks& networks) : host_(host), networks_(networks) {}

bool AdRewards::showVideo(bool (AdNetworks::*show)()) {
    // Due from the moment the network is asked; as it was when that network has no video.
    const bool wasDue = rewardDue_;
    rewardDue_ = true;
    if ((networks_.*show)()) return true;
    // Restored, not cleared: a video already on screen keeps its claim when a further request
    // finds nothing to show.
    rewardDue_ = wasDue;
    return false;
}

void AdRewards::ShowRewardAd() {
    // A mediation video gives the vendor network the next first try (1); a vendor or banner video
    // gives it to mediation (0). If none is ready, the turn stays as it was.
    if (vendorRewardedFirst) {
        if (showVideo(&AdNetworks::showVendorRewarded))
            vendorRewardedFirst = 0;
        else if (showVideo(&AdNetworks::showMediationRewarded))
            vendorRewardedFirst = 1;
        else if (showVideo(&AdNetworks::showBannerRewarded))
            vendorRewardedFirst = 0;
    } else {
        if (showVideo(&AdNetworks::showMediationRewarded))
            vendorRewardedFirst = 1;
        else if (showVideo(&AdNetworks::showVendorRewarded) || showVideo(&AdNetworks::showBannerRewarded))
            vendorRewardedFirst = 0;
    }
}

bool AdRewards::readyForButton() const { return networks_.isRewardedLoaded() || networks_.isVendorRewardedLoaded; }

void AdRewards::payWatchedVideo(const std::string& how) {
    // Networks may report one view twice; only the first report of a shown video pays.
    if (!rewardDue_) {
        Log::warning(how + ": reward already paid for this video");
        return;
    }
    // Lowered before the payment starts, so a repeated report stops at the test above.
    rewardDue_ = false;
    SettingsStore& s = store();
    s.transaction([&] {
        host_.startSequence(RewardWithCoins());  // adds the prize before its first wait
        s.addInt(key::TimesRewarded, 1);
    });
    Log::info(how);
    // Runs after the transaction, so it reads the count with this video included.
    VerifyTimesRewarded();
}

void AdRewards::RewardPlayer() { host_.startSequence(RewardWithCoins()); }

Sequence AdRewards::RewardWithCoins() {
    Wallet::pay(store(), prizeAmount);
    co_await waitSeconds(1.0);
    SceneManager::loadScene(SceneManager::activeSceneName());
    playSfx(coinsCheckout);
    Log::info("_____RewardWithCoins________");
}

void AdRewards::VerifyTimesRewarded() {
    SettingsStore& s = store();
    // With no count stored, it is set to 0 and no event is sent.
    if (!s.hasKey(key::TimesRewarded)) {
        s.setInt(key::TimesRewarded, 0);
        return;
    }
    const int n = s.getInt(key::TimesRewarded);
    const std::string name = "KORVEL_TimesRewarded_" + std::to_string(n) + "_Times";
    Log::info(name);
    // Equality sends a milestone when the count lands on it: 5 sends
    // "KORVEL_TimesRewarded_5_Times", while 6 sends nothing.
    for (int milestone : {5, 10, 15, 20, 30, 50, 100})
        if (n == milestone) {
            Analytics::logEvent(name);
            Log::info(name);
        }
}

void AdRewards::playSfx(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = host_.getComponent<AudioSource>();
    // A host without an AudioSource, or an unset clip, means no sound; the payment does not depend
    // on it.
    if (!src || !clip) return;
    src->clip = clip;
    if (!src->isPlaying()) src->play();
}

}  // namespace fb
