#pragma once
// A computer unit: its number in the side, the selection ring on the computer's turn, and the
// knock when it hits the ball.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class OpponentUnitController : public Component {
public:
    FB_CLONEABLE(OpponentUnitController)
    /// 1-based number of the unit in its side.
    int unitIndex = 0;
    ObjectRef selectionCircle;
    std::shared_ptr<AudioClip> unitsBallHit;

protected:
    void update() override;
    void onCollisionEnter(const Collision& c) override;
};

}  // namespace fb
