#pragma once
// Spins an object about z at a steady rate from the moment its scene loaded; the angle comes
// from the scene clock, so it never drifts and stands still while the game is paused.
#include "platform/core/Component.h"

namespace fb {

class Rotator : public Component {
public:
    FB_CLONEABLE(Rotator)

    /// 1 turns counter-clockwise, -1 clockwise.
    int dir = 1;
    /// Degrees per second. Usually 20 to 90.
    int speed = 40;

protected:
    void update() override;
};

}  // namespace fb
