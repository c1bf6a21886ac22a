#pragma once
// What the game's own advert networks need from the screen: a full-screen advert, the banner
// strip and the consent form. The game draws them (it knows its pictures); the networks only
// say when and what.
#include <functional>
#include <string>

namespace fb {

struct FullScreenAd {
    enum class Kind { Interstitial, Rewarded };
    Kind kind = Kind::Interstitial;
    /// The network showing it, for the small print ("mediation network").
    std::string network;
    /// Seconds of real time before it may be closed (interstitial) or before it pays (rewarded).
    double seconds = 5.0;
    /// Sample advert of a test build: says so on screen.
    bool test = false;
};

enum class FullScreenEnd {
    Completed,  ///< watched to the end, then closed
    Skipped,    ///< closed before the countdown ended (rewarded videos only)
};

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    /// Puts the advert over everything; `ended` runs once when the player closes it. Returns false
    /// (and never calls `ended`) when it cannot be shown now, e.g. another one is up.
    virtual bool showFullScreen(const FullScreenAd& ad, std::function<void(FullScreenEnd)> ended) = 0;
    virtual bool fullScreenShowing() const = 0;
    /// Shows or hides the banner strip at the top of the screen.
    virtual void setBannerVisible(bool visible) = 0;
    /// Shows the consent form; `answered` runs once with true when the player allows adverts.
    virtual void showConsentForm(std::function<void(bool allowed)> answered) = 0;
};

}  // namespace fb
