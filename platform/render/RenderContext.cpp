/*
 * Gives renderers a coarse visibility test, cached circle points and one shared scratch mesh, used
 * in the order beginMesh, fill, submit.
 */
#include "platform/render/RenderContext.h"

#include <cmath>

namespace fb {

bool RenderContext::mayBeVisible(float localRadius) const {
    // Bounds the pixel distance of every point within the radius at any rotation: radius 1 with
    // both axes 36 pixels long gives 72. A hidden shape may pass, but one that shows is not
    // dropped.
    const float r = localRadius * (glm::length(object_.axisX) + glm::length(object_.axisY));
    const glm::vec2 c = object_.origin;
    return c.x + r >= visibleRect_.x && c.y + r >= visibleRect_.y && c.x - r <= visibleRect_.x + visibleRect_.z &&
           c.y - r <= visibleRect_.y + visibleRect_.w;
}

MeshBuffer& RenderContext::beginMesh() {
    mesh_.vertices.clear();
    mesh_.indices.clear();
    return mesh_;
}

void RenderContext::submit(const Texture* texture) {
    if (mesh_.vertices.empty()) return;
    backend_->drawTriangles(mesh_.vertices.data(), static_cast<int>(mesh_.vertices.size()), mesh_.indices.data(),
                            static_cast<int>(mesh_.indices.size()), texture);
}

const std::vector<glm::vec2>& RenderContext::unitCircle(int segments) {
    // A new count inserts an empty list, filled once below; map entries do not move, so references
    // handed out earlier stay valid.
    std::vector<glm::vec2>& c = circles_[segments];
    if (c.empty()) {
        c.reserve(segments);
        for (int i = 0; i < segments; ++i) {
            const float a = 6.28318530718f * static_cast<float>(i) / static_cast<float>(segments);
            c.emplace_back(std::cos(a), std::sin(a));
        }
    }
    return c;
}

}  // namespace fb
