#pragma once
// Orthographic camera looking along +z from negative z. The view keeps a 16:9 aspect
// and is letterboxed inside the window. Screen points are window pixels with the
// origin at the bottom left (as pointer positions are reported); z is the depth from the camera.
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/render/Color.h"

namespace fb {

struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;  // unit length
};

class Camera : public Component {
public:
    FB_CLONEABLE(Camera)
    /// Half the visible height in world units. Usually 10.
    float orthographicSize = 10.0f;
    /// Width over height of the view. Usually 16:9.
    float aspect = 16.0f / 9.0f;
    Color backgroundColor = Color::rgb8(20, 24, 28);

    /// The tag that makes a camera the main one.
    static constexpr const char* mainCameraTag = "MainCamera";
    /// The first active camera tagged mainCameraTag, else the first active camera, else nullptr.
    static Camera* main();

    /// The letterboxed view inside the window: x, y (bottom-left origin), width, height in pixels.
    glm::vec4 pixelRect() const;
    glm::vec3 screenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    Ray screenPointToRay(const glm::vec2& screen) const;
    /// World units per pixel at the current window size.
    float worldUnitsPerPixel() const;

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace fb
