#include "pieces/Rotator.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace fb {

void Rotator::update() {
    // The half turn about y is how the art faces the camera; widgets and flat renderers draw by z alone.
    // Wrapped in double so long sessions keep full float precision.
    const double angle = std::fmod(Time::timeSinceLevelLoad() * speed * dir, 360.0);
    transform().setEulerAngles({0.0f, 180.0f, static_cast<float>(angle)});
}

}  // namespace fb
