/*
 * Lists the advert configuration keys with their built-in values and reads them into one AdUnits.
 * kAdUnitKeys and fromConfig() are tied together only by the key strings, so a key renamed in one
 * has to be renamed in the other. fromConfig() reads the test flag first, since it decides which
 * banner-network keys are read, and returns a plain copy of the values.
 */
#include "ads/AdUnits.h"

#include "platform/services/BuildConfig.h"

namespace fb {
namespace {

// Each entry gives a key, its built-in value and a description. The texts are wrapped in
// std::string because a bare literal is a pointer, which C++ converts to bool more readily than to
// a string class, and ads.test_mode shows that the value may be a bool.
const BuildConfig::Declare kAdUnitKeys({
    {"ads.test_mode", false, "adverts in test mode (sample unit ids, vendor network in test mode)"},
    {"ads.banner.banner_unit_id", std::string("fb-app-pub-4719305826419073/3816402957"), "banner network: banner unit"},
    {"ads.banner.interstitial_unit_id", std::string("fb-app-pub-4719305826419073/7265019348"),
     "banner network: interstitial unit"},
    {"ads.banner.first_interstitial_unit_id", std::string("fb-app-pub-4719305826419073/5093817264"),
     "banner network: first-launch interstitial unit"},
    {"ads.banner.rewarded_unit_id", std::string("fb-app-pub-4719305826419073/2648173905"),
     "banner network: rewarded video unit"},
    {"ads.banner.test_banner_unit_id", std::string("fb-app-pub-0000000000000000/0000000001"),
     "banner network: sample banner unit (test mode)"},
    {"ads.banner.test_interstitial_unit_id", std::string("fb-app-pub-0000000000000000/0000000002"),
     "banner network: sample interstitial unit (test mode)"},
    {"ads.banner.test_rewarded_unit_id", std::string("fb-app-pub-0000000000000000/0000000003"),
     "banner network: sample rewarded unit (test mode)"},
    {"ads.mediation.sdk_key",
     std::string("Fb7qK2mX9vR4tL8wN3pZ6sJ1dH5gC0yU_aE7bQ2nM9kV4xT8rW3oP6iS1lF5jD0hG_zY7cB2uA9eN4mK8qX3tR"),
     "mediation network: SDK key", true},
    {"ads.mediation.user_id", std::string("USER_ID"), "mediation network: user id"},
    {"ads.mediation.interstitial_unit_id", std::string("3f9a1c07d2e84b65"), "mediation network: interstitial unit"},
    {"ads.mediation.rewarded_unit_id", std::string("8b2e6d41f0c39a57"), "mediation network: rewarded unit"},
    {"ads.vendor.game_id", std::string("4817263"), "vendor network: game id"},
    {"ads.vendor.placement_interstitial", std::string("Interstitial_Android"), "vendor network: interstitial placement"},
    {"ads.vendor.placement_first_interstitial", std::string("FirstInterstitial_Android"),
     "vendor network: first-launch interstitial placement"},
    {"ads.vendor.placement_rewarded", std::string("Rewarded_Android"), "vendor network: rewarded video placement"},
});

}  // namespace

AdUnits AdUnits::fromConfig(const BuildConfig& c) {
    AdUnits u;
    u.IsTestADS = c.getBool("ads.test_mode");
    const bool test = u.IsTestADS;
    u.bannerUnitId = c.getString(test ? "ads.banner.test_banner_unit_id" : "ads.banner.banner_unit_id");
    u.interstitialUnitId = c.getString(test ? "ads.banner.test_interstitial_unit_id" : "ads.banner.interstitial_unit_id");
    // No separate sample key exists for the first launch, so with the flag on this equals
    // interstitialUnitId; with it off the two come from different keys.
    u.firstInterstitialUnitId =
        c.getString(test ? "ads.banner.test_interstitial_unit_id" : "ads.banner.first_interstitial_unit_id");
    u.rewardedUnitId = c.getString(test ? "ads.banner.test_rewarded_unit_id" : "ads.banner.rewarded_unit_id");
    // From here on the same keys are read in both modes, so for these two networks IsTestADS is
    // the only sign of test mode that the result carries.
    u.mediationSdkKey = c.getString("ads.mediation.sdk_key");
    u.mediationUserId = c.getString("ads.mediation.user_id");
    u.mediationInterUnitId = c.getString("ads.mediation.interstitial_unit_id");
    u.mediationRewardedUnitId = c.getString("ads.mediation.rewarded_unit_id");
    u.gameId = c.getString("ads.vendor.game_id");
    u.placementIdInter = c.getString("ads.vendor.placement_interstitial");
    u.placementIdFirstInter = c.getString("ads.vendor.placement_first_interstitial");
    u.placementIdRewarded = c.getString("ads.vendor.placement_rewarded");
    return u;
}

}  // namespace fb
