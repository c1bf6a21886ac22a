/*
 * Drives three advert networks from start-up through loading to showing, and turns their callbacks
 * into the owner's hooks. The vendor and mediation networks start on timers set by start(), the
 * banner network when startBannerNetwork() is called. Each network's initialization callback leads
 * to its first loads; later callbacks update what is ready and ask for replacements. The show
 * methods return false when their network has nothing ready, so a caller can chain them as
 * fallbacks. Delays and network callbacks capture `this`, so the object must outlive them.
 */
#include "ads/AdNetworks.h"

#include <algorithm>
#include <cmath>

#include "ads/AdDelays.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

// Strips blanks and line ends from both ends, so " id\n" compares equal to "id". A text of blanks
// alone is answered early, because substr would throw on npos.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

AdNetworks::AdNetworks(Component& host) : host_(host) {}
AdNetworks::~AdNetworks() = default;

// The owner may leave a hook unset. Calling an empty std::function throws, hence the test here and
// in videoOver().
void AdNetworks::advertEnded() {
    if (onAdvertEnded) onAdvertEnded();
}

void AdNetworks::videoOver() {
    if (onVideoOver) onVideoOver();
}

void AdNetworks::start() {
    // Read before the test of `services`, so the ids are filled in even when there are no
    // networks.
    units = AdUnits::fromConfig(BuildConfig::current());
    if (!services) return;
    // `services` is tested again when the delay ends, since it is a public pointer that may have
    // been reset meanwhile. Passing `this` makes this object the listener that hears whether the
    // start succeeded.
    afterRealSeconds(host_, 0.5, [this] {
        if (services) services->vendor->initialize(units.gameId, units.IsTestADS, this);
    });
    afterRealSeconds(host_, 1.7, [this] { InitMediation(); });
}

void AdNetworks::update() {
    // The networks are given real time, so their clock runs on while the game is paused.
    if (services) services->update(Time::realtimeSinceStartup(), Engine::current().time().frameCount());
}

// ---- banner network ------------------------------------------------------------------

void AdNetworks::startBannerNetwork() {
    // `services` must be set before this is called; the consent callback that calls it has already
    // used it.
    services->banner->initialize([this] { onBannerNetworkInitialized(); });
}

void AdNetworks::onBannerNetworkInitialized() {
    Log::info("IS_BANNER______");
    // The first loads are spread out: the banner after 2 s, the rewarded video after 2.5 s, both
    // interstitials after 3 s. Each delay counts from this callback, not from the one before it.
    afterRealSeconds(host_, 2.0, [this] { RequestBanner(); });
    afterRealSeconds(host_, 2.5, [this] { RequestRewardBasedVideo(); });
    afterRealSeconds(host_, 3.0, [this] {
        RequestFirstInterstitial();
        RequestInterstitial();
    });
}

void AdNetworks::RequestBanner() {
    if (!services) return;
    // The old view goes before the new one is created, so this object holds one banner at a time.
    DestroyBanner();
    bannerView = services->banner->createBanner(units.bannerUnitId, BannerSize::Standard, BannerPosition::Top);
    bannerView->load();
    // The owner gets the new view here so that it can hide it; AdPacing::onBannerLoading() takes
    // such a view.
    if (onBannerLoading) onBannerLoading(*bannerView);
}

void AdNetworks::DestroyBanner() {
    if (bannerView) {
        bannerView->destroy();
        // A null pointer is what ShowBanner() and HideBanner() in AdPacing take to mean that there
        // is no view to act on.
        bannerView.reset();
    }
}

void AdNetworks::RequestInterstitial() { loadBannerInterstitial(interstitial, units.interstitialUnitId, true); }

void AdNetworks::RequestFirstInterstitial() {
    loadBannerInterstitial(firstInterstitial, units.firstInterstitialUnitId, false);
}

