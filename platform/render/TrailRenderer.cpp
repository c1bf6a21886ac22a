#include "platform/render/TrailRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace fb {

void TrailRenderer::lateUpdate() {
    const double now = Time::time();
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
    if (!emitting) return;
    const glm::vec2 p(transform().position());
    if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance)
        points_.push_back({p, now});
    else
        points_.back().born = now;  // resting: keep the head fresh without piling up points
}

void TrailRenderer::draw(RenderContext& ctx) {
    if (points_.size() < 2 || time <= 0.0f) return;
    const PixelTransform& w = ctx.worldToPixels();
    const double now = Time::time();
    MeshBuffer& m = ctx.beginMesh();
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = points_[i == 0 ? 0 : i - 1].position;
        const glm::vec2 b = points_[i + 1 < n ? i + 1 : i].position;
        glm::vec2 dir = b - a;
        const float len = glm::length(dir);
        dir = len > 1e-5f ? dir / len : glm::vec2(1, 0);
        const glm::vec2 side(-dir.y, dir.x);
        const float life = static_cast<float>(1.0 - (now - points_[i].born) / time);
        const float f = glm::clamp(life, 0.0f, 1.0f) * (float(i) / float(n - 1));
        const Color c = material.color.withAlpha(material.color.a * f);
        const glm::vec2 p = points_[i].position;
        m.vertices.push_back({w.apply(p + side * (0.5f * width * f)), c, {float(i) / float(n - 1), 0.0f}});
        m.vertices.push_back({w.apply(p - side * (0.5f * width * f)), c, {float(i) / float(n - 1), 1.0f}});
        if (i + 1 < n) {
            const int k = static_cast<int>(2 * i);
            m.indices.insert(m.indices.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
        }
    }
    ctx.submit(material.mainTexture.get());
}

}  // namespace fb
