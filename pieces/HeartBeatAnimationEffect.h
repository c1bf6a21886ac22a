#pragma once
// A heartbeat on buttons: a quick swell, a slower settle and a short rest.
#include "pieces/Pulse.h"

namespace fb {

class HeartBeatAnimationEffect : public Pulse {
public:
    FB_CLONEABLE(HeartBeatAnimationEffect)
    HeartBeatAnimationEffect();

    using Pulse::animSpeed;
    using Pulse::intensity;
};

}  // namespace fb
