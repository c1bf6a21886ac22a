#pragma once
// What a renderer gets while the frame is drawn: the backend, the mapping from the drawn
// object's local x-y plane to output pixels, and scratch vertex lists reused every frame.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <vector>

#include "platform/render/RenderBackend.h"

namespace fb {

/// Affine map from a plane to output pixels (top-left origin, y down).
struct PixelTransform {
    glm::vec2 origin{0.0f};  // pixel position of (0, 0)
    glm::vec2 axisX{1.0f, 0.0f};  // pixel offset of one unit along x
    glm::vec2 axisY{0.0f, -1.0f};  // pixel offset of one unit along y
    glm::vec2 apply(const glm::vec2& p) const { return origin + axisX * p.x + axisY * p.y; }
};

/// Scratch triangles filled by one renderer and handed to the backend in one call.
struct MeshBuffer {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

class RenderContext {
public:
    RenderBackend& backend() const { return *backend_; }
    /// Local x-y plane of the object being drawn (world position, z-rotation, scale) to pixels.
    const PixelTransform& objectToPixels() const { return object_; }
    /// World z-rotation of the object being drawn, degrees counter-clockwise.
    float objectAngleDegrees() const { return angleDegrees_; }
    /// World x-y scale of the object being drawn.
    glm::vec2 objectScale() const { return scale_; }
    /// World x-y plane to pixels through the main camera.
    const PixelTransform& worldToPixels() const { return world_; }
    /// Output pixels per world unit vertically (at 1280 x 720 and size 10: 36).
    float pixelsPerUnit() const { return pixelsPerUnit_; }

    /// False when a shape reaching `localRadius` around the object's origin is wholly off screen.
    bool mayBeVisible(float localRadius) const;
    /// Empty scratch mesh to fill, then pass to submit().
    MeshBuffer& beginMesh();
    /// Draws the scratch mesh in one backend call (texture may be null).
    void submit(const Texture* texture);
    /// `segments` points on the unit circle, counter-clockwise from +x; cached across frames.
    const std::vector<glm::vec2>& unitCircle(int segments);

private:
    friend class RenderSystem;
    RenderBackend* backend_ = nullptr;
    PixelTransform world_;
    PixelTransform object_;
    float angleDegrees_ = 0.0f;
    glm::vec2 scale_{1.0f};
    float pixelsPerUnit_ = 1.0f;
    glm::vec4 visibleRect_{0.0f};  // x, y, w, h in pixels
    MeshBuffer mesh_;
    std::map<int, std::vector<glm::vec2>> circles_;
};

}  // namespace fb
