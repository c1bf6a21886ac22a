/*
 * Keeps a value inside a range and maps it to and from a handle position. Pointer events go
 * through setFromPointer to setValue, which constrains the value and notifies on a change. Drawing
 * uses the same handle inset as the pointer mapping, so the two must change together.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace fb {

float Slider::constrain(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    // Rounding can leave a fractional range: with a top of 2.6, 2.6 rounds to 3 and is brought
    // back to 2.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::setValueWithoutNotify(float v) { value_ = constrain(v); }

void Slider::setValue(float v) {
    const float next = constrain(v);
    if (next == value_) return;
    // Stored before the callbacks run, from a copied list that they may alter.
    value_ = next;
    const auto callbacks = onValueChanged_;
    for (const auto& cb : callbacks)
        if (cb) cb(next);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // Constrained again in case the limits moved since value_ was stored. A reversed range works
    // too: from 10 down to 0, value 2 gives 0.8.
    return std::clamp((constrain(value_) - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

float Slider::handleHalfWidth() const {
    const float w = handleWidth > 0.0f ? handleWidth : size.y;
    return std::min(w, size.x) * 0.5f;
}

void Slider::setFromPointer(const glm::vec2& canvas) {
    const float inset = handleHalfWidth();
    const float lo = -size.x * 0.5f + inset, hi = size.x * 0.5f - inset;
    const float x = canvasToLocal(canvas).x;
    // At size 200x20 with handleWidth 0 the inset is 10, so x = 45 gives 135 / 180 = 0.75.
    const float t = hi > lo ? std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::uiPointerDown(const glm::vec2& p) {
    dragging_ = interactable;
    if (dragging_) setFromPointer(p);
}

void Slider::uiPointerDrag(const glm::vec2& p) {
    if (dragging_ && interactable) setFromPointer(p);
}

void Slider::uiPointerUp(const glm::vec2& p, bool) {
    if (dragging_ && interactable) setFromPointer(p);
    dragging_ = false;
}

void Slider::drawWidget(RenderBackend& backend, const CanvasView& view) const {
    const glm::vec2 half = size * 0.5f;
    const float trackHalf = half.y * std::clamp(trackThickness, 0.0f, 1.0f);
    const float inset = handleHalfWidth();
    const float handleX = -half.x + inset + normalizedValue() * (size.x - 2.0f * inset);
    const Color dim = interactable ? Color::white() : Color{0.78f, 0.78f, 0.78f, 0.5f};
    drawLocalRect(backend, view, {-half.x, -trackHalf}, {half.x, trackHalf}, trackColor * dim, nullptr);
    drawLocalRect(backend, view, {-half.x, -trackHalf}, {handleX, trackHalf}, fillColor * dim, nullptr);
    drawLocalRect(backend, view, {handleX - inset, -half.y}, {handleX + inset, half.y}, handleColor * dim,
                  handleTexture.get());
}

}  // namespace fb
