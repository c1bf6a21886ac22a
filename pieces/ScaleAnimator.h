#pragma once
// A slow, even pulse (20 % bigger and back) for pictures that should catch the eye.
#include "pieces/Pulse.h"

namespace fb {

class ScaleAnimator : public Pulse {
public:
    FB_CLONEABLE(ScaleAnimator)
    ScaleAnimator();
};

}  // namespace fb
