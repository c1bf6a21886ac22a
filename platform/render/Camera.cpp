/*
 * Converts between window pixels and world units arithmetically, using only the position of the
 * transform, so its rotation has no effect. Both conversions begin with pixelRect, which reads the
 * current output size, so a result holds only until the window is resized. While enabled, the
 * camera is registered with the render system.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"

namespace fb {

Camera* Camera::main() { return Engine::current().render().mainCamera(); }

void Camera::onEnable() { Engine::current().render().addCamera(*this); }
void Camera::onDisable() { Engine::current().render().removeCamera(*this); }

glm::vec4 Camera::pixelRect() const {
    const glm::vec2 out = glm::vec2(Engine::current().render().outputSize());
    float w = out.x, h = out.x / aspect;
    // Full width is tried first. At 16:9, a 1000 by 500 output gives h = 562.5, which is too tall,
    // so h becomes 500 and w about 889, leaving about 55.6 pixels on each side.
    if (h > out.y) {
        h = out.y;
        w = out.y * aspect;
    }
    return {(out.x - w) * 0.5f, (out.y - h) * 0.5f, w, h};
}

float Camera::worldUnitsPerPixel() const {
    const glm::vec4 r = pixelRect();
    return r.w > 0 ? 2.0f * orthographicSize / r.w : 0.0f;
}

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& s) const {
    const glm::vec4 r = pixelRect();
    const glm::vec3 eye = transform().position();
    const float nx = r.z > 0 ? (s.x - r.x) / r.z * 2.0f - 1.0f : 0.0f;
    const float ny = r.w > 0 ? (s.y - r.y) / r.w * 2.0f - 1.0f : 0.0f;
    return {eye.x + nx * orthographicSize * aspect, eye.y + ny * orthographicSize, eye.z + s.z};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& w) const {
    const glm::vec4 r = pixelRect();
    const glm::vec3 eye = transform().position();
    const float nx = (w.x - eye.x) / (orthographicSize * aspect);
    const float ny = (w.y - eye.y) / orthographicSize;
    return {r.x + (nx + 1.0f) * 0.5f * r.z, r.y + (ny + 1.0f) * 0.5f * r.w, w.z - eye.z};
}

Ray Camera::screenPointToRay(const glm::vec2& screen) const {
    return {screenToWorldPoint({screen.x, screen.y, 0.0f}), {0.0f, 0.0f, 1.0f}};
}

}  // namespace fb
