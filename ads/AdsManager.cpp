#include "ads/AdsManager.h"

#include <algorithm>
#include <cmath>

#include "names/SettingsKeys.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Clock.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "services/AppStoreConfigSelector.h"
#include "services/Wallet.h"

namespace fb {
namespace {

SettingsStore& store() { return Engine::current().settings(); }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

bool AdsManager::onHuaweiStore() { return AppStoreConfigSelector::currentStore() == StoreToAppPub::Huawei; }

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
    if (instance == this) {
        instance = nullptr;
        current = nullptr;
    }
}

void AdsManager::start() {
    if (instance != this || started_) return;
    started_ = true;
    DisableAdCanvas();
    isVendorFirst = onHuaweiStore();
    vendorRewardedFirst = isVendorFirst ? 1 : 0;

    const BuildConfig& config = BuildConfig::current();
    IsTestADS = config.getBool("ads.test_mode");
    gameId = config.getString("ads.vendor.game_id");
    placementIdInter = config.getString("ads.vendor.placement_interstitial");
    placementIdFirstInter = config.getString("ads.vendor.placement_first_interstitial");
    placementIdRewarded = config.getString("ads.vendor.placement_rewarded");
    mediationInterUnitId = config.getString("ads.mediation.interstitial_unit_id");
    mediationRewardedUnitId = config.getString("ads.mediation.rewarded_unit_id");

    if (services) {
        startSequence(afterRealSeconds(0.1, [this] { ConfigureConsent(); }));
        startSequence(afterRealSeconds(0.5, [this] {
            if (services) services->vendor->initialize(gameId, IsTestADS, this);
        }));
        startSequence(afterRealSeconds(1.7, [this] { InitMediation(); }));
    }
    // A desktop screen does not sleep while a window is open (SDL keeps the screen saver off).
    VerifyTimesKey();
}

void AdsManager::update() {
    if (services) services->update(Time::realtimeSinceStartup(), Engine::current().time().frameCount());
}

void AdsManager::VerifyTimesKey() {
    SettingsStore& s = store();
    if (s.hasKey(key::TimesPlayedCount))
        s.addInt(key::TimesPlayedCount, 1);
    else
        s.setInt(key::TimesPlayedCount, 100);
}

// ---- banner network and consent ------------------------------------------------------

void AdsManager::ConfigureConsent() {
    if (!services) return;
    ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    services->consent->update(params, [this](const std::optional<std::string>& error) { OnConsentInfoUpdated(error); });
}

void AdsManager::OnConsentInfoUpdated(const std::optional<std::string>& error) {
    if (error) {
        Log::error(*error);
        return;
    }
    services->consent->loadAndShowConsentFormIfRequired([this](const std::optional<std::string>& formError) {
        if (formError) {
            Log::error(*formError);
            return;
        }
        if (services->consent->canRequestAds()) services->banner->initialize([this] { onBannerNetworkInitialized(); });
    });
}

void AdsManager::onBannerNetworkInitialized() {
    Log::info("IS_BANNER______");
    startSequence(afterRealSeconds(2.0, [this] { RequestBanner(); }));
    startSequence(afterRealSeconds(2.5, [this] { RequestRewardBasedVideo(); }));
    startSequence(afterRealSeconds(3.0, [this] {
        RequestFirstInterstitial();
        RequestInterstitial();
    }));
}

void AdsManager::RequestBanner() {
    if (!services) return;
    DestroyBanner();
    const BuildConfig& c = BuildConfig::current();
    const std::string unit = c.getString(IsTestADS ? "ads.banner.test_banner_unit_id" : "ads.banner.banner_unit_id");
    bannerView = services->banner->createBanner(unit, BannerSize::Standard, BannerPosition::Top);
    bannerView->load();
    // A banner shows itself once filled: one asked for before a match hid the banners (or a
    // rating prompt did) must arrive hidden too.
    if (onHuaweiStore() || !bannerWanted_) bannerView->hide();
}

void AdsManager::ShowBanner() {
    bannerWanted_ = true;
    if (bannerView) bannerView->show();
}
void AdsManager::HideBanner() {
    bannerWanted_ = false;
    if (bannerView) bannerView->hide();
}
void AdsManager::DestroyBanner() {
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
}

void AdsManager::RequestInterstitial() {
    loadBannerInterstitial(interstitial, "ads.banner.interstitial_unit_id", true);
}

// The first-launch interstitial is shown at most once per run: no new load after it.
void AdsManager::RequestFirstInterstitial() {
    loadBannerInterstitial(firstInterstitial, "ads.banner.first_interstitial_unit_id", false);
}

void AdsManager::loadBannerInterstitial(std::shared_ptr<InterstitialAd>& slot, const char* unitKey, bool reloadAfter) {
    if (!services) return;
    if (slot) {
        slot->destroy();
        slot.reset();
    }
    Log::info("Loading the interstitial ad.");
    const std::string unit =
        BuildConfig::current().getString(IsTestADS ? "ads.banner.test_interstitial_unit_id" : unitKey);
    services->banner->loadInterstitial(unit, AdRequest{}, [this, &slot, reloadAfter](
                                                              std::shared_ptr<InterstitialAd> ad,
                                                              const std::optional<std::string>& error) {
        if (!ad || error) {
            Log::error("interstitial ad failed to load an ad with error : " + error.value_or("no advert"));
            return;
        }
        Log::info("Interstitial ad loaded.");
        slot = ad;
        ad->onAdFullScreenContentClosed = [this, reloadAfter] {
            SetLastAdViewedDateTime();
            if (reloadAfter) RequestInterstitial();
            Log::info("Interstitial ad full screen content closed.");
        };
        ad->onAdFullScreenContentFailed = [this, reloadAfter](const std::string& e) {
            SetLastAdViewedDateTime();
            if (reloadAfter) RequestInterstitial();
            Log::error("Interstitial ad failed to open full screen content with error : " + e);
        };
    });
}

void AdsManager::RequestRewardBasedVideo() {
    if (!services) return;
    if (rewardBasedVideo) {
        rewardBasedVideo->destroy();
        rewardBasedVideo.reset();
    }
    Log::info("Loading the rewarded ad.");
    const std::string unit =
        BuildConfig::current().getString(IsTestADS ? "ads.banner.test_rewarded_unit_id" : "ads.banner.rewarded_unit_id");
    services->banner->loadRewarded(unit, AdRequest{}, [this](std::shared_ptr<RewardedAd> ad,
                                                             const std::optional<std::string>& error) {
        if (!ad || error) {
            Log::error("Rewarded ad failed to load an ad with error : " + error.value_or("no advert"));
            return;
        }
        Log::info("Rewarded ad loaded with response : " + ad->responseInfo());
        rewardBasedVideo = ad;
        ad->onAdPaid = [](int64_t value, const std::string& currency) {
            Log::info("Rewarded ad paid " + std::to_string(value) + " " + currency + ".");
        };
        ad->onAdImpressionRecorded = [] { Log::info("Rewarded ad recorded an impression."); };
        ad->onAdClicked = [] { Log::info("Rewarded ad was clicked."); };
        ad->onAdFullScreenContentOpened = [] { Log::info("Rewarded ad full screen content opened."); };
        ad->onAdFullScreenContentClosed = [this] {
            rewardDue_ = false;
            SetLastAdViewedDateTime();
            RequestRewardBasedVideo();
            Log::info("Rewarded ad full screen content closed.");
        };
        ad->onAdFullScreenContentFailed = [this](const std::string& e) {
            rewardDue_ = false;
            SetLastAdViewedDateTime();
            RequestRewardBasedVideo();
            Log::error("Rewarded ad failed to open full screen content with error : " + e);
        };
    });
}

bool AdsManager::isRewardedLoaded() const { return rewardBasedVideo && rewardBasedVideo->canShowAd(); }

// ---- mediation network ---------------------------------------------------------------

void AdsManager::InitMediation() {
    if (!services) return;
    MediationNetwork& m = *services->mediation;
    m.onInitialized = [this] { onMediationInitialized(); };
    // The key is a secret of the build: it goes to the network and nowhere else.
    m.setSdkKey(BuildConfig::current().getString("ads.mediation.sdk_key"));
    m.setUserId(BuildConfig::current().getString("ads.mediation.user_id"));
    m.initialize();
}

void AdsManager::onMediationInitialized() {
    InitMediationInterAds();
    InitMediationRewardedAds();
    isMediationInitialized = true;
}

void AdsManager::InitMediationInterAds() {
    MediationAdEvents& e = services->mediation->interstitialEvents;
    e.onLoaded = [this](const std::string&) { retryAttemptMediationInter = 0; };
    e.onLoadFailed = [this](const std::string&, const std::string& error) {
        retryAttemptMediationInter += 1;
        const double delay = std::pow(2.0, std::min(6, retryAttemptMediationInter));
        Log::error("Mediation interstitial failed to load: " + error + "; again in " + formatNumber(delay) + " s");
        startSequence(afterGameSeconds(delay, [this] { LoadMediationInter(); }));
    };
    e.onDisplayFailed = [this](const std::string&, const std::string&) { LoadMediationInter(); };
    e.onHidden = [this](const std::string&) {
        SetLastAdViewedDateTime();
        LoadMediationInter();
    };
    e.onDisplayed = nullptr;
    e.onClicked = nullptr;
    LoadMediationInter();
}

void AdsManager::LoadMediationInter() {
    if (services) services->mediation->loadInterstitial(mediationInterUnitId);
}

void AdsManager::InitMediationRewardedAds() {
    MediationAdEvents& e = services->mediation->rewardedEvents;
    e.onLoaded = [this](const std::string&) { retryAttemptMediationRew = 0; };
    e.onLoadFailed = [this](const std::string&, const std::string& error) {
        retryAttemptMediationRew += 1;
        const double delay = std::pow(2.0, std::min(6, retryAttemptMediationRew));
        Log::error("Mediation rewarded video failed to load: " + error + "; again in " + formatNumber(delay) + " s");
        startSequence(afterGameSeconds(delay, [this] { LoadRewardedAd(); }));
    };
    e.onDisplayFailed = [this](const std::string&, const std::string&) {
        rewardDue_ = false;
        LoadRewardedAd();
    };
    e.onHidden = [this](const std::string&) {
        rewardDue_ = false;
        SetLastAdViewedDateTime();
        LoadRewardedAd();
    };
    e.onRewardReceived = [this](const std::string&, const AdReward&) {
        payWatchedVideo("Rewarded by the mediation network");
    };
    e.onDisplayed = nullptr;
    e.onClicked = nullptr;
    e.onRevenuePaid = nullptr;
    LoadRewardedAd();
}

void AdsManager::LoadRewardedAd() {
    if (services) services->mediation->loadRewardedAd(mediationRewardedUnitId);
}

// ---- vendor network ------------------------------------------------------------------

void AdsManager::OnInitializationComplete() {
    Log::info("[MonetizationManager] OnInitializationComplete");
    for (const std::string* p : {&placementIdInter, &placementIdFirstInter, &placementIdRewarded})
        services->vendor->load(*p, this);
}

void AdsManager::OnInitializationFailed(VendorInitError error, const std::string& message) {
    Log::error(std::string("[MonetizationManager] OnInitializationFailed: ") + toString(error) + " | " + message);
}

bool AdsManager::markVendorLoaded(const std::string& placement, bool loaded) {
    // Ids may be shared by two placements in a build's configuration: each that matches is marked.
    const std::string p = trimmed(placement);
    if (p == trimmed(placementIdInter)) isVendorInterstitialLoaded = loaded;
    if (p == trimmed(placementIdFirstInter)) isVendorFirstInterLoaded = loaded;
    const bool rewarded = p == trimmed(placementIdRewarded);
    if (rewarded) isVendorRewardedLoaded = loaded;
    return rewarded;
}

void AdsManager::OnVendorAdLoaded(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorAdLoaded: " + placement);
    markVendorLoaded(placement, true);
}

void AdsManager::OnVendorAdFailedToLoad(const std::string& placement, VendorLoadError error, const std::string& message) {
    Log::error("[MonetizationManager] OnVendorAdFailedToLoad | " + placement + " | " + toString(error) + " | " + message);
    markVendorLoaded(placement, false);
}

void AdsManager::OnVendorShowFailure(const std::string& placement, VendorShowError error, const std::string& message) {
    Log::error("[MonetizationManager] OnVendorShowFailure | " + placement + " | " + toString(error) + " | " + message);
    // The placement is not ready after a failed show: left marked, it would be chosen (and fail)
    // every time while the other networks were never asked. Load it again instead.
    if (markVendorLoaded(placement, false)) rewardDue_ = false;
    if (services) services->vendor->load(placement, this);
}

void AdsManager::OnVendorShowStart(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorShowStart: " + placement);
}

void AdsManager::OnVendorShowClick(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorShowClick: " + placement);
}

void AdsManager::OnVendorShowComplete(const std::string& placement, VendorShowState state) {
    Log::info("[MonetizationManager] OnVendorShowComplete: " + placement + " | " + toString(state));
    const std::string p = trimmed(placement);
    if (state == VendorShowState::Skipped) {
        SetLastAdViewedDateTime();
        if (p == trimmed(placementIdInter)) isVendorInterstitialLoaded = false;
    } else if (state == VendorShowState::Completed) {
        SetLastAdViewedDateTime();
        if (p == trimmed(placementIdRewarded)) {
            isVendorRewardedLoaded = false;
            payWatchedVideo("Rewarded by the vendor network");
        } else if (p == trimmed(placementIdInter)) {
            isVendorInterstitialLoaded = false;
        } else if (p == trimmed(placementIdFirstInter)) {
            isVendorFirstInterLoaded = false;
        }
    }
    // A placement once shown is empty whatever the state: it counts as not ready until the new
    // load arrives, or a skipped video would be offered (and fail) again.
    if (p == trimmed(placementIdInter)) isVendorInterstitialLoaded = false;
    if (p == trimmed(placementIdFirstInter)) isVendorFirstInterLoaded = false;
    if (p == trimmed(placementIdRewarded)) {
        isVendorRewardedLoaded = false;
        rewardDue_ = false;
    }
    if (services) services->vendor->load(placement, this);
}

// ---- spacing and interstitials -------------------------------------------------------

void AdsManager::SetLastAdViewedDateTime() {
    store().setString(key::LastAdViewedDateTime, Clock::localNow().toString());
    if (asyncOperation) asyncOperation->allowSceneActivation = true;
    DisableAdCanvas();
}

bool AdsManager::CanShowAdsNow() {
    SettingsStore& s = store();
    if (!s.hasKey(key::LastAdViewedDateTime)) return true;
    const std::string stored = s.getString(key::LastAdViewedDateTime);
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

void AdsManager::VerifyShowIntersticialAds() {
    if (CanShowAdsNow()) {
        EnableAdCanvas();
        isPreloading = false;
        startSequence(afterGameSeconds(2.0, [this] { ShowIntersticialAd(); }));
    } else {
        isPreloading = false;
        if (asyncOperation) asyncOperation->allowSceneActivation = true;
    }
}

bool AdsManager::showVendor(const std::string& placement, bool loaded) {
    if (!services || !loaded) return false;
    services->vendor->show(placement, this);
    return true;
}

bool AdsManager::showMediationInter() {
    if (!services || !isMediationInitialized || !services->mediation->isInterstitialReady(mediationInterUnitId))
        return false;
    services->mediation->showInterstitial(mediationInterUnitId);
    return true;
}

bool AdsManager::showBannerInter(const std::shared_ptr<InterstitialAd>& ad) {
    if (!ad || !ad->canShowAd()) return false;
    ad->show();
    return true;
}

void AdsManager::ShowIntersticialAd() {
    ++interstitialRequests_;
    bool shown = false;
    if (isVendorFirst) {
        shown = showVendor(placementIdInter, isVendorInterstitialLoaded) || showMediationInter() ||
                showBannerInter(interstitial);
    } else {
        shown = showMediationInter() || showBannerInter(interstitial) ||
                showVendor(placementIdInter, isVendorInterstitialLoaded);
    }
    if (!shown) Log::info("No interstitial ready");
}

void AdsManager::ShowFirstIntersticialAd() {
    SettingsStore& s = store();
    if (s.hasKey(key::GameNewLoad) && s.getInt(key::GameNewLoad) == 1) {
        s.setInt(key::GameNewLoad, 0);
        ShowFirstInter();
    }
}

void AdsManager::ShowFirstInter() {
    if (!CanShowAdsNow()) return;
    if (isVendorFirst) {
        if (!showVendor(placementIdFirstInter, isVendorFirstInterLoaded)) showBannerInter(firstInterstitial);
    } else {
        if (!showBannerInter(firstInterstitial)) showVendor(placementIdFirstInter, isVendorFirstInterLoaded);
    }
}

void AdsManager::EnableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get()) {
        canvas->setActive(true);
        startSequence(afterRealSeconds(4.0, [this] { DisableAdCanvas(); }));
    }
}

