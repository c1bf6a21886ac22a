#include "platform/ui/Widget.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UISystem.h"

namespace fb {

glm::vec2 CanvasView::toPixels(const glm::vec2& c) const {
    return {viewport.x + (c.x / UISystem::kCanvasWidth + 0.5f) * viewport.z,
            viewport.y + (0.5f - c.y / UISystem::kCanvasHeight) * viewport.w};
}

float CanvasView::pixelsPerUnit() const { return viewport.w / UISystem::kCanvasHeight; }

Widget::Widget(const Widget& other) : Component(other), size(other.size), raycastTarget(other.raycastTarget), sortingOrder(other.sortingOrder) {}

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

glm::vec2 Widget::localToCanvas(const glm::vec2& local) const {
    const glm::vec3 s = transform().lossyScale();
    const float a = glm::radians(canvasRotationDegrees());
    const glm::vec2 v{local.x * s.x, local.y * s.y};
    const float c = std::cos(a), sn = std::sin(a);
    return canvasCenter() + glm::vec2{v.x * c - v.y * sn, v.x * sn + v.y * c};
}

glm::vec2 Widget::canvasToLocal(const glm::vec2& p) const {
    const glm::vec3 s = transform().lossyScale();
    const float a = glm::radians(canvasRotationDegrees());
    const glm::vec2 d = p - canvasCenter();
    const float c = std::cos(a), sn = std::sin(a);
    const glm::vec2 v{d.x * c + d.y * sn, -d.x * sn + d.y * c};
    return {s.x != 0.0f ? v.x / s.x : 0.0f, s.y != 0.0f ? v.y / s.y : 0.0f};
}

bool Widget::containsCanvasPoint(const glm::vec2& p) const {
    const glm::vec3 s = transform().lossyScale();
    if (s.x == 0.0f || s.y == 0.0f) return false;
    const glm::vec2 local = canvasToLocal(p);
    // A small tolerance keeps points exactly on an edge inside despite the rotation round trip.
    const float eps = 1e-3f;
    return std::abs(local.x) <= size.x * 0.5f + eps && std::abs(local.y) <= size.y * 0.5f + eps;
}

void Widget::drawLocalRect(RenderBackend& backend, const CanvasView& view, const glm::vec2& lo, const glm::vec2& hi,
                           const Color& color, const Texture* texture, const glm::vec2& uvMin,
                           const glm::vec2& uvMax) const {
    if (color.a <= 0.0f || hi.x <= lo.x || hi.y <= lo.y) return;
    // Local y is up and texture rows go down, so the top edge takes uvMin.y.
    const Vertex v[4] = {
        {view.toPixels(localToCanvas({lo.x, hi.y})), color, {uvMin.x, uvMin.y}},
        {view.toPixels(localToCanvas({hi.x, hi.y})), color, {uvMax.x, uvMin.y}},
        {view.toPixels(localToCanvas({hi.x, lo.y})), color, {uvMax.x, uvMax.y}},
        {view.toPixels(localToCanvas({lo.x, lo.y})), color, {uvMin.x, uvMax.y}},
    };
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    backend.drawTriangles(v, 4, kIndices, 6, texture);
}

}  // namespace fb
