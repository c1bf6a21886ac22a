#pragma once
// Spins a picture (the ball on the splash) clockwise at a steady rate of game time.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class BallRotate : public Component {
public:
    FB_CLONEABLE(BallRotate)

    /// The picture to turn (an object with an Image).
    ObjectRef ball;
    /// Degrees per second. Usually 450.
    int speedRotate = 450;

protected:
    void update() override;
};

}  // namespace fb
