#pragma once
// A computer unit: its number in the side (contact sounds and the selection ring come with shots).
#include "platform/core/Component.h"

namespace fb {

class OpponentUnitController : public Component {
public:
    FB_CLONEABLE(OpponentUnitController)
    /// 1-based number of the unit in its side.
    int unitIndex = 0;
};

}  // namespace fb
