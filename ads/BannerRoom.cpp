#include "ads/BannerRoom.h"

#include <utility>

#include "ads/AdScreens.h"
#include "ads/AdsManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Label.h"

namespace fb {

void BannerRoom::shift(GameObject& o, glm::vec2 by) {
    shifts_.push_back({o, by});
    if (madeRoom_) o.transform().setLocalPosition(o.transform().localPosition() + glm::vec3(by, 0.0f));
}

void BannerRoom::restyle(Label& l, std::string text, float fontSize) {
    restyles_.push_back({&l, std::move(text), fontSize});
    if (madeRoom_) {
        std::swap(l.text, restyles_.back().text);
        std::swap(l.fontSize, restyles_.back().fontSize);
    }
}

bool BannerRoom::bannerShowing() {
    const AdsManager* ads = AdsManager::instance;
    const AdScreens* screens = ads ? ads->getComponent<AdScreens>() : nullptr;
    return screens && screens->bannerVisible();
}

void BannerRoom::lateUpdate() {
    const bool room = bannerShowing();
    if (room != madeRoom_) apply(room);
}

void BannerRoom::apply(bool room) {
    madeRoom_ = room;
    // Moves are undone by moving back, so a part that something else placed meanwhile keeps that place.
    const float sign = room ? 1.0f : -1.0f;
    for (const Shift& s : shifts_)
        if (GameObject* o = s.object.get())
            o->transform().setLocalPosition(o->transform().localPosition() + glm::vec3(s.by * sign, 0.0f));
    // The label's own text and size wait in the entry while the banner's stand in for them.
    for (Restyle& r : restyles_)
        if (Label* l = r.label.get()) {
            std::swap(l->text, r.text);
            std::swap(l->fontSize, r.fontSize);
        }
}

}  // namespace fb
