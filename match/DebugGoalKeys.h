#pragma once
// Development keys: G puts the ball into the computer's (second side's) goal, H into the first
// side's, so the goal sequence can be watched without playing a shot.
#include "platform/core/Component.h"

namespace fb {

class DebugGoalKeys : public Component {
public:
    FB_CLONEABLE(DebugGoalKeys)

protected:
    void update() override;
};

}  // namespace fb
