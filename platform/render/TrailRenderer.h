#pragma once
// A fading ribbon behind a moving object (the ball's trail). Points are recorded in world
// space once per frame while emitting, and age out after `time` seconds of game time.
#include <deque>

#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace fb {

class TrailRenderer : public Renderer {
public:
    FB_CLONEABLE(TrailRenderer)
    /// Seconds a point stays on the trail. Usually 0.2 to 0.5.
    float time = 0.35f;
    /// Ribbon width in world units at the head; it narrows to 0 at the tail.
    float width = 0.5f;
    /// New points are added only while emitting; existing ones still fade out.
    bool emitting = true;
    /// Shortest distance between two recorded points, in world units.
    float minVertexDistance = 0.1f;

    /// Drops every recorded point (after a teleport, so no streak crosses the pitch).
    void clear() { points_.clear(); }
    size_t pointCount() const { return points_.size(); }

    void draw(RenderContext& ctx) override;

protected:
    void lateUpdate() override;

private:
    struct Point {
        glm::vec2 position;
        double born;
    };
    std::deque<Point> points_;
};

}  // namespace fb
