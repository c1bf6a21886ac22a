#pragma once
// One line of text placed in the world (labels over pieces, scores painted on the pitch).
// It turns and scales with its object; the line is vertically centred on the object.
#include <string>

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

    void draw(RenderContext& ctx) override;
};

}  // namespace fb
