#include "platform/render/RingRenderer.h"

#include <algorithm>

namespace fb {

void RingRenderer::draw(RenderContext& ctx) {
    const float inner = std::max(0.0f, std::min(innerRadius, outerRadius));
    const float outer = std::max(innerRadius, outerRadius);
    if (outer <= 0.0f || outer == inner || segments < 3 || !ctx.mayBeVisible(outer)) return;
    const PixelTransform& t = ctx.objectToPixels();
    const std::vector<glm::vec2>& circle = ctx.unitCircle(segments);
    const Color c = material.color;
    const float k = inner / outer;  // texture is mapped over the outer bounding square
    MeshBuffer& m = ctx.beginMesh();
    for (const glm::vec2& u : circle) {
        m.vertices.push_back({t.apply(u * outer), c, {0.5f + 0.5f * u.x, 0.5f - 0.5f * u.y}});
        m.vertices.push_back({t.apply(u * inner), c, {0.5f + 0.5f * k * u.x, 0.5f - 0.5f * k * u.y}});
    }
    const int n = static_cast<int>(circle.size());
    for (int i = 0; i < n; ++i) {
        const int o0 = 2 * i, i0 = o0 + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
        m.indices.insert(m.indices.end(), {o0, o1, i1, o0, i1, i0});
    }
    ctx.submit(material.mainTexture.get());
}

}  // namespace fb
