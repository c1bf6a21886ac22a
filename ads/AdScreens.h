#pragma once
// What the game's own advert networks put on screen: the full-screen house advert (a title, a
// picture, a countdown and a close button), the banner strip at the top and the consent form.
// It sits on the advert manager's object, so all three outlive scene loads, and draws over every
// screen. Time in an advert is real time; the game behind it stands still until it closes.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/ads/AdPresenter.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace fb {

class Label;
class Button;

class AdScreens : public Component, public AdPresenter {
public:
    /// Pictures, set where the manager object is built and drawn only when first shown (plain
    /// colours without them).
    using PictureSource = TexturePtr (*)();
    PictureSource picture = nullptr;        ///< the house advert's picture
    PictureSource bannerPicture = nullptr;  ///< the small picture at the banner's left end
    PictureSource card = nullptr;           ///< plate behind the advert and the form
    PictureSource greenPlate = nullptr, greyPlate = nullptr;

    /// Drawing orders: the overlay of the advert manager sits under these.
    static constexpr int kBannerOrder = 900;
    static constexpr int kFullScreenOrder = 1000;
    /// The banner strip across the top of the canvas (canvas units): screens that show it keep
    /// their titles and buttons below y = 285 or beside it.
    static constexpr glm::vec2 kBannerCentre{0.0f, 322.0f}, kBannerSize{660.0f, 74.0f};

    bool showFullScreen(const FullScreenAd& ad, std::function<void(FullScreenEnd)> ended) override;
    bool fullScreenShowing() const override { return showing_ || pending_; }
    void setBannerVisible(bool visible) override;
    void showConsentForm(std::function<void(bool allowed)> answered) override;

    /// The close (or skip) button: ends the advert if it may close now.
    void closeFullScreen();
    /// The advert on screen, or the last one.
    const FullScreenAd& currentAd() const { return ad_; }
    /// Seconds of the advert's countdown left (0 when none is up).
    double secondsLeft() const { return showing_ ? remaining_ : 0.0; }
    bool bannerVisible() const;
    bool consentFormShowing() const;
    /// The consent form's two answers.
    void answerConsent(bool allowed);

protected:
    /// Runs the countdown on real time.
    void update() override;

private:
    GameObject& child(const std::string& name, GameObject* parent);
    void buildFullScreen();
    void buildBanner();
    void buildConsent();
    void open(const FullScreenAd& ad, std::function<void(FullScreenEnd)> ended);
    void refreshCountdown();

    ObjectRef fullScreen_, banner_, consent_;
    Ref<Label> kindLabel_, countdownLabel_, closeLabel_, testBadge_;
    ObjectRef closeButton_;

    FullScreenAd ad_;
    std::function<void(FullScreenEnd)> ended_;
    std::function<void(bool)> answered_;
    bool showing_ = false;
    double remaining_ = 0.0;
    int shownSecond_ = -1;
    float savedTimeScale_ = 1.0f;
    // An advert asked for while the consent form is up waits for the answer.
    bool pending_ = false;
    FullScreenAd pendingAd_;
    std::function<void(FullScreenEnd)> pendingEnded_;
};

}  // namespace fb
