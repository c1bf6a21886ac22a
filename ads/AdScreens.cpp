/*
 * Builds and runs the full-screen advert, the banner strip and the consent form; each is made the
 * first time it is needed and afterwards only switched on and off. showFullScreen() opens the
 * advert or, while the consent form is up, parks it until answerConsent() opens it. open() stops
 * game time and resets the countdown, update() runs it down, and closeFullScreen() restores time
 * and reports how the advert ended. showing_ and pending_ together limit it to one advert at a
 * time.
 */
#include "ads/AdScreens.h"

#include <cmath>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace fb {
namespace {

const Color kShade(0.02f, 0.04f, 0.07f, 0.94f);
const Color kCard = Color::rgb8(24, 34, 50);
const Color kGold = Color::rgb8(255, 204, 64);
const Color kGreen = Color::rgb8(46, 150, 70);
const Color kGrey = Color::rgb8(78, 90, 110);

// A missing source gives a null texture, so the widget falls back to the plain colour its caller
// chose.
TexturePtr draw(AdScreens::PictureSource source) { return source ? source() : nullptr; }

}  // namespace

GameObject& AdScreens::child(const std::string& name, GameObject* parent) {
    auto& o = GameObject::create(name);
    o.transform().setParent(parent ? &parent->transform() : &transform(), false);
    return o;
}

namespace {

// Pointer catching is off unless asked for: only the backdrops and the banner strip take presses,
// not the pictures and plates on them.
Image& image(GameObject& o, glm::vec2 at, glm::vec2 size, const Color& colour, const TexturePtr& texture, int order,
             bool catchesPointer = false) {
    o.transform().setPosition({at, 0});
    auto& img = o.addComponent<Image>();
    img.size = size;
    img.color = colour;
    img.texture = texture;
    img.raycastTarget = catchesPointer;
    img.sortingOrder = order;
    return img;
}

Label& text(GameObject& o, glm::vec2 at, glm::vec2 size, const std::string& content, float fontSize,
            const Color& colour, int order) {
    o.transform().setPosition({at, 0});
    auto& l = o.addComponent<Label>();
    l.size = size;
    l.text = content;
    l.fontSize = fontSize;
    l.color = colour;
    l.bold = true;
    l.shadowColor = Color(0, 0, 0, 0.5f);
    l.sortingOrder = order;
    return l;
}

}  // namespace

// ---- full-screen advert --------------------------------------------------------------

void AdScreens::buildFullScreen() {
    const int z = kFullScreenOrder;
    auto& root = child("HouseAd", nullptr);
    // Catches every press and key, so nothing behind the advert can be touched.
    image(root, {0, 0}, {1280, 720}, kShade, nullptr, z, true).modal = true;
    auto& plate = child("HouseAdCard", &root);
    image(plate, {0, -10}, {960, 600}, card ? Color::white() : kCard, draw(card), z);
    // Built empty: open() fills in the kind and switches the test badge, and refreshCountdown()
    // writes the countdown, so these labels are kept in members.
    kindLabel_ = &text(child("HouseAdKind", &root), {-300, 255}, {320, 32}, "", 20, Color(1, 1, 1, 0.7f), z);
    kindLabel_->alignment = TextAlign::Left;
    testBadge_ = &text(child("HouseAdTest", &root), {0, 255}, {200, 32}, "TEST AD", 22, Color::rgb8(255, 120, 90), z);
    Label& title = text(child("HouseAdTitle", &root), {0, 200}, {800, 80}, "FLICKBALL CUP", 64, kGold, z);
    title.outlineColor = Color::rgb8(70, 36, 0);
    image(child("HouseAdPicture", &root), {0, -8}, {720, 300}, picture ? Color::white() : kGreen, draw(picture), z);
    text(child("HouseAdTagline", &root), {0, -196}, {860, 40}, "Eight teams. Three matches. One trophy. Can you lift it?",
         26, Color::white(), z);
    countdownLabel_ = &text(child("HouseAdCountdown", &root), {0, -250}, {700, 36}, "", 24, Color(1, 1, 1, 0.8f), z);

    auto& close = child("HouseAdClose", &root);
    close.transform().setPosition({380, 255, 0});
    auto& b = close.addComponent<Button>();
    b.size = {150, 50};
    b.color = greyPlate ? Color::white() : kGrey;
    b.texture = draw(greyPlate);
    b.sortingOrder = z;
    // The handler holds a checked reference instead of a bare this, so a press after the component
    // is gone does nothing.
    Ref<AdScreens> self = this;
    b.addOnClick([self] {
        if (self) self->closeFullScreen();
    });
    closeLabel_ = &text(child("HouseAdCloseText", &close), {380, 257}, {150, 50}, "CLOSE  X", 24, Color::white(), z);
    closeButton_ = close;
    fullScreen_ = root;
}

