#pragma once
// A human unit: touch aiming and shooting. Carries the unit's number and the process-wide
// flag that lets a human unit shoot.
#include "platform/core/Component.h"

namespace fb {

class playerController : public Component {
public:
    FB_CLONEABLE(playerController)
    /// A human unit may shoot now (set at every turn hand-over).
    static inline bool canShoot = false;
    /// 1-based number of the unit in its side.
    int unitIndex = 0;
};

}  // namespace fb