// The load callback keeps `slot` by reference and may run after this method has returned. `slot`
// must therefore be a member of this object; a caller's local pointer would be left dangling.
void AdNetworks::loadBannerInterstitial(std::shared_ptr<InterstitialAd>& slot, const std::string& unit, bool reloadAfter) {
    if (!services) return;
    // The old advert is dropped before the request, so the slot stays null while the load runs and
    // also if it fails. showBannerInter() then answers false.
    if (slot) {
        slot->destroy();
        slot.reset();
    }
    Log::info("Loading the interstitial ad.");
    services->banner->loadInterstitial(unit, AdRequest{}, [this, &slot, reloadAfter](
                                                              std::shared_ptr<InterstitialAd> ad,
                                                              const std::optional<std::string>& error) {
        // A null advert counts as a failure even without an error, and value_or supplies the text
        // for that case.
        if (!ad || error) {
            Log::error("interstitial ad failed to load an ad with error : " + error.value_or("no advert"));
            return;
        }
        Log::info("Interstitial ad loaded.");
        slot = ad;
        // The handlers are attached as soon as the advert arrives, before a show can find it ready
        // with none set. The end is reported to the owner before a replacement is requested.
        ad->onAdFullScreenContentClosed = [this, reloadAfter] {
            advertEnded();
            if (reloadAfter) RequestInterstitial();
            Log::info("Interstitial ad full screen content closed.");
        };
        // A failure to open is treated like a close: the owner still hears that the advert ended,
        // and the regular interstitial is replaced by a new load.
        ad->onAdFullScreenContentFailed = [this, reloadAfter](const std::string& e) {
            advertEnded();
            if (reloadAfter) RequestInterstitial();
            Log::error("Interstitial ad failed to open full screen content with error : " + e);
        };
    });
}

void AdNetworks::RequestRewardBasedVideo() {
    if (!services) return;
    // As with the interstitials, the old video is given up first, so isRewardedLoaded() is false
    // until the new one arrives.
    if (rewardBasedVideo) {
        rewardBasedVideo->destroy();
        rewardBasedVideo.reset();
    }
    Log::info("Loading the rewarded ad.");
    services->banner->loadRewarded(units.rewardedUnitId, AdRequest{}, [this](std::shared_ptr<RewardedAd> ad,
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
        // videoOver() comes before advertEnded(), so the claim to a reward is closed before the
        // owner acts on the end of the advert. The reward itself is reported by the callback given
        // to show(), not here.
        ad->onAdFullScreenContentClosed = [this] {
            videoOver();
            advertEnded();
            RequestRewardBasedVideo();
            Log::info("Rewarded ad full screen content closed.");
        };
        // A video that could not open earns nothing: the claim is withdrawn as on a close, and
        // another video is requested.
        ad->onAdFullScreenContentFailed = [this](const std::string& e) {
            videoOver();
            advertEnded();
            RequestRewardBasedVideo();
            Log::error("Rewarded ad failed to open full screen content with error : " + e);
        };
    });
}

// The pointer stays set after a load, so canShowAd() has to say whether the advert can still be
// used.
bool AdNetworks::isRewardedLoaded() const { return rewardBasedVideo && rewardBasedVideo->canShowAd(); }

// ---- mediation network ---------------------------------------------------------------

void AdNetworks::InitMediation() {
    if (!services) return;
    MediationNetwork& m = *services->mediation;
    // The handler, key and user id are all set before initialize(), so a completion reported from
    // within that call still finds its handler.
    m.onInitialized = [this] { onMediationInitialized(); };
    m.setSdkKey(units.mediationSdkKey);
    m.setUserId(units.mediationUserId);
    m.initialize();
}

void AdNetworks::onMediationInitialized() {
    InitMediationInterAds();
    InitMediationRewardedAds();
    // Raised after the handlers are in place and the first loads requested. Until then both
    // mediation shows return false without asking the network.
    isMediationInitialized = true;
}

void AdNetworks::retryMediationLoad(int& attempts, const char* what, const std::string& error, void (AdNetworks::*load)()) {
    attempts += 1;
    // The counter has already gone up, so the first failure waits 2^1 = 2 s and the third 2^3 = 8
    // s. From the sixth on the exponent is held at 6 and the wait at 64 s, though `attempts` goes
    // on counting.
    const double delay = std::pow(2.0, std::min(6, attempts));
    Log::error(std::string("Mediation ") + what + " failed to load: " + error + "; again in " + formatNumber(delay) + " s");
    // `load` is a member pointer, which lets interstitials and rewarded videos share this back-off
    // while each keeps its own counter.
    afterGameSeconds(host_, delay, [this, load] { (this->*load)(); });
}

void AdNetworks::InitMediationInterAds() {
    // This refers to the network's own event set, so the handlers serve all later interstitial
    // loads and need no renewal. They must be set before the first load below.
    MediationAdEvents& e = services->mediation->interstitialEvents;
    // A successful load ends the run of failures, so the next one starts again at 2 s.
    e.onLoaded = [this](const std::string&) { retryAttemptMediationInter = 0; };
    e.onLoadFailed = [this](const std::string&, const std::string& error) {
        retryMediationLoad(retryAttemptMediationInter, "interstitial", error, &AdNetworks::LoadMediationInter);
    };
    // A failed display asks for another advert at once; the growing delay applies to failed loads.
    e.onDisplayFailed = [this](const std::string&, const std::string&) { LoadMediationInter(); };
    e.onHidden = [this](const std::string&) {
        advertEnded();
        LoadMediationInter();
    };
    e.onDisplayed = nullptr;
    e.onClicked = nullptr;
    LoadMediationInter();
}

