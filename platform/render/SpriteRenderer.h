#pragma once
// A picture drawn at its own size: sprite pixels / pixelsPerUnit world units, centred on the object.
#include "platform/render/Renderer.h"

namespace fb {

class SpriteRenderer : public Renderer {
public:
    FB_CLONEABLE(SpriteRenderer)
    TexturePtr sprite;
    /// Texture pixels per local unit. Usually 100.
    float pixelsPerUnit = 100.0f;
    /// Tint, multiplied with material.color.
    Color color = Color::white();

    /// Size in local units before scale (zero without a sprite).
    glm::vec2 size() const;
    void draw(RenderContext& ctx) override;
};

}  // namespace fb
