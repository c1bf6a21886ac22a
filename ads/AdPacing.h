#pragma once
// Whether and when adverts may show: the player's consent (which alone decides whether the banner
// network starts), the banner's wanted state, the spacing of full-screen adverts (80 s from the
// end of the last advert of any kind) with the order the networks are asked in, and the "ADVERT
// COMING UP..." overlay for the 2 s before an interstitial.
#include <optional>
#include <string>

#include "platform/core/Ref.h"

namespace fb {

class AdNetworks;
class BannerView;
class Component;

class AdPacing {
public:
    /// `host` runs the delays (the advert manager); `networks` shows what is allowed.
    AdPacing(Component& host, AdNetworks& networks);

    /// Overlay shown while an interstitial is coming (null: none).
    ObjectRef AdCanvas;
    /// Interstitials try the vendor network first (the Huawei store).
    bool isVendorFirst = false;
    /// Shortest gap between the end of one advert and the next interstitial, in seconds. Usually 80.
    double waitSecoundsToNextAd = 80;

    // Consent: the banner network starts only when it allows adverts.
    void ConfigureConsent();
    void OnConsentInfoUpdated(const std::optional<std::string>& error);

    // Banner.
    void ShowBanner();
    void HideBanner();
    /// A banner shows itself once filled: one asked for after the banners were hidden (a match
    /// started, or a rating prompt opened), or on the Huawei store, must arrive hidden.
    void onBannerLoading(BannerView& banner);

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

    /// How many interstitials were asked for (whether or not a network had one).
    int interstitialRequests() const { return interstitialRequests_; }
    /// The store selector says this build is published to the Huawei store.
    static bool onHuaweiStore();

private:
    Component& host_;
    AdNetworks& networks_;
    int interstitialRequests_ = 0;
    /// The last ShowBanner or HideBanner asked for the banner to show (before any: it may).
    bool bannerWanted_ = true;
};

}  // namespace fb