// True means accepted, not necessarily on screen yet. On false the ended callback is dropped and
// will never be called, so the caller must not wait for it.
bool AdScreens::showFullScreen(const FullScreenAd& ad, std::function<void(FullScreenEnd)> ended) {
    if (showing_ || pending_) return false;
    if (consentFormShowing()) {
        // The form must be answered first; the advert and its callback are held for
        // answerConsent(), and pending_ makes further requests fail meanwhile.
        pending_ = true;
        pendingAd_ = ad;
        pendingEnded_ = std::move(ended);
        return true;
    }
    open(ad, std::move(ended));
    return true;
}

void AdScreens::open(const FullScreenAd& ad, std::function<void(FullScreenEnd)> ended) {
    if (!fullScreen_) buildFullScreen();
    ad_ = ad;
    ended_ = std::move(ended);
    showing_ = true;
    remaining_ = std::max(0.0, ad.seconds);
    // No countdown value is negative, so -1 forces the first refreshCountdown() to write the text
    // and set the close button, even if the last advert ended on the same second.
    shownSecond_ = -1;
    // The game behind stands still while the advert runs.
    savedTimeScale_ = Time::timeScale();
    // The old scale has to be read before this line. The countdown still runs, because update()
    // uses unscaled time.
    Time::setTimeScale(0.0f);
    const bool rewarded = ad.kind == FullScreenAd::Kind::Rewarded;
    if (kindLabel_) kindLabel_->text = std::string(rewarded ? "REWARDED VIDEO" : "ADVERT") + "  -  " + ad.network;
    if (testBadge_) testBadge_->gameObject().setActive(ad.test);
    fullScreen_->setActive(true);
    refreshCountdown();
}

void AdScreens::refreshCountdown() {
    const bool rewarded = ad_.kind == FullScreenAd::Kind::Rewarded;
    // Rounded up, so 4.2 s left reads 5 and 0.3 s reads 1. Zero appears only when nothing is left,
    // which is the same moment closeFullScreen() starts to accept an interstitial's close.
    const int second = static_cast<int>(std::ceil(remaining_));
    if (second == shownSecond_) return;  // text is rasterized once per change
    shownSecond_ = second;
    if (countdownLabel_) {
        if (second > 0)
            countdownLabel_->text = rewarded ? "Your reward in " + std::to_string(second) + " s"
                                             : "You can close this advert in " + std::to_string(second) + " s";
        else
            countdownLabel_->text = rewarded ? "Reward earned: close to collect it" : "Thanks for watching";
    }
    // A rewarded video may be closed early, unpaid; an interstitial only once its time is up.
    if (GameObject* close = closeButton_.get()) close->setActive(rewarded || second <= 0);
    if (closeLabel_) closeLabel_->text = rewarded && second > 0 ? "SKIP  X" : "CLOSE  X";
}

void AdScreens::update() {
    if (!showing_) return;
    remaining_ = std::max(0.0, remaining_ - Time::unscaledDeltaTime());
    refreshCountdown();
}

void AdScreens::closeFullScreen() {
    if (!showing_) return;
    const bool done = remaining_ <= 0.0;
    // With 3 s left an interstitial stays up, while a rewarded video goes on to close and reports
    // Skipped; at 0 both report Completed.
    if (!done && ad_.kind != FullScreenAd::Kind::Rewarded) return;
    // The state is cleared before the callback runs, so the callback may itself ask for another
    // advert without being refused.
    showing_ = false;
    if (GameObject* root = fullScreen_.get()) root->setActive(false);
    // Game time is restored only if it is still stopped: a scale that other code set during the
    // advert is kept.
    if (Time::timeScale() == 0.0f) Time::setTimeScale(savedTimeScale_);
    // Moved to a local first: if the callback opens a new advert, open() stores that one's
    // callback in ended_, which must not replace the function now running or be wiped afterwards.
    auto ended = std::move(ended_);
    ended_ = nullptr;
    if (ended) ended(done ? FullScreenEnd::Completed : FullScreenEnd::Skipped);
}

// ---- banner --------------------------------------------------------------------------

