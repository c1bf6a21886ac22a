#pragma once
// A flat rectangle centred on the object (pitch, lines, goals, panels), plain or textured
// with the main texture stretched over it.
#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace fb {

class QuadRenderer : public Renderer {
public:
    FB_CLONEABLE(QuadRenderer)
    /// Width and height in local units before scale. Usually 1 x 1.
    glm::vec2 size{1.0f, 1.0f};

    void draw(RenderContext& ctx) override;

    /// Adds a rectangle centred on the object's origin to the scratch mesh and draws it.
    static void drawRect(RenderContext& ctx, glm::vec2 size, const Color& color, const Texture* texture);
};

}  // namespace fb
