#pragma once
// The three advert networks as the game sees them, one interface per kind, with the calls,
// callbacks and events each offers: the banner network (with its consent service), the
// mediation network and the vendor network. Every callback arrives later, on the main thread,
// from AdServices::update(); none is ever called from inside the call that asked for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fb {

// ---- banner network ------------------------------------------------------------------

/// A banner advert. After load() it appears once filled unless hidden; hide() and show() switch it.
class BannerView {
public:
    virtual ~BannerView() = default;
    /// Starts loading (a banner made ready needs nothing).
    virtual void load() {}
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
};

enum class BannerSize { Standard };
enum class BannerPosition { Top, Bottom };

/// Extra targeting of a load (none used by this game).
struct AdRequest {};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual bool canShowAd() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(const std::string& error)> onAdFullScreenContentFailed;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual bool canShowAd() const = 0;
    /// `rewarded` runs when the video was watched to the end.
    virtual void show(std::function<void(const AdReward&)> rewarded) = 0;
    virtual void destroy() = 0;
    /// Which network and unit served the advert.
    virtual std::string responseInfo() const = 0;
    std::function<void(int64_t valueMicros, const std::string& currencyCode)> onAdPaid;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(const std::string& error)> onAdFullScreenContentFailed;
};

class BannerNetwork {
public:
    virtual ~BannerNetwork() = default;
    virtual void initialize(std::function<void()> done) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size, BannerPosition at) = 0;
    /// `done` gets the advert, or null and the error text.
    virtual void loadInterstitial(const std::string& unitId, const AdRequest& request,
                                  std::function<void(std::shared_ptr<InterstitialAd>, std::optional<std::string>)> done) = 0;
    virtual void loadRewarded(const std::string& unitId, const AdRequest& request,
                              std::function<void(std::shared_ptr<RewardedAd>, std::optional<std::string>)> done) = 0;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

/// The banner network's user-consent service.
class ConsentService {
public:
    virtual ~ConsentService() = default;
    /// Refreshes what the user has agreed to; `done` gets an error text on failure.
    virtual void update(const ConsentRequestParameters& params, std::function<void(std::optional<std::string>)> done) = 0;
    /// Shows the consent form when the user has to answer one; `dismissed` runs after (or at once).
    virtual void loadAndShowConsentFormIfRequired(std::function<void(std::optional<std::string>)> dismissed) = 0;
    virtual bool canRequestAds() const = 0;
};

// ---- mediation network ---------------------------------------------------------------

/// Events of one advert kind on the mediation network, each with the ad unit id.
struct MediationAdEvents {
    std::function<void(const std::string& unit)> onLoaded;
    std::function<void(const std::string& unit, const std::string& error)> onLoadFailed;
    std::function<void(const std::string& unit)> onDisplayed;
    std::function<void(const std::string& unit, const std::string& error)> onDisplayFailed;
    std::function<void(const std::string& unit)> onClicked;
    std::function<void(const std::string& unit)> onHidden;
    /// Rewarded videos only.
    std::function<void(const std::string& unit, double revenue)> onRevenuePaid;
    std::function<void(const std::string& unit, const AdReward& reward)> onRewardReceived;
};

class MediationNetwork {
public:
    virtual ~MediationNetwork() = default;
    std::function<void()> onInitialized;
    MediationAdEvents interstitialEvents;
    MediationAdEvents rewardedEvents;

    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void initialize() = 0;
    virtual void loadInterstitial(const std::string& unit) = 0;
    virtual bool isInterstitialReady(const std::string& unit) const = 0;
    virtual void showInterstitial(const std::string& unit) = 0;
    virtual void loadRewardedAd(const std::string& unit) = 0;
    virtual bool isRewardedAdReady(const std::string& unit) const = 0;
    virtual void showRewardedAd(const std::string& unit) = 0;
};

// ---- vendor network ------------------------------------------------------------------

enum class VendorInitError { Internal, InvalidArgument };
enum class VendorLoadError { Unknown, Initialize, NoFill, Internal, InvalidArgument, Timeout };
enum class VendorShowError { NotInitialized, NotReady, VideoPlayerError, AlreadyShowing, Internal };
enum class VendorShowState { Completed, Skipped, Unknown };

const char* toString(VendorInitError e);
const char* toString(VendorLoadError e);
const char* toString(VendorShowError e);
const char* toString(VendorShowState s);

class VendorInitializationListener {
public:
    virtual ~VendorInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(VendorInitError error, const std::string& message) = 0;
};

class VendorLoadListener {
public:
    virtual ~VendorLoadListener() = default;
    virtual void OnVendorAdLoaded(const std::string& placement) = 0;
    virtual void OnVendorAdFailedToLoad(const std::string& placement, VendorLoadError error, const std::string& message) = 0;
};

class VendorShowListener {
public:
    virtual ~VendorShowListener() = default;
    virtual void OnVendorShowFailure(const std::string& placement, VendorShowError error, const std::string& message) = 0;
    virtual void OnVendorShowStart(const std::string& placement) = 0;
    virtual void OnVendorShowClick(const std::string& placement) = 0;
    virtual void OnVendorShowComplete(const std::string& placement, VendorShowState state) = 0;
};

/// Listeners must outlive the network (they are called later, from AdServices::update()).
class VendorNetwork {
public:
    virtual ~VendorNetwork() = default;
    virtual void initialize(const std::string& gameId, bool testMode, VendorInitializationListener* listener) = 0;
    virtual void load(const std::string& placement, VendorLoadListener* listener) = 0;
    virtual void show(const std::string& placement, VendorShowListener* listener) = 0;
};

}  // namespace fb