void AdNetworks::LoadMediationInter() {
    if (services) services->mediation->loadInterstitial(units.mediationInterUnitId);
}

void AdNetworks::InitMediationRewardedAds() {
    MediationAdEvents& e = services->mediation->rewardedEvents;
    e.onLoaded = [this](const std::string&) { retryAttemptMediationRew = 0; };
    e.onLoadFailed = [this](const std::string&, const std::string& error) {
        retryMediationLoad(retryAttemptMediationRew, "rewarded video", error, &AdNetworks::LoadRewardedAd);
    };
    // The video never played, so the claim to its reward is withdrawn before another is loaded.
    e.onDisplayFailed = [this](const std::string&, const std::string&) {
        videoOver();
        LoadRewardedAd();
    };
    e.onHidden = [this](const std::string&) {
        videoOver();
        advertEnded();
        LoadRewardedAd();
    };
    // The reward has its own event, apart from onHidden. The AdReward is not passed on: the owner
    // learns which network reported, and the amount is decided elsewhere.
    e.onRewardReceived = [this](const std::string&, const AdReward&) {
        if (onVideoRewarded) onVideoRewarded("Rewarded by the mediation network");
    };
    e.onDisplayed = nullptr;
    e.onClicked = nullptr;
    e.onRevenuePaid = nullptr;
    LoadRewardedAd();
}

void AdNetworks::LoadRewardedAd() {
    if (services) services->mediation->loadRewardedAd(units.mediationRewardedUnitId);
}

// ---- vendor network ------------------------------------------------------------------

void AdNetworks::OnInitializationComplete() {
    Log::info("[MonetizationManager] OnInitializationComplete");
    // Pointers avoid copying the three ids. Each load is answered through OnVendorAdLoaded() or
    // OnVendorAdFailedToLoad(), which set the ready flags.
    for (const std::string* p : {&units.placementIdInter, &units.placementIdFirstInter, &units.placementIdRewarded})
        services->vendor->load(*p, this);
}

void AdNetworks::OnInitializationFailed(VendorInitError error, const std::string& message) {
    Log::error(std::string("[MonetizationManager] OnInitializationFailed: ") + toString(error) + " | " + message);
}

bool AdNetworks::markVendorLoaded(const std::string& placement, bool loaded) {
    // Ids may be shared by two placements in a build's configuration: each that matches is marked.
    const std::string p = trimmed(placement);
    if (p == trimmed(units.placementIdInter)) isVendorInterstitialLoaded = loaded;
    if (p == trimmed(units.placementIdFirstInter)) isVendorFirstInterLoaded = loaded;
    // If the regular and rewarded ids are both "video", a report for " video " changes both flags
    // and returns true. The result depends on the id alone, not on `loaded`.
    const bool rewarded = p == trimmed(units.placementIdRewarded);
    if (rewarded) isVendorRewardedLoaded = loaded;
    return rewarded;
}

void AdNetworks::OnVendorAdLoaded(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorAdLoaded: " + placement);
    // The result is ignored, as a load says nothing about a video on screen; only a failed show
    // uses it.
    markVendorLoaded(placement, true);
}

void AdNetworks::OnVendorAdFailedToLoad(const std::string& placement, VendorLoadError error, const std::string& message) {
    Log::error("[MonetizationManager] OnVendorAdFailedToLoad | " + placement + " | " + toString(error) + " | " + message);
    markVendorLoaded(placement, false);
}

void AdNetworks::OnVendorShowFailure(const std::string& placement, VendorShowError error, const std::string& message) {
    Log::error("[MonetizationManager] OnVendorShowFailure | " + placement + " | " + toString(error) + " | " + message);
    // The placement is not ready after a failed show: left marked, it would be chosen (and fail)
    // every time while the other networks were never asked. Load it again instead.
    if (markVendorLoaded(placement, false)) videoOver();
    // The id goes back as the network gave it, untrimmed. The flag stays down until this load is
    // answered.
    if (services) services->vendor->load(placement, this);
}

void AdNetworks::OnVendorShowStart(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorShowStart: " + placement);
}