void AdScreens::buildBanner() {
    const int z = kBannerOrder;
    auto& root = child("BannerStrip", nullptr);
    // A banner takes the presses that land on it, as a real one does.
    image(root, kBannerCentre, kBannerSize, Color::rgb8(12, 18, 28), nullptr, z, true);
    // Eight units less each way leaves a border of four: 652 by 66 inside the 660 by 74 strip.
    image(child("BannerEdge", &root), kBannerCentre, kBannerSize - glm::vec2(8), Color::rgb8(30, 72, 44), nullptr, z);
    image(child("BannerPicture", &root), {-290, 322}, {58, 58}, bannerPicture ? Color::white() : kGold, draw(bannerPicture), z);
    Label& head = text(child("BannerTitle", &root), {-30, 334}, {440, 30}, "FLICKBALL CUP", 24, kGold, z);
    head.alignment = TextAlign::Left;
    // The advert is for this very game, so there is nothing to open: it says where the cup is played.
    Label& line = text(child("BannerLine", &root), {-30, 308}, {440, 24},
                       "Win the trophy in three matches: TOURNAMENT on the menu", 18, Color::white(), z);
    line.alignment = TextAlign::Left;
    text(child("BannerAdTag", &root), {313, 348}, {30, 16}, "Ad", 13, Color(1, 1, 1, 0.75f), z);
    banner_ = root;
}

void AdScreens::setBannerVisible(bool visible) {
    if (visible && !banner_) buildBanner();
    if (GameObject* b = banner_.get(); b && b->activeSelf() != visible) b->setActive(visible);
}

bool AdScreens::bannerVisible() const {
    GameObject* b = banner_.get();
    return b && b->activeSelf();
}

// ---- consent form --------------------------------------------------------------------

void AdScreens::buildConsent() {
    const int z = kFullScreenOrder + 10;
    auto& root = child("ConsentForm", nullptr);
    image(root, {0, 0}, {1280, 720}, Color(0.02f, 0.04f, 0.07f, 0.75f), nullptr, z, true).modal = true;
    image(child("ConsentCard", &root), {0, 0}, {800, 440}, card ? Color::white() : kCard, draw(card), z);
    text(child("ConsentTitle", &root), {0, 160}, {700, 50}, "Adverts and your data", 40, kGold, z);
    text(child("ConsentText", &root), {0, 50}, {720, 130},
         "Flickball is free because it shows adverts. With your consent our\n"
         "advert partners may use data from this device to choose adverts\n"
         "for you. If you say no, you still see adverts, chosen without it.",
         22, Color::white(), z);
    text(child("ConsentNote", &root), {0, -40}, {720, 30}, "We remember your answer on this device.", 18,
         Color(1, 1, 1, 0.65f), z);
    Ref<AdScreens> self = this;
    // This lambda captures by reference because it runs only during the build; the click handler
    // inside outlives the build and so copies self and allowed.
    auto answer = [&](const std::string& name, float x, const std::string& caption, bool allowed) {
        auto& o = child(name, &root);
        o.transform().setPosition({x, -130, 0});
        auto& b = o.addComponent<Button>();
        b.size = {300, 70};
        const TexturePtr plate = draw(allowed ? greenPlate : greyPlate);
        b.color = plate ? Color::white() : (allowed ? kGreen : kGrey);
        b.texture = plate;
        b.sortingOrder = z;
        b.addOnClick([self, allowed] {
            if (self) self->answerConsent(allowed);
        });
        text(child(name + "Text", &o), {x, -128}, {300, 70}, caption, 28, Color::white(), z);
    };
    answer("ConsentAllow", 170, "ALLOW", true);
    answer("ConsentRefuse", -170, "NO, THANKS", false);
    consent_ = root;
}

void AdScreens::showConsentForm(std::function<void(bool)> answered) {
    if (!consent_) buildConsent();
    // Calling again before an answer replaces the earlier callback, which then never runs.
    answered_ = std::move(answered);
    consent_->setActive(true);
}

bool AdScreens::consentFormShowing() const {
    GameObject* c = consent_.get();
    return c && c->activeSelf();
}

void AdScreens::answerConsent(bool allowed) {
    if (!consentFormShowing()) return;
    consent_->setActive(false);
    auto answered = std::move(answered_);
    answered_ = nullptr;
    // The answer is delivered before the waiting advert opens, so its receiver can act on the
    // choice first. pending_ is still set here, so if an advert is waiting, another one requested
    // from inside this callback is refused.
    if (answered) answered(allowed);
    if (pending_) {
        pending_ = false;
        open(pendingAd_, std::move(pendingEnded_));
        pendingEnded_ = nullptr;
    }
}

}  // namespace fb
