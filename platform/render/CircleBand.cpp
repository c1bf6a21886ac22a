/*
 * Builds a closed ring of triangles from one outer and one inner vertex per circle direction,
 * converting pixel offsets separately for each direction so uneven scaling keeps the edge width.
 */
#include "platform/render/CircleBand.h"

namespace fb::circleband {

void append(MeshBuffer& m, const PixelTransform& t, const std::vector<glm::vec2>& circle, float inner,
            float innerPixels, const Color& innerColour, float outer, float outerPixels, const Color& outerColour,
            float uvRadius) {
    const int base = static_cast<int>(m.vertices.size());
    const float k = uvRadius > 0.0f ? 0.5f / uvRadius : 0.0f;
    for (const glm::vec2& u : circle) {
        const float ro = radiusPlusPixels(t, u, outer, outerPixels);
        const float ri = radiusPlusPixels(t, u, inner, innerPixels);
        m.vertices.push_back({t.apply(u * ro), outerColour, {0.5f + k * ro * u.x, 0.5f - k * ro * u.y}});
        m.vertices.push_back({t.apply(u * ri), innerColour, {0.5f + k * ri * u.x, 0.5f - k * ri * u.y}});
    }
    const int n = static_cast<int>(circle.size());
    for (int i = 0; i < n; ++i) {
        // Outer vertices sit at even offsets from base, inner ones at odd. With n = 48, i = 47
        // wraps to offsets 0 and 1, closing the ring.
        const int o0 = base + 2 * i, i0 = o0 + 1, o1 = base + 2 * ((i + 1) % n), i1 = o1 + 1;
        m.indices.insert(m.indices.end(), {o0, o1, i1, o0, i1, i0});
    }
}

}  // namespace fb::circleband
