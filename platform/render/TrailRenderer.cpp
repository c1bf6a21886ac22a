/*
 * Leaves a fading ribbon behind a moving object. lateUpdate keeps a queue of dated world
 * positions, oldest first, dropping expired ones at the front and adding or refreshing the head at
 * the back. draw turns the queue into one mesh in pixels, narrowing and fading towards the oldest
 * point.
 */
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
    // Two points keep n - 1 above zero, and a positive time keeps the division by it valid.
    if (points_.size() < 2 || time <= 0.0f) return;
    const PixelTransform& w = ctx.worldToPixels();
    const double now = Time::time();
    MeshBuffer& m = ctx.beginMesh();
    const size_t n = points_.size();
    // Four vertices a point across the trail: each edge fades out across one pixel.
    for (size_t i = 0; i < n; ++i) {
        // The direction runs between both neighbours, so bends are shared; an end point uses its
        // single neighbour.
        const glm::vec2 a = points_[i == 0 ? 0 : i - 1].position;
        const glm::vec2 b = points_[i + 1 < n ? i + 1 : i].position;
        glm::vec2 dir = b - a;
        const float len = glm::length(dir);
        dir = len > 1e-5f ? dir / len : glm::vec2(1, 0);
        const glm::vec2 side(-dir.y, dir.x);
        const float life = static_cast<float>(1.0 - (now - points_[i].born) / time);
        // Age times place in the queue: the middle of five points at half its life gets 0.5 * 0.5
        // = 0.25 of the width and alpha.
        const float f = glm::clamp(life, 0.0f, 1.0f) * (float(i) / float(n - 1));
        const Color c = material.color.withAlpha(material.color.a * f), clear = c.withAlpha(0.0f);
        const glm::vec2 p = points_[i].position;
        const glm::vec2 l = w.apply(p + side * (0.5f * width * f)), r = w.apply(p - side * (0.5f * width * f));
        const glm::vec2 across = glm::length(l - r) > 1e-4f ? glm::normalize(l - r) * 0.5f : glm::vec2(0.0f);
        const float u = float(i) / float(n - 1);
        m.vertices.push_back({l + across, clear, {u, 0.0f}});
        m.vertices.push_back({l - across, c, {u, 0.0f}});
        m.vertices.push_back({r + across, c, {u, 1.0f}});
        m.vertices.push_back({r - across, clear, {u, 1.0f}});
        if (i + 1 < n) {
            const int k = static_cast<int>(4 * i);
            // Three quads join this point's four vertices to the next four. For i = 1 the first
            // quad is triangles 4, 8, 5 and 5, 8, 9.
            for (int j = 0; j < 3; ++j)
                m.indices.insert(m.indices.end(), {k + j, k + 4 + j, k + j + 1, k + j + 1, k + 4 + j, k + 5 + j});
        }
    }
    ctx.submit(material.mainTexture.get());
}

}  // namespace fb
