/*
 * Decides whether and when adverts may show, and leaves the showing to AdNetworks. Consent is a
 * chain of callbacks, from update to form to permission, and the last link starts the banner
 * network. Full-screen adverts are spaced by a time kept in the settings store, which
 * SetLastAdViewedDateTime() writes and CanShowAdsNow() reads. Scene activation is released both
 * when an advert's end is recorded and when the spacing refuses one.
 */
#include "ads/AdPacing.h"

#include "ads/AdDelays.h"
#include "ads/AdNetworks.h"
#include "names/SettingsKeys.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Clock.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "services/AppStoreConfigSelector.h"
#include "services/SceneFlow.h"

namespace fb {
namespace {

SettingsStore& store() { return Engine::current().settings(); }

}  // namespace

bool AdPacing::onHuaweiStore() { return AppStoreConfigSelector::currentStore() == StoreToAppPub::Huawei; }

AdPacing::AdPacing(Component& host, AdNetworks& networks) : host_(host), networks_(networks) {}

// ---- consent -------------------------------------------------------------------------

void AdPacing::ConfigureConsent() {
    if (!networks_.services) return;
    ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    networks_.services->consent->update(params,
                                        [this](const std::optional<std::string>& error) { OnConsentInfoUpdated(error); });
}

void AdPacing::OnConsentInfoUpdated(const std::optional<std::string>& error) {
    // An error ends the chain, so the banner network is not started from it. The vendor and
    // mediation networks run on their own timers and do not wait for this.
    if (error) {
        Log::error(*error);
        return;
    }
    networks_.services->consent->loadAndShowConsentFormIfRequired([this](const std::optional<std::string>& formError) {
        if (formError) {
            Log::error(*formError);
            return;
        }
        // Asked after the form step, so that an answer just given by the player is taken into
        // account.
        if (networks_.services->consent->canRequestAds()) networks_.startBannerNetwork();
    });
}

// ---- banner --------------------------------------------------------------------------

void AdPacing::ShowBanner() {
    // The wish is kept even when no view exists yet, and onBannerLoading() applies it to a banner
    // created later.
    bannerWanted_ = true;
    if (networks_.bannerView) networks_.bannerView->show();
}

void AdPacing::HideBanner() {
    bannerWanted_ = false;
    if (networks_.bannerView) networks_.bannerView->hide();
}

void AdPacing::onBannerLoading(BannerView& banner) {
    if (onHuaweiStore() || !bannerWanted_) banner.hide();
}

// ---- spacing and interstitials -------------------------------------------------------

void AdPacing::SetLastAdViewedDateTime() {
    // Written as local time in text form. CanShowAdsNow() parses this text and compares it with
    // the same clock, so the two must change together.
    store().setString(key::LastAdViewedDateTime, Clock::localNow().toString());
    SceneFlow::allowSceneActivation();
    DisableAdCanvas();
}

bool AdPacing::CanShowAdsNow() {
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
    // The bound is inclusive: with a gap of 80, 79.9 s refuses and exactly 80 s allows.
    if (seconds >= waitSecoundsToNextAd) {
        Log::info("_____CanShowAdsNow_____");
        return true;
    }
    return false;
}

void AdPacing::VerifyShowIntersticialAds() {
    if (CanShowAdsNow()) {
        EnableAdCanvas();
        SceneFlow::isPreloading = false;
        // The overlay is already up during this wait. The spacing is not checked again when it
        // ends.
        afterGameSeconds(host_, 2.0, [this] { ShowIntersticialAd(); });
    } else {
        SceneFlow::isPreloading = false;
        SceneFlow::allowSceneActivation();
    }
}

// Does not check the spacing itself: a caller that wants it kept must ask CanShowAdsNow() first,
// as VerifyShowIntersticialAds() does.
void AdPacing::ShowIntersticialAd() {
    ++interstitialRequests_;
    AdNetworks& n = networks_;
    // Evaluation stops at the first network that accepts, so at most one is asked to show. The
    // order is vendor, mediation, banner when isVendorFirst is set, otherwise mediation, banner,
    // vendor.
    const bool shown = isVendorFirst
                           ? n.showVendorInterstitial() || n.showMediationInterstitial() || n.showBannerInterstitial()
                           : n.showMediationInterstitial() || n.showBannerInterstitial() || n.showVendorInterstitial();
    if (!shown) Log::info("No interstitial ready");
}

void AdPacing::ShowFirstIntersticialAd() {
    SettingsStore& s = store();
    if (s.hasKey(key::GameNewLoad) && s.getInt(key::GameNewLoad) == 1) {
        // Cleared before the attempt, so a second call in the same launch does nothing, whether or
        // not an advert appeared.
        s.setInt(key::GameNewLoad, 0);
        ShowFirstInter();
    }
}

// The mediation network has no first-launch interstitial.
void AdPacing::ShowFirstInter() {
    if (!CanShowAdsNow()) return;
    AdNetworks& n = networks_;
    if (isVendorFirst) {
        if (!n.showVendorFirstInterstitial()) n.showBannerFirstInterstitial();
    } else {
        if (!n.showBannerFirstInterstitial()) n.showVendorFirstInterstitial();
    }
}

void AdPacing::EnableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get()) {
        canvas->setActive(true);
        // Real time lets the overlay go even if the game is paused or no advert comes. If an
        // advert's end has hidden it already, the late call finds it inactive and does nothing.
        afterRealSeconds(host_, 4.0, [this] { DisableAdCanvas(); });
    }
}

void AdPacing::DisableAdCanvas() {
    if (GameObject* canvas = AdCanvas.get(); canvas && canvas->activeSelf()) canvas->setActive(false);
}

}  // namespace fb
