#pragma once
// Follows the pointer on the pitch: every frame the pointer's screen point, 10 in front of the
// camera, becomes this object's position at height zOffset.
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace fb {

class mouseFollow : public Component {
public:
    FB_CLONEABLE(mouseFollow)
    float zOffset = -0.5f;
    glm::vec3 tmpPosition{0.0f};

    /// This frame's pointer as a world point 10 in front of the main camera; none without a camera
    /// or for a pointer position that is not a finite number.
    static std::optional<glm::vec3> pointerWorldPoint();
    /// Moves the object onto this frame's pointer. Pointer hooks run before update(), so code that
    /// reads the helper's position from a pointer hook calls this first to see this frame's pointer.
    void follow();

protected:
    void start() override;
    void update() override;
};

}  // namespace fb
