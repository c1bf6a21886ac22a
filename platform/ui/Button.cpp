/*
 * Turns a press and release into callbacks and picks the tint the inherited image drawing uses.
 * uiPointerDown arms the button and uiPointerUp spends that arming, while state() is worked out
 * from the UISystem at each call.
 */
#include "platform/ui/Button.h"

#include "platform/ui/UISystem.h"

namespace fb {

void Button::click() {
    // A copy, so a callback may add or clear callbacks of this button.
    const auto callbacks = onClick_;
    for (const auto& cb : callbacks)
        if (cb) cb();
}

Button::State Button::state() const {
    if (!interactable) return State::Disabled;
    const UISystem* sys = ui();
    if (!sys) return State::Normal;
    const bool over = sys->hoveredWidget() == this;
    // Dragging off a held button shows Normal, and sliding back shows Pressed again.
    if (sys->pressedWidget() == this) return over ? State::Pressed : State::Normal;
    if (over && !sys->pointerCaptured()) return State::Highlighted;
    return State::Normal;
}

Color Button::drawColor() const {
    switch (state()) {
        case State::Highlighted: return color * highlightedColor;
        case State::Pressed: return color * pressedColor;
        case State::Disabled: return color * disabledColor;
        case State::Normal: break;
    }
    return color * normalColor;
}

void Button::uiPointerDown(const glm::vec2&) { armed_ = interactable; }

void Button::uiPointerUp(const glm::vec2&, bool overSelf) {
    const bool fire = armed_ && overSelf && interactable;
    // Cleared before click(), so callbacks run with the press already over.
    armed_ = false;
    if (fire) click();
}

}  // namespace fb