void AdNetworks::OnVendorShowClick(const std::string& placement) {
    Log::info("[MonetizationManager] OnVendorShowClick: " + placement);
}

// Reports the end and any reward first, then clears the placement and loads it again. For a
// watched video the order is advertEnded(), onVideoRewarded, videoOver(). Moving videoOver() ahead
// of the reward would close the claim in AdRewards before it could be paid.
void AdNetworks::OnVendorShowComplete(const std::string& placement, VendorShowState state) {
    Log::info("[MonetizationManager] OnVendorShowComplete: " + placement + " | " + toString(state));
    const std::string p = trimmed(placement);
    // A skipped advert still counts as ended, so the owner hears of it, but it earns no reward.
    if (state == VendorShowState::Skipped) {
        advertEnded();
        if (p == trimmed(units.placementIdInter)) isVendorInterstitialLoaded = false;
    } else if (state == VendorShowState::Completed) {
        advertEnded();
        // The rewarded id is tested first in this chain: if an interstitial shares it, a completed
        // show counts as a rewarded video.
        if (p == trimmed(units.placementIdRewarded)) {
            isVendorRewardedLoaded = false;
            if (onVideoRewarded) onVideoRewarded("Rewarded by the vendor network");
        } else if (p == trimmed(units.placementIdInter)) {
            isVendorInterstitialLoaded = false;
        } else if (p == trimmed(units.placementIdFirstInter)) {
            isVendorFirstInterLoaded = false;
        }
    }
    // A placement once shown is empty whatever the state: it counts as not ready until the new
    // load arrives, or a skipped video would be offered (and fail) again.
    if (p == trimmed(units.placementIdInter)) isVendorInterstitialLoaded = false;
    if (p == trimmed(units.placementIdFirstInter)) isVendorFirstInterLoaded = false;
    // A separate test, not an else, so that a shared id clears each flag it matches. It also
    // closes the claim of a skipped video.
    if (p == trimmed(units.placementIdRewarded)) {
        isVendorRewardedLoaded = false;
        videoOver();
    }
    if (services) services->vendor->load(placement, this);
}

// ---- shows ---------------------------------------------------------------------------

bool AdNetworks::showVendor(const std::string& placement, bool loaded) {
    // True means that the network was asked, not that the advert appeared; a failure arrives later
    // in OnVendorShowFailure(). The flag stays up until a show callback clears it.
    if (!services || !loaded) return false;
    services->vendor->show(placement, this);
    return true;
}

bool AdNetworks::showBannerInter(const std::shared_ptr<InterstitialAd>& ad) {
    // Readiness is asked at the moment of the show, because an advert loaded earlier may no longer
    // be usable.
    if (!ad || !ad->canShowAd()) return false;
    ad->show();
    return true;
}

bool AdNetworks::showVendorInterstitial() { return showVendor(units.placementIdInter, isVendorInterstitialLoaded); }
bool AdNetworks::showVendorFirstInterstitial() {
    return showVendor(units.placementIdFirstInter, isVendorFirstInterLoaded);
}
bool AdNetworks::showVendorRewarded() { return showVendor(units.placementIdRewarded, isVendorRewardedLoaded); }
bool AdNetworks::showBannerInterstitial() { return showBannerInter(interstitial); }
bool AdNetworks::showBannerFirstInterstitial() { return showBannerInter(firstInterstitial); }

bool AdNetworks::showMediationInterstitial() {
    // Mediation keeps no ready flag here, unlike the vendor network: it is asked directly, and
    // only after its start-up has finished.
    if (!services || !isMediationInitialized || !services->mediation->isInterstitialReady(units.mediationInterUnitId))
        return false;
    services->mediation->showInterstitial(units.mediationInterUnitId);
    return true;
}

bool AdNetworks::showMediationRewarded() {
    if (!services || !isMediationInitialized || !services->mediation->isRewardedAdReady(units.mediationRewardedUnitId))
        return false;
    services->mediation->showRewardedAd(units.mediationRewardedUnitId);
    return true;
}

bool AdNetworks::showBannerRewarded() {
    // Also guards the pointer used below, as isRewardedLoaded() is false when there is no video.
    if (!isRewardedLoaded()) return false;
    // This callback belongs to this one show and is the banner network's only report of a reward.
    rewardBasedVideo->show([this](const AdReward&) {
        Log::info("KORVEL_Player_Rewarded");
        if (onVideoRewarded) onVideoRewarded("Rewarded by the banner network");
    });
    return true;
}

}  // namespace fb
