/*
 * Waits 3.4 s after start, then polls for a rewarded video until one is ready, reveals the button
 * and ends; a press plays the click and asks the manager for the video.
 */
#include "ads/BtnSeeAds.h"

#include "ads/AdsManager.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "services/SoundController.h"

namespace fb {

void BtnSeeAds::start() { startSequence(status()); }

Sequence BtnSeeAds::status() {
    co_await waitSeconds(3.0);
    co_await waitSeconds(0.4);
    // A failed pass takes 0.1 + 0.4 s; a successful one shows the button after 0.3 s.
    for (;;) {
        anyAdLoaded = AdsManager::rewardedVideoReadyForButton();
        co_await waitSeconds(0.1);
        Log::info("IsNOTReady");
        if (anyAdLoaded) {
            co_await waitSeconds(0.2);
            break;
        }
        co_await waitSeconds(0.4);
    }
    if (GameObject* b = btnSeeAds.get()) b->setActive(true);
    Log::info("*********************** READY ***********************");
    anyAdLoaded = false;
    co_await waitSeconds(0.1);
}

void BtnSeeAds::RewardAd() {
    SoundController::click();
    if (AdsManager::instance) AdsManager::instance->ShowRewardAd();
}

}  // namespace fb
