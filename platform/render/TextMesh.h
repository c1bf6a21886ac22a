#pragma once
// One line of text placed in the world (labels over pieces, scores painted on the pitch).
// It turns and scales with its object; the line is vertically centred on the object.
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace fb {

class TextMesh : public Renderer {
public:
    FB_CLONEABLE(TextMesh)
    std::string text;
    /// World height of a line before scale. Usually 1 (about 36 pixels at 1280 x 720).
    float characterSize = 1.0f;
    /// Which edge of the line sits on the object's position.
    TextAlign alignment = TextAlign::Center;
    /// Multiplied with material.color.
    Color color = Color::white();
    /// The bold face where the backend has one.
    bool bold = false;
    /// A drop shadow behind the letters, offset in world units before scale (x right, y up).
    std::optional<Color> shadowColor;
    glm::vec2 shadowOffset{0.05f, -0.05f};

    void draw(RenderContext& ctx) override;
};

}  // namespace fb
