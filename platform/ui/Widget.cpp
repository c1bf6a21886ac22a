/*
 * Places widgets on the canvas and converts between their local units, canvas units and pixels.
 * Position, rotation and scale come from the object's transform, and the widget adds only its
 * size. Hit tests and rectangle drawing both go through canvasPose(), so they agree on where a
 * widget is. Enabling registers the widget with UISystem, which sets ui_; disabling or destroying
 * it takes it out again.
 */
#include "platform/ui/Widget.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UISystem.h"

namespace fb {

// Flips y, as pixel rows run down: in a 1920 x 1080 view at 0, 0, canvas (0, 360) becomes pixel
// (960, 0).
glm::vec2 CanvasView::toPixels(const glm::vec2& c) const {
    return {viewport.x + (c.x / UISystem::kCanvasWidth + 0.5f) * viewport.z,
            viewport.y + (0.5f - c.y / UISystem::kCanvasHeight) * viewport.w};
}

float CanvasView::pixelsPerUnit() const { return viewport.w / UISystem::kCanvasHeight; }

// Leaves ui_ out: a clone carrying it would look registered already, and addWidget would skip it.
Widget::Widget(const Widget& other) : Component(other), size(other.size), raycastTarget(other.raycastTarget), sortingOrder(other.sortingOrder),
      modal(other.modal) {}

// UISystem keeps plain pointers, so a widget still registered must leave before its memory goes.
Widget::~Widget() {
    if (ui_) ui_->removeWidget(*this);
}

void Widget::onEnable() { Engine::current().ui().addWidget(*this); }

void Widget::onDisable() {
    if (ui_) ui_->removeWidget(*this);
}

void Widget::drawWidget(RenderBackend&, const CanvasView&) const {}

glm::vec2 Widget::canvasCenter() const { return glm::vec2(transform().position()); }

glm::vec2 Widget::canvasSize() const {
    const glm::vec3 s = transform().lossyScale();
    return {std::abs(size.x * s.x), std::abs(size.y * s.y)};
}

float Widget::canvasRotationDegrees() const { return transform().eulerAngles().z; }

Widget::CanvasPose Widget::canvasPose() const {
    CanvasPose p;
    const glm::vec3 s = transform().lossyScale();
    p.degrees = canvasRotationDegrees();
    const float a = glm::radians(p.degrees);
    p.centre = canvasCenter();
    p.scale = {s.x, s.y};
    p.cos = std::cos(a);
    p.sin = std::sin(a);
    return p;
}

bool Widget::containsCanvasPoint(const glm::vec2& p) const {
    const CanvasPose pose = canvasPose();
    // A zero scale cannot be undone to reach local units, and such a widget covers no area.
    if (pose.scale.x == 0.0f || pose.scale.y == 0.0f) return false;
    const glm::vec2 local = pose.toLocal(p);
    // A small tolerance keeps points exactly on an edge inside despite the rotation round trip.
    const float eps = 1e-3f;
    // Compares with the unscaled size, since the point is now local: at scale 2, a point 90 units
    // from the centre is 45 in local units, inside a width of 100.
    return std::abs(local.x) <= size.x * 0.5f + eps && std::abs(local.y) <= size.y * 0.5f + eps;
}

void Widget::drawLocalRect(RenderBackend& backend, const CanvasView& view, const glm::vec2& lo, const glm::vec2& hi,
                           const Color& color, const Texture* texture, const glm::vec2& uvMin,
                           const glm::vec2& uvMax) const {
    if (color.a <= 0.0f || hi.x <= lo.x || hi.y <= lo.y) return;
    // Local y is up and texture rows go down, so the top edge takes uvMin.y.
    const CanvasPose pose = canvasPose();
    const Vertex v[4] = {
        {view.toPixels(pose.toCanvas({lo.x, hi.y})), color, {uvMin.x, uvMin.y}},
        {view.toPixels(pose.toCanvas({hi.x, hi.y})), color, {uvMax.x, uvMin.y}},
        {view.toPixels(pose.toCanvas({hi.x, lo.y})), color, {uvMax.x, uvMax.y}},
        {view.toPixels(pose.toCanvas({lo.x, lo.y})), color, {uvMin.x, uvMax.y}},
    };
    // Two triangles sharing the diagonal from the top-left to the bottom-right corner.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    backend.drawTriangles(v, 4, kIndices, 6, texture);
}

}  // namespace fb
