#pragma once
// The single advert manager: the one object of the run that talks to the advert networks. It
// survives scene loads, so the networks' callbacks, the spacing of adverts and a payment outlive
// the screen they began on. The jobs are its parts': the networks' calls (AdNetworks), whether
// and when adverts may show (AdPacing) and the coins for them (AdRewards); the manager starts
// them, wires their reports together and takes the calls other screens make.
// Without `networks.services` (bare managers in tests) there are no networks and the advert
// calls do nothing.
#include "ads/AdNetworks.h"
#include "ads/AdPacing.h"
#include "ads/AdRewards.h"
#include "platform/core/Component.h"
#include "services/Adverts.h"

namespace fb {

class AdsManager : public Component, public Adverts {
public:
    AdsManager();
    ~AdsManager() override;

    static inline AdsManager* instance = nullptr;

    AdNetworks networks{*this};
    AdPacing pacing{*this, networks};
    AdRewards rewards{*this, networks};

    // What other screens ask of the manager.
    void ShowBanner() { pacing.ShowBanner(); }
    void HideBanner() override { pacing.HideBanner(); }
    void DestroyBanner() { networks.DestroyBanner(); }
    void VerifyShowIntersticialAds() { pacing.VerifyShowIntersticialAds(); }
    void ShowFirstIntersticialAd() { pacing.ShowFirstIntersticialAd(); }
    bool CanShowAdsNow() { return pacing.CanShowAdsNow(); }
    void ShowRewardAd() { rewards.ShowRewardAd(); }
    void RewardPlayer() { rewards.RewardPlayer(); }
    bool isRewardedLoaded() const { return networks.isRewardedLoaded(); }
    /// How many interstitials were asked for (whether or not a network had one).
    int interstitialRequests() const { return pacing.interstitialRequests(); }

    /// The banner calls other screens make: nothing happens without a manager or a banner.
    static void showBannerIfAny();
    /// VerifyShowIntersticialAds on the manager, if there is one.
    static void verifyShowIntersticialAdsIfAny();
    /// ShowFirstIntersticialAd on the manager, if there is one.
    static void showFirstIntersticialAdIfAny();
    /// Starts RewardPlayer() (the coins are added before it returns); false when there is no instance.
    static bool rewardPlayerIfAny();
    /// Whether a vendor or banner-network rewarded video is ready (the menu's video button).
    static bool rewardedVideoReadyForButton();
    /// The store selector says this build is published to the Huawei store.
    static bool onHuaweiStore() { return AdPacing::onHuaweiStore(); }

protected:
    /// Keeps the first manager and its object for the whole run; later copies remove themselves.
    void awake() override;
    /// Starts the networks (with their delays) and counts the launch.
    void start() override;
    /// Delivers the networks' callbacks that are due.
    void update() override;
    void onDestroy() override;

private:
    void VerifyTimesKey();

    bool started_ = false;
};

}  // namespace fb
