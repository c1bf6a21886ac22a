#pragma once
// The single advert manager. It owns the banner; screens show and hide it through the
// single instance. Until the advert networks are started there is no banner, and the
// banner calls do nothing. It also loads scenes ahead, spaces out full-screen adverts and
// pays the win reward (it survives scene loads, so the reward sequence outlives the match).
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

struct AsyncOperation;

/// A banner advert as the advert network offers it.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
};

class AdsManager : public Component {
public:
    static inline AdsManager* instance = nullptr;
    std::shared_ptr<BannerView> bannerView;

    /// Full-screen cover shown while an advert is due (none yet: null).
    ObjectRef AdCanvas;
    bool isPreloading = false;
    std::shared_ptr<AsyncOperation> asyncOperation;
    /// Shortest gap between two full-screen adverts, in seconds of wall time. Usually 80.
    int waitSecoundsToNextAd = 80;
    /// Coins paid for a single-player win.
    int prizeAmount = 20;
    /// Played when the reward is paid (set where the manager object is built).
    std::shared_ptr<AudioClip> coinsCheckout;
    /// The Samsung store's rating page was opened in this run.
    bool isRateShownThisTime = false;

    void ShowBanner();
    void HideBanner();
    void DestroyBanner();

    /// Loads `scenename` in the background and lets it replace the current scene once loaded.
    void PreloadScene(const std::string& scenename);
    /// Shows a full-screen advert 2 s of game time from now if the last one is old enough.
    void VerifyShowIntersticialAds();
    /// True when no advert was seen yet or the last one is at least waitSecoundsToNextAd old.
    bool CanShowAdsNow();
    void ShowIntersticialAd();
    /// Shows the advert cover; it hides itself after 4 s of real time.
    void EnableAdCanvas();
    void DisableAdCanvas();
    /// Pays the win reward (see RewardWithCoins).
    void RewardPlayer();
    /// Adds prizeAmount to "PlayerMoney", waits 1 s of game time, reloads the scene then active.
    Sequence RewardWithCoins();
    void playSfx(const std::shared_ptr<AudioClip>& clip);

    /// The banner calls other screens make: nothing happens without a manager or a banner.
    static void showBannerIfAny();
    static void hideBannerIfAny();
    /// PreloadScene on the manager, or a plain scene load when there is none.
    static void preloadSceneIfAny(const std::string& scenename);
    /// VerifyShowIntersticialAds on the manager, if there is one.
    static void verifyShowIntersticialAdsIfAny();
    /// Starts RewardPlayer() (the coins are added before it returns); false when there is no instance.
    static bool rewardPlayerIfAny();

    /// How many full-screen adverts were asked for (with no network none is shown).
    int interstitialRequests() const { return interstitialRequests_; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    Sequence showIntersticialAdLater(double seconds);
    Sequence disableAdCanvasLater(double seconds);
    int interstitialRequests_ = 0;
};

}  // namespace fb
