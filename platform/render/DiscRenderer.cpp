/*
 * Draws a disc in one of two ways: with a painter set, as a quad showing a cached face, otherwise
 * as a triangle fan with a soft band around it. The face is kept between draws and painted again
 * when the main texture's id, its version or the size in pixels changes. Each mesh is filled and
 * submitted before the next is begun.
 */
#include "platform/render/DiscRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/CircleBand.h"

namespace fb {

void DiscRenderer::drawFace(RenderContext& ctx) {
    const PixelTransform& t = ctx.objectToPixels();
    const int pixels = std::max(1, static_cast<int>(std::lround(2.0f * radius * glm::length(t.axisY))));
    const Texture* main = material.mainTexture.get();
    const uint64_t of = main ? main->id() : 0;
    const uint32_t version = main ? main->version() : 0;
    // A painter that returned null is asked again on the next draw.
    if (!face_ || of != faceOf_ || version != faceVersion_ || pixels != facePixels_) {
        face_ = face(material.mainTexture, pixels);
        faceOf_ = of;
        faceVersion_ = version;
        facePixels_ = pixels;
    }
    if (!face_) return;
    const float h = 0.5f * static_cast<float>(pixels);
    glm::vec2 ax = glm::normalize(t.axisX) * h, ay = glm::normalize(t.axisY) * h;
    glm::vec2 o = t.origin;
    // Upright, the square lands on whole pixels, so the face shows texel for pixel.
    if (std::abs(ax.y) < 1e-3f && std::abs(ay.x) < 1e-3f) {
        // Rounds the corner, not the centre: with h = 20.5 and o.x = 100.3, the left edge 79.8
        // becomes 80 and the centre 100.5.
        o = glm::round(o - glm::vec2(h)) + glm::vec2(h);
        ax = {h * (ax.x < 0 ? -1.0f : 1.0f), 0.0f};
        ay = {0.0f, -h};
    }
    const Color c = material.color;
    MeshBuffer& m = ctx.beginMesh();
    m.vertices.push_back({o - ax + ay, c, {0.0f, 0.0f}});
    m.vertices.push_back({o + ax + ay, c, {1.0f, 0.0f}});
    m.vertices.push_back({o + ax - ay, c, {1.0f, 1.0f}});
    m.vertices.push_back({o - ax - ay, c, {0.0f, 1.0f}});
    m.indices.insert(m.indices.end(), {0, 1, 2, 0, 2, 3});
    ctx.submit(face_.get());
}

void DiscRenderer::draw(RenderContext& ctx) {
    if (radius <= 0.0f || segments < 3 || !ctx.mayBeVisible(radius)) return;
    if (face) {
        drawFace(ctx);
        return;
    }
    const PixelTransform& t = ctx.objectToPixels();
    const std::vector<glm::vec2>& circle = ctx.unitCircle(segments);
    const Color c = material.color;
    const Texture* texture = material.mainTexture.get();
    // The solid fan stops half a pixel inside the edge; a band one pixel wide fades out across it.
    MeshBuffer& m = ctx.beginMesh();
    m.vertices.push_back({t.apply({0.0f, 0.0f}), c, {0.5f, 0.5f}});
    for (const glm::vec2& u : circle) {
        // As a share of the radius, so the texture stays in step with the band: radius 0.5 at 100
        // pixels per unit gives 0.495 / 0.5 = 0.99. The radius check above keeps this division
        // valid.
        const float r = circleband::radiusPlusPixels(t, u, radius, -0.5f) / radius;
        m.vertices.push_back({t.apply(u * (r * radius)), c, {0.5f + 0.5f * r * u.x, 0.5f - 0.5f * r * u.y}});
    }
    const int n = static_cast<int>(circle.size());
    for (int i = 0; i < n; ++i) {
        m.indices.push_back(0);
        m.indices.push_back(1 + i);
        m.indices.push_back(1 + (i + 1) % n);
    }
    ctx.submit(texture);
    MeshBuffer& edge = ctx.beginMesh();
    // Starts on the fan's rim and reaches zero alpha half a pixel outside the radius.
    circleband::append(edge, t, circle, radius, -0.5f, c, radius, 0.5f, c.withAlpha(0.0f), radius);
    ctx.submit(texture);
}

}  // namespace fb
