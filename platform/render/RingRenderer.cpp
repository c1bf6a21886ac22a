#include "platform/render/RingRenderer.h"

#include <algorithm>

#include "platform/render/CircleBand.h"

namespace fb {

void RingRenderer::draw(RenderContext& ctx) {
    const float inner = std::max(0.0f, std::min(innerRadius, outerRadius));
    const float outer = std::max(innerRadius, outerRadius);
    if (outer <= 0.0f || outer == inner || segments < 3 || !ctx.mayBeVisible(outer)) return;
    const PixelTransform& t = ctx.objectToPixels();
    const std::vector<glm::vec2>& circle = ctx.unitCircle(segments);
    const Color c = material.color;
    // Solid between the edges pulled in by half a pixel; each edge fades out across one pixel. A
    // ring thinner than a pixel keeps only its fades, with the colour thinned to its width.
    const float widthPx = (outer - inner) * circleband::pixelsAlong(t, circle[0]);
    const float h = std::min(0.5f, widthPx * 0.5f);
    const Color solid = widthPx < 1.0f ? c.withAlpha(c.a * widthPx) : c;
    const Color clear = c.withAlpha(0.0f);
    MeshBuffer& m = ctx.beginMesh();
    if (inner > 0.0f) circleband::append(m, t, circle, inner, -0.5f, clear, inner, h, solid, outer);
    if (widthPx > 1.0f) circleband::append(m, t, circle, inner, h, solid, outer, -h, solid, outer);
    circleband::append(m, t, circle, outer, -h, solid, outer, 0.5f, clear, outer);
    ctx.submit(material.mainTexture.get());
}

}  // namespace fb
