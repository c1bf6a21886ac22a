#include "platform/render/DiscRenderer.h"

namespace fb {

void DiscRenderer::draw(RenderContext& ctx) {
    if (radius <= 0.0f || segments < 3 || !ctx.mayBeVisible(radius)) return;
    const PixelTransform& t = ctx.objectToPixels();
    const std::vector<glm::vec2>& circle = ctx.unitCircle(segments);
    const Color c = material.color;
    MeshBuffer& m = ctx.beginMesh();
    m.vertices.push_back({t.apply({0.0f, 0.0f}), c, {0.5f, 0.5f}});
    for (const glm::vec2& u : circle)
        m.vertices.push_back({t.apply(u * radius), c, {0.5f + 0.5f * u.x, 0.5f - 0.5f * u.y}});
    const int n = static_cast<int>(circle.size());
    for (int i = 0; i < n; ++i) {
        m.indices.push_back(0);
        m.indices.push_back(1 + i);
        m.indices.push_back(1 + (i + 1) % n);
    }
    ctx.submit(material.mainTexture.get());
}

}  // namespace fb