void AdsManager::DisableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get(); canvas && canvas->activeSelf()) canvas->setActive(false);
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

// ---- rewarded videos -----------------------------------------------------------------

bool AdsManager::showVendorRewarded() {
    if (!services || !isVendorRewardedLoaded) return false;
    rewardDue_ = true;
    services->vendor->show(placementIdRewarded, this);
    return true;
}

bool AdsManager::showMediationRewarded() {
    if (!services || !isMediationInitialized || !services->mediation->isRewardedAdReady(mediationRewardedUnitId))
        return false;
    rewardDue_ = true;
    services->mediation->showRewardedAd(mediationRewardedUnitId);
    return true;
}

bool AdsManager::showBannerRewarded() {
    if (!isRewardedLoaded()) return false;
    rewardDue_ = true;
    rewardBasedVideo->show([this](const AdReward&) {
        Log::info("KORVEL_Player_Rewarded");
        payWatchedVideo("Rewarded by the banner network");
    });
    return true;
}

void AdsManager::ShowRewardAd() {
    if (vendorRewardedFirst) {
        if (showVendorRewarded())
            vendorRewardedFirst = 0;
        else if (showMediationRewarded())
            vendorRewardedFirst = 1;
        else if (showBannerRewarded())
            vendorRewardedFirst = 0;
    } else {
        if (showMediationRewarded())
            vendorRewardedFirst = 1;
        else if (showVendorRewarded() || showBannerRewarded())
            vendorRewardedFirst = 0;
    }
}

