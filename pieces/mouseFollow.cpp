/*
 * Turns the mouse position into a world point through the main camera and moves the object there
 * each frame, taking x and y from the pointer and holding z at zOffset.
 */
#include "pieces/mouseFollow.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace fb {

std::optional<glm::vec3> mouseFollow::pointerWorldPoint() {
    const Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    const glm::vec2 mouse = Input::mousePosition();
    const glm::vec3 p = cam->screenToWorldPoint({mouse.x, mouse.y, 10.0f});
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    return p;
}

void mouseFollow::follow() {
    const std::optional<glm::vec3> p = pointerWorldPoint();
    if (!p) return;  // keep the last good point
    tmpPosition = *p;
    transform().setPosition({tmpPosition.x, tmpPosition.y, zOffset});
}

// Sets only the height, so the object is on its plane even while no pointer point can be found.
void mouseFollow::start() {
    const glm::vec3 p = transform().position();
    transform().setPosition({p.x, p.y, zOffset});
}

void mouseFollow::update() { follow(); }

}  // namespace fb
