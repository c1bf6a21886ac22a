/*
 * Turns this frame's tap into a ray from the main camera and returns the object it hits.
 */
#include "shop/TapRay.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"

namespace fb {

GameObject* tappedObject() {
    glm::vec2 point;
    // Only the first touch is looked at, and when it has ended its position wins over the mouse.
    if (Input::touchCount() > 0 && Input::getTouch(0).phase == TouchPhase::Ended)
        point = Input::getTouch(0).position;
    else if (Input::getMouseButtonUp(0))
        point = Input::mousePosition();
    else
        return nullptr;
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    const auto hit = Physics::raycast(cam->screenPointToRay(point));
    return hit ? &hit->gameObject() : nullptr;
}

}  // namespace fb
