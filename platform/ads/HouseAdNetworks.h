#pragma once
// The game's own advert networks, for desktop builds where no advertising service exists.
// Each serves house adverts for the game itself through the same calls and callbacks a remote
// service would: a load completes after its delay, on a later frame; a shown advert is drawn by
// the game's AdPresenter; the consent answer is kept in the settings store. How each network
// fills, how long loads take and which loads and shows fail come from the build configuration
// (ads.banner.*, ads.mediation.*, ads.vendor.*).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdPresenter.h"

namespace fb {

class BuildConfig;

/// Deliveries of the networks, held until their time of real time has come.
class AdDispatcher {
public:
    /// Runs `action` from the first advanceTo() of a later frame at which `seconds` have passed.
    void after(double seconds, std::function<void()> action);
    /// Runs what is due at `now` (seconds of real time) and was asked for before `frame`, in order.
    void advanceTo(double now, uint64_t frame);
    size_t pending() const { return queue_.size(); }

private:
    struct Item {
        double due;
        uint64_t frame;
        uint64_t order;
        std::function<void()> action;
    };
    std::vector<Item> queue_;
    double now_ = 0.0;
    uint64_t frame_ = 0;
    uint64_t order_ = 0;
};

/// How one of the networks fills and fails.
struct HouseNetworkBehaviour {
    enum class Fill { Always, Never, Rate };
    Fill fill = Fill::Always;
    /// Share of loads that fill when fill is Rate, 0..1 (drawn from the seeded random numbers).
    double fillRate = 1.0;
    /// Seconds of real time a load takes. Usually 1 to 2.
    double loadDelaySeconds = 1.0;
    /// The first this many loads fail, and the first this many shows.
    int64_t loadFailures = 0;
    int64_t showFailures = 0;

    /// Reads ads.<network>.fill, fill_rate, load_delay_seconds, load_failures, show_failures.
    static HouseNetworkBehaviour fromConfig(const BuildConfig& config, const std::string& network);
};

/// What the game tells its house networks of itself, as a real service learns it from the game's
/// account there.
struct HouseAdsProduct {
    /// The vendor placement that plays rewarded videos (the others play interstitials).
    std::string rewardedPlacement;
    /// What a watched video reports as earned.
    AdReward reward;
};

/// The three networks and the consent service, sharing one dispatcher.
struct AdServices {
    AdDispatcher dispatcher;
    std::unique_ptr<ConsentService> consent;
    std::unique_ptr<BannerNetwork> banner;
    std::unique_ptr<MediationNetwork> mediation;
    std::unique_ptr<VendorNetwork> vendor;

    /// Delivers what is due. The owner calls it once per frame with real time and the frame number.
    void update(double realTime, uint64_t frame) { dispatcher.advanceTo(realTime, frame); }

    /// The house networks, configured from `config` (how they fill and fail), serving `product`
    /// and drawn through `presenter`, which must outlive them.
    static std::unique_ptr<AdServices> house(const BuildConfig& config, AdPresenter& presenter, HouseAdsProduct product);
};

/// Settings store key of the consent answer: 1 adverts allowed, 0 refused; absent until answered.
inline constexpr const char* kAdsConsentKey = "AdsConsent";

}  // namespace fb
