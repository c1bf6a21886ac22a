/*
 * Turns a rectangle into two triangles in pixel space, with rotation and scale carried by the
 * object's transform; draw() passes its material to the static drawRect, which needs only its
 * arguments and the context.
 */
#include "platform/render/QuadRenderer.h"

#include <cmath>

namespace fb {

void QuadRenderer::drawRect(RenderContext& ctx, glm::vec2 size, const Color& color, const Texture* texture) {
    const glm::vec2 h = size * 0.5f;
    // Half the diagonal reaches the corners, so a 3 x 4 quad is tested with radius 2.5.
    if (h.x == 0.0f || h.y == 0.0f || !ctx.mayBeVisible(std::hypot(h.x, h.y))) return;
    const PixelTransform& t = ctx.objectToPixels();
    MeshBuffer& m = ctx.beginMesh();
    // uv (0, 0) is the texture's top-left pixel, which sits at the quad's top-left (local +y).
    m.vertices.push_back({t.apply({-h.x, h.y}), color, {0.0f, 0.0f}});
    m.vertices.push_back({t.apply({h.x, h.y}), color, {1.0f, 0.0f}});
    m.vertices.push_back({t.apply({h.x, -h.y}), color, {1.0f, 1.0f}});
    m.vertices.push_back({t.apply({-h.x, -h.y}), color, {0.0f, 1.0f}});
    m.indices.insert(m.indices.end(), {0, 1, 2, 0, 2, 3});
    ctx.submit(texture);
}

void QuadRenderer::draw(RenderContext& ctx) { drawRect(ctx, size, material.color, material.mainTexture.get()); }

}  // namespace fb
