#pragma once
// The button that offers coins for a rewarded video. It starts hidden and appears once the
// banner or vendor network has a video ready (the mediation network is not asked), checking
// every half second; it never hides itself again.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class BtnSeeAds : public Component {
public:
    FB_CLONEABLE(BtnSeeAds)

    /// The button's object, hidden in the scene until a video is ready.
    ObjectRef btnSeeAds;
    /// Result of the last readiness check.
    bool anyAdLoaded = false;

    /// Bound to the button: the click sound, then a rewarded video.
    void RewardAd();

protected:
    void start() override;

private:
    Sequence status();
};

}  // namespace fb
