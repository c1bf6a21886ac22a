#pragma once
// The three advert networks as the game drives them: their start-up, the loads of each kind of
// advert (the mediation network retrying with a doubling delay), which network has what ready,
// and the calls that show it. What follows an advert is not its business: it tells its owner
// when an advert ends and when a video has earned its reward.
// Without `services` (bare managers in tests) there are no networks and every call does nothing.
#include <functional>
#include <memory>
#include <string>

#include "ads/AdUnits.h"
#include "platform/ads/AdNetworks.h"

namespace fb {

class Component;
struct AdServices;

class AdNetworks : VendorInitializationListener, VendorLoadListener, VendorShowListener {
public:
    /// `host` runs the delays and retries: the advert manager, which outlives scene loads.
    explicit AdNetworks(Component& host);
    ~AdNetworks() override;

    /// The networks, set where the manager object is built (null: none).
    std::shared_ptr<AdServices> services;
    /// This build's ids on the networks, read when they start.
    AdUnits units;

    std::shared_ptr<BannerView> bannerView;
    std::shared_ptr<InterstitialAd> interstitial, firstInterstitial;
    std::shared_ptr<RewardedAd> rewardBasedVideo;
    bool isVendorInterstitialLoaded = false, isVendorRewardedLoaded = false, isVendorFirstInterLoaded = false;
    /// Consecutive failed loads on the mediation network.
    int retryAttemptMediationInter = 0, retryAttemptMediationRew = 0;
    bool isMediationInitialized = false;

    /// Every end of an advert on any network: closed, failed to open, hidden, skipped or completed.
    std::function<void()> onAdvertEnded;
    /// A network's signal that a rewarded video was watched (`how` names it). It may come twice.
    std::function<void(const std::string& how)> onVideoRewarded;
    /// A rewarded video is over or never played: nothing more will be paid for it.
    std::function<void()> onVideoOver;
    /// A new banner has begun loading; it shows itself once filled unless hidden.
    std::function<void(BannerView&)> onBannerLoading;

    /// Reads the ids; with networks, starts the vendor network after 0.5 s and the mediation
    /// network after 1.7 s of real time.
    void start();
    /// Delivers the networks' callbacks that are due. Once per frame.
    void update();

    // Banner network, started once the player's consent allows it.
    void startBannerNetwork();
    void RequestBanner();
    void DestroyBanner();
    void RequestInterstitial();
    /// The first-launch interstitial is shown at most once per run: no new load after it.
    void RequestFirstInterstitial();
    void RequestRewardBasedVideo();
    /// The banner network's rewarded video exists and can be shown.
    bool isRewardedLoaded() const;

    // Mediation network.
    void InitMediation();
    void InitMediationInterAds();
    void LoadMediationInter();
    void InitMediationRewardedAds();
    void LoadRewardedAd();

    // Shows: each true when that network had the advert ready and was asked to show it.
    bool showVendorInterstitial();
    bool showVendorFirstInterstitial();
    bool showMediationInterstitial();
    bool showBannerInterstitial();
    bool showBannerFirstInterstitial();
    bool showVendorRewarded();
    bool showMediationRewarded();
    bool showBannerRewarded();

private:
    // Vendor network listener.
    void OnInitializationComplete() override;
    void OnInitializationFailed(VendorInitError error, const std::string& message) override;
    void OnVendorAdLoaded(const std::string& placement) override;
    void OnVendorAdFailedToLoad(const std::string& placement, VendorLoadError error, const std::string& message) override;
    void OnVendorShowFailure(const std::string& placement, VendorShowError error, const std::string& message) override;
    void OnVendorShowStart(const std::string& placement) override;
    void OnVendorShowClick(const std::string& placement) override;
    void OnVendorShowComplete(const std::string& placement, VendorShowState state) override;

    void onBannerNetworkInitialized();
    void onMediationInitialized();
    /// Loads one of the banner network's interstitials into `slot`; `reloadAfter` loads the regular one again once shown.
    void loadBannerInterstitial(std::shared_ptr<InterstitialAd>& slot, const std::string& unit, bool reloadAfter);
    /// A failed mediation load: asked again after 2, 4, 8 ... 64 s of game time.
    void retryMediationLoad(int& attempts, const char* what, const std::string& error, void (AdNetworks::*load)());
    /// Marks the vendor placements named `placement` loaded or not; true when it is the rewarded one.
    bool markVendorLoaded(const std::string& placement, bool loaded);
    bool showVendor(const std::string& placement, bool loaded);
    static bool showBannerInter(const std::shared_ptr<InterstitialAd>& ad);
    void advertEnded();
    void videoOver();

    Component& host_;
};

}  // namespace fb
