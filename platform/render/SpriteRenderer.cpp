/*
 * Draws a texture as a tinted rectangle sized from its pixels: 200 x 100 at 100 per unit gives 2 x
 * 1 local units.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/render/QuadRenderer.h"

namespace fb {

glm::vec2 SpriteRenderer::size() const {
    if (!sprite || pixelsPerUnit <= 0.0f) return {0.0f, 0.0f};
    return glm::vec2(sprite->width(), sprite->height()) / pixelsPerUnit;
}

void SpriteRenderer::draw(RenderContext& ctx) {
    if (!sprite) return;
    QuadRenderer::drawRect(ctx, size(), color * material.color, sprite.get());
}

}  // namespace fb
