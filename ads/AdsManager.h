#pragma once
// The single advert manager. It starts the three advert networks and the consent check, keeps
// a banner, the interstitials and rewarded videos loaded, picks the network that shows each
// advert, spaces full-screen adverts apart, shows the overlay while one is coming, loads scenes
// ahead and pays rewards (it survives scene loads, so the payment outlives the scene it began in).
// Without `services` (bare managers in tests) there are no networks and the advert calls do nothing.
#include <memory>
#include <string>

#include "platform/ads/AdNetworks.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "services/Adverts.h"

namespace fb {

struct AsyncOperation;
struct AdServices;

class AdsManager : public Component, public Adverts, VendorInitializationListener, VendorLoadListener, VendorShowListener {
public:
    AdsManager();
    ~AdsManager() override;

    static inline AdsManager* instance = nullptr;
    /// The networks, set where the manager object is built (null: none).
    std::shared_ptr<AdServices> services;

    std::shared_ptr<BannerView> bannerView;
    std::shared_ptr<InterstitialAd> interstitial, firstInterstitial;
    std::shared_ptr<RewardedAd> rewardBasedVideo;

    /// Overlay shown while an interstitial is coming (null: none).
    ObjectRef AdCanvas;
    bool isPreloading = false;
    std::shared_ptr<AsyncOperation> asyncOperation;

    // Per-build settings, read from the build configuration when the manager starts.
    std::string placementIdInter, placementIdFirstInter, placementIdRewarded;
    std::string gameId, mediationInterUnitId, mediationRewardedUnitId;
    bool IsTestADS = false;

    /// Coins paid per reward. Usually 20.
    int prizeAmount = 20;
    /// Played when coins are paid (set where the manager object is built).
    std::shared_ptr<AudioClip> coinsCheckout;
    /// 1: the next rewarded video tries the vendor network first; 0: the mediation network.
    int vendorRewardedFirst = 0;
    /// Interstitials try the vendor network first (the Huawei store).
    bool isVendorFirst = false;
    /// Shortest gap between the end of one advert and the next interstitial, in seconds. Usually 80.
    double waitSecoundsToNextAd = 80;
    bool isVendorInterstitialLoaded = false, isVendorRewardedLoaded = false, isVendorFirstInterLoaded = false;
    int retryAttemptMediationInter = 0, retryAttemptMediationRew = 0;
    bool isMediationInitialized = false;

    // Banner.
    void ShowBanner();
    void HideBanner() override;
    void DestroyBanner();
    void RequestBanner();

    // Consent and the banner network's full-screen adverts.
    void ConfigureConsent();
    void OnConsentInfoUpdated(const std::optional<std::string>& error);
    void RequestInterstitial();
    void RequestFirstInterstitial();
    void RequestRewardBasedVideo();

    // Mediation network.
    void InitMediation();
    void InitMediationInterAds();
    void LoadMediationInter();
    void InitMediationRewardedAds();
    void LoadRewardedAd();

    /// Loads `scenename` in the background and lets it replace the current scene once loaded.
    void PreloadScene(const std::string& scenename);
    /// Shows an interstitial 2 s of game time from now if the last advert is old enough.
    void VerifyShowIntersticialAds();
    /// True when no advert was seen yet or the last one ended at least waitSecoundsToNextAd ago.
    bool CanShowAdsNow();
    void ShowIntersticialAd();
    /// The first-launch interstitial, once per launch ("GameNewLoad" 1).
    void ShowFirstIntersticialAd();
    void ShowFirstInter();
    /// Records the end of an advert: the spacing starts again from now.
    void SetLastAdViewedDateTime();
    /// Shows the overlay; it hides itself after 4 s of real time.
    void EnableAdCanvas();
    void DisableAdCanvas();

    // Rewarded videos and payments.
    /// Shows a rewarded video on the first network that has one ready; networks take turns.
    void ShowRewardAd();
    /// The banner network's rewarded video exists and can be shown.
    bool isRewardedLoaded() const;
    /// Pays the win reward (see RewardWithCoins).
    void RewardPlayer();
    /// Pays prizeAmount into "PlayerMoney" as the shop does (a debt counts as 0), waits 1 s of game
    /// time, reloads the scene then active.
    Sequence RewardWithCoins();
    /// Sends the analytics milestone for the count in "TimesRewarded".
    void VerifyTimesRewarded();
    void playSfx(const std::shared_ptr<AudioClip>& clip);

    /// The banner calls other screens make: nothing happens without a manager or a banner.
    static void showBannerIfAny();
    /// PreloadScene on the manager, or a plain scene load when there is none.
    static void preloadSceneIfAny(const std::string& scenename);
    /// VerifyShowIntersticialAds on the manager, if there is one.
    static void verifyShowIntersticialAdsIfAny();
    /// ShowFirstIntersticialAd on the manager, if there is one.
    static void showFirstIntersticialAdIfAny();
    /// Starts RewardPlayer() (the coins are added before it returns); false when there is no instance.
    static bool rewardPlayerIfAny();
    /// Whether a vendor or banner-network rewarded video is ready (the menu's video button).
    static bool rewardedVideoReadyForButton();

    /// How many interstitials were asked for (whether or not a network had one).
    int interstitialRequests() const { return interstitialRequests_; }
    /// The store selector says this build is published to the Huawei store.
    static bool onHuaweiStore();

    // Vendor network listener.
    void OnInitializationComplete() override;
    void OnInitializationFailed(VendorInitError error, const std::string& message) override;
    void OnVendorAdLoaded(const std::string& placement) override;
    void OnVendorAdFailedToLoad(const std::string& placement, VendorLoadError error, const std::string& message) override;
    void OnVendorShowFailure(const std::string& placement, VendorShowError error, const std::string& message) override;
    void OnVendorShowStart(const std::string& placement) override;
    void OnVendorShowClick(const std::string& placement) override;
    void OnVendorShowComplete(const std::string& placement, VendorShowState state) override;

protected:
    /// Keeps the first manager and its object for the whole run; later copies remove themselves.
    void awake() override;
    /// Starts the networks (with their delays) and counts the launch.
    void start() override;
    /// Delivers the networks' callbacks that are due.
    void update() override;
    void onDestroy() override;

private:
    /// Marks the vendor placements named `placement` loaded or not; true when it is the rewarded one.
    bool markVendorLoaded(const std::string& placement, bool loaded);
    /// Loads one of the banner network's interstitials into `slot`; `reloadAfter` loads the regular one again once shown.
    void loadBannerInterstitial(std::shared_ptr<InterstitialAd>& slot, const char* unitKey, bool reloadAfter);
    void VerifyTimesKey();
    void onBannerNetworkInitialized();
    void onMediationInitialized();
    /// Pays for a watched video, once per video shown: "PlayerMoney" and "TimesRewarded" together.
    void payWatchedVideo(const std::string& how);
    bool showVendor(const std::string& placement, bool loaded);
    bool showMediationInter();
    bool showBannerInter(const std::shared_ptr<InterstitialAd>& ad);
    bool showVendorRewarded();
    bool showMediationRewarded();
    bool showBannerRewarded();
    Sequence afterRealSeconds(double seconds, std::function<void()> action);
    Sequence afterGameSeconds(double seconds, std::function<void()> action);
    Sequence reloadActiveSceneLater();

    int interstitialRequests_ = 0;
    bool started_ = false;
    /// A rewarded video is on screen and has not paid yet.
    bool rewardDue_ = false;
    /// The last ShowBanner or HideBanner asked for the banner to show (before any: it may).
    bool bannerWanted_ = true;
};

}  // namespace fb
