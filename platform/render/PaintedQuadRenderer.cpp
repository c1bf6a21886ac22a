/*
 * Rounds two opposite corners of the rectangle to whole pixels, has the painter fill a texture of
 * exactly that size when the kept one no longer fits, and submits it as one quad tinted by the
 * material.
 */
#include "platform/render/PaintedQuadRenderer.h"

#include <cmath>

namespace fb {

void PaintedQuadRenderer::draw(RenderContext& ctx) {
    const glm::vec2 h = size * 0.5f;
    if (!painter || h.x <= 0.0f || h.y <= 0.0f || !ctx.mayBeVisible(std::hypot(h.x, h.y))) return;
    const PixelTransform& t = ctx.objectToPixels();
    // Corners on whole pixels, so the picture lands texel on pixel.
    const glm::vec2 a = glm::round(t.apply({-h.x, h.y})), b = glm::round(t.apply({h.x, -h.y}));
    // Sorting the corners keeps the size positive when a negative scale swaps them.
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    const glm::ivec2 px(hi - lo);
    if (px.x <= 0 || px.y <= 0) return;
    const float scale = glm::length(t.axisY);
    // Scale is compared too: heights of 36.0 and 36.3 pixels can both round to 36, yet the painter
    // works from the scale.
    if (!picture_ || picture_->width() != px.x || picture_->height() != px.y || scale != paintedScale_) {
        picture_ = Texture::create(px.x, px.y, gameObject().name() + " picture");
        painter(*picture_, scale);
        paintedScale_ = scale;
        ++paints_;
    }
    const Color c = material.color;
    MeshBuffer& m = ctx.beginMesh();
    m.vertices.push_back({{lo.x, lo.y}, c, {0.0f, 0.0f}});
    m.vertices.push_back({{hi.x, lo.y}, c, {1.0f, 0.0f}});
    m.vertices.push_back({{hi.x, hi.y}, c, {1.0f, 1.0f}});
    m.vertices.push_back({{lo.x, hi.y}, c, {0.0f, 1.0f}});
    m.indices.insert(m.indices.end(), {0, 1, 2, 0, 2, 3});
    ctx.submit(picture_.get());
}

}  // namespace fb
