#pragma once
// This game's advert ids on the three networks: the build configuration's unit ids, SDK key,
// user id, game id and placement names, with this game's own values built in. In test mode the
// banner network serves its published sample units and the vendor network runs in test mode.
#include <string>

namespace fb {

class BuildConfig;

struct AdUnits {
    bool IsTestADS = false;
    // Banner network, already the sample units in test mode (the first-launch interstitial then
    // uses the sample interstitial).
    std::string bannerUnitId, interstitialUnitId, firstInterstitialUnitId, rewardedUnitId;
    // Mediation network. The SDK key is a secret of the build: it goes to the network, never to the log.
    std::string mediationSdkKey, mediationUserId, mediationInterUnitId, mediationRewardedUnitId;
    // Vendor network.
    std::string gameId, placementIdInter, placementIdFirstInter, placementIdRewarded;

    static AdUnits fromConfig(const BuildConfig& config);
};

}  // namespace fb