void AdsManager::payWatchedVideo(const std::string& how) {
    // Networks may report one view twice; only the first report of a shown video pays.
    if (!rewardDue_) {
        Log::warning(how + ": reward already paid for this video");
        return;
    }
    rewardDue_ = false;
    SettingsStore& s = store();
    s.transaction([&] {
        startSequence(RewardWithCoins());  // adds the prize before its first wait
        s.addInt(key::TimesRewarded, 1);
    });
    Log::info(how);
    VerifyTimesRewarded();
}

void AdsManager::RewardPlayer() { startSequence(RewardWithCoins()); }

Sequence AdsManager::RewardWithCoins() {
    Wallet::pay(store(), prizeAmount);
    co_await waitSeconds(1.0);
    SceneManager::loadScene(SceneManager::activeSceneName());
    playSfx(coinsCheckout);
    Log::info("_____RewardWithCoins________");
}

void AdsManager::VerifyTimesRewarded() {
    SettingsStore& s = store();
    if (!s.hasKey(key::TimesRewarded)) {
        s.setInt(key::TimesRewarded, 0);
        return;
    }
    const int n = s.getInt(key::TimesRewarded);
    const std::string name = "KORVEL_TimesRewarded_" + std::to_string(n) + "_Times";
    Log::info(name);
    for (int milestone : {5, 10, 15, 20, 30, 50, 100})
        if (n == milestone) {
            Analytics::logEvent(name);
            Log::info(name);
        }
}

void AdsManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = getComponent<AudioSource>();
    if (!src || !clip) return;
    src->clip = clip;
    if (!src->isPlaying()) src->play();
}

Sequence AdsManager::afterRealSeconds(double seconds, std::function<void()> action) {
    co_await waitRealSeconds(seconds);
    action();
}

Sequence AdsManager::afterGameSeconds(double seconds, std::function<void()> action) {
    co_await waitSeconds(seconds);
    action();
}

// ---- calls from other screens --------------------------------------------------------

void AdsManager::showBannerIfAny() {
    if (instance) instance->ShowBanner();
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
void AdsManager::showFirstIntersticialAdIfAny() {
    if (instance) instance->ShowFirstIntersticialAd();
}
bool AdsManager::rewardPlayerIfAny() {
    if (!instance) return false;
    instance->RewardPlayer();
    return true;
}
bool AdsManager::rewardedVideoReadyForButton() {
    return instance && (instance->isRewardedLoaded() || instance->isVendorRewardedLoaded);
}

}  // namespace fb
