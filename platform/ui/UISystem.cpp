#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Widget.h"

namespace fb {

UISystem::UISystem() = default;

UISystem::~UISystem() {
    // Widgets may outlive the system while an engine shuts down; they must not call back.
    for (Widget* w : widgets_) w->ui_ = nullptr;
}

void UISystem::addWidget(Widget& w) {
    if (w.ui_ == this) return;
    if (w.ui_) w.ui_->removeWidget(w);
    w.ui_ = this;
    widgets_.push_back(&w);
    orderKnown_ = false;
}

void UISystem::removeWidget(Widget& w) {
    if (w.ui_ != this) return;
    w.ui_ = nullptr;
    widgets_.erase(std::remove(widgets_.begin(), widgets_.end(), &w), widgets_.end());
    orderKnown_ = false;
    if (pressed_ == &w) pressed_ = nullptr;
    if (hovered_ == &w) hovered_ = nullptr;
    if (focused_ == &w) focused_ = nullptr;
}

namespace {
constexpr uint64_t kOrderEnd = ~uint64_t{0};  // object ids never reach it
uint64_t orderKey(int sortingOrder) { return static_cast<uint64_t>(static_cast<int64_t>(sortingOrder) + (int64_t{1} << 32)); }
}  // namespace

bool UISystem::orderStillHolds() const {
    if (!orderKnown_) return false;
    size_t k = 0;
    for (const Widget* w : widgets_) {
        if (k >= orderFrom_.size() || orderFrom_[k++] != orderKey(w->sortingOrder)) return false;
        for (const Transform* t = &w->transform(); t; t = t->parent())
            if (k >= orderFrom_.size() || orderFrom_[k++] != t->gameObject().id()) return false;
        if (k >= orderFrom_.size() || orderFrom_[k++] != kOrderEnd) return false;
    }
    return k == orderFrom_.size();
}

const std::vector<Widget*>& UISystem::drawOrder() const {
    // Asked twice a frame (picking, drawing) on screens that rarely change their widgets.
    if (orderStillHolds()) return order_;
    orderFrom_.clear();
    for (const Widget* w : widgets_) {
        orderFrom_.push_back(orderKey(w->sortingOrder));
        for (const Transform* t = &w->transform(); t; t = t->parent()) orderFrom_.push_back(t->gameObject().id());
        orderFrom_.push_back(kOrderEnd);
    }
    orderKnown_ = true;
    // Key: the sorting order, object ids from the root down (ids grow with creation), then 0 so
    // an object's own widgets come before its children's, then the component id for widgets
    // sharing an object.
    std::vector<std::pair<std::vector<uint64_t>, Widget*>> keyed;
    keyed.reserve(widgets_.size());
    for (Widget* w : widgets_) {
        std::vector<uint64_t> key;
        for (const Transform* t = &w->transform(); t; t = t->parent()) key.push_back(t->gameObject().id());
        key.push_back(orderKey(w->sortingOrder));
        std::reverse(key.begin(), key.end());
        key.push_back(0);
        key.push_back(w->id());
        keyed.emplace_back(std::move(key), w);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order_.clear();
    for (auto& k : keyed) order_.push_back(k.second);
    return order_;
}

Widget* UISystem::raycast(const glm::vec2& canvas) const {
    const std::vector<Widget*>& order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->containsCanvasPoint(canvas)) return *it;
    return nullptr;
}

Widget* UISystem::handlerFor(Widget* hit) const {
    if (!hit) return nullptr;
    if (hit->handlesPointer()) return hit;
    // A label or icon inside a button passes the press on to the button.
    for (const Transform* t = &hit->transform(); t; t = t->parent())
        for (Widget* w : t->gameObject().getComponents<Widget>())
            if (w->ui_ == this && w->handlesPointer()) return w;
    return nullptr;
}

void UISystem::setFocus(Widget* w) {
    if (w == focused_) return;
    if (w && (w->ui_ != this || !w->takesFocus())) return;
    Widget* old = focused_;
    focused_ = w;
    if (old) old->uiFocusLost();
    // The old field's end-edit callback may have hidden the new one.
    if (w && focused_ == w && w->ui_ == this) w->uiFocusGained();
}

void UISystem::pressAt(const glm::vec2& p) {
    if (focused_ && focused_ != handlerFor(raycast(p))) setFocus(nullptr);
    Widget* hit = raycast(p);  // again: an end-edit callback may have changed the widgets
    if (!hit) return;
    pointerCaptured_ = true;
    pressed_ = handlerFor(hit);
    if (pressed_ && pressed_->takesFocus()) setFocus(pressed_);
    if (pressed_) pressed_->uiPointerDown(p);
}

void UISystem::releaseAt(const glm::vec2& p) {
    Widget* target = pressed_;
    pressed_ = nullptr;
    pointerCaptured_ = false;
    if (target) target->uiPointerUp(p, handlerFor(raycast(p)) == target);
}

bool UISystem::modalShown() const {
    for (const Widget* w : widgets_)
        if (w->modal) return true;
    return false;
}

void UISystem::withholdFromGame(const InputSnapshot& in, InputSnapshot& game) {
    // The pointer, decided as handleInput will: a press belongs to what is on top where it
    // lands, and its drag and release follow it. A release over a widget is not the world's
    // tap either, whoever pressed.
    const bool overWidget =
        (in.pointerDown || in.pointerUp) && raycast(screenToCanvas(in.pointerPosition)) != nullptr;
    const bool freshPress = in.pointerDown && !(in.pointerUp && in.pointerHeld);  // not a release, then a press
    const bool pressTaken = in.pointerDown && overWidget;
    const bool releaseTaken = in.pointerUp && (overWidget || (!freshPress && pointerCaptured_));
    const bool heldTaken = in.pointerHeld && (in.pointerDown ? pressTaken : pointerCaptured_);
    if (pressTaken) game.pointerDown = false;
    if (releaseTaken) game.pointerUp = false;
    if (heldTaken) game.pointerHeld = false;

    // Touches one by one: a finger that went down on a widget stays the widgets' until it lifts.
    game.touches.clear();
    for (const Touch& t : in.touches) {
        const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        bool taken = touchesTaken_.count(t.fingerId) != 0;
        if (t.phase == TouchPhase::Began || lifted) taken = taken || raycast(screenToCanvas(t.position)) != nullptr;
        if (lifted)
            touchesTaken_.erase(t.fingerId);
        else if (taken)
            touchesTaken_.insert(t.fingerId);
        if (!taken) game.touches.push_back(t);
    }

    // Keys: none while a field is being edited or a modal widget is up, and a key pressed then
    // stays the widgets' until it comes up, so the game never sees half of a press.
    const bool anyKey = !in.keysDown.empty() || !in.keysUp.empty() || !in.keysHeld.empty() || !in.text.empty();
    const bool keyboardTaken = anyKey && (focused_ != nullptr || modalShown());
    for (int k : in.keysDown)
        if (keyboardTaken) {
            keysTaken_.insert(k);
            game.keysDown.erase(k);
        }
    for (int k : in.keysUp)
        if (keysTaken_.erase(k) != 0 || keyboardTaken) game.keysUp.erase(k);
    for (int k : keysTaken_) game.keysHeld.erase(k);
    if (keyboardTaken) {
        game.keysHeld.clear();
        game.text.clear();
    }
}

bool UISystem::handleInput(const InputSnapshot& in) {
    const glm::vec2 p = screenToCanvas(in.pointerPosition);
    bool owned = pointerCaptured_;
    if (in.pointerDown && in.pointerUp && in.pointerHeld) {
        // Released and pressed again within one frame: the release belongs to the earlier press.
        if (pointerCaptured_) releaseAt(p);
        pressAt(p);
        owned = owned || pointerCaptured_;
    } else {
        if (in.pointerDown) {
            if (pointerCaptured_) releaseAt(p);  // a release we never saw
            pressAt(p);
            owned = pointerCaptured_;
        } else if (pointerCaptured_ && in.pointerHeld && pressed_) {
            pressed_->uiPointerDrag(p);
        }
        if (in.pointerUp && pointerCaptured_) releaseAt(p);
    }
    hovered_ = handlerFor(raycast(p));
    if (focused_) focused_->uiKeyboard(in);
    return owned;
}

void UISystem::draw(RenderBackend& backend, const glm::vec4& viewportPixels) {
    const CanvasView view{viewportPixels};
    drawing_ = drawOrder();  // a copy: drawing must not change what is being walked
    for (Widget* w : drawing_) w->drawWidget(backend, view);
}

glm::vec4 UISystem::viewRect() const {
    const glm::vec2 out =
        Engine::exists() ? glm::vec2(Engine::current().render().outputSize()) : glm::vec2(kCanvasWidth, kCanvasHeight);
    const float aspect = kCanvasWidth / kCanvasHeight;
    float w = out.x, h = out.x / aspect;
    if (h > out.y) {
        h = out.y;
        w = out.y * aspect;
    }
    return {(out.x - w) * 0.5f, (out.y - h) * 0.5f, w, h};
}

glm::vec2 UISystem::screenToCanvas(const glm::vec2& s) const {
    const glm::vec4 r = viewRect();
    if (r.z <= 0.0f || r.w <= 0.0f) return {0.0f, 0.0f};
    return {((s.x - r.x) / r.z - 0.5f) * kCanvasWidth, ((s.y - r.y) / r.w - 0.5f) * kCanvasHeight};
}

glm::vec2 UISystem::canvasToScreen(const glm::vec2& c) const {
    const glm::vec4 r = viewRect();
    return {r.x + (c.x / kCanvasWidth + 0.5f) * r.z, r.y + (c.y / kCanvasHeight + 0.5f) * r.w};
}

}  // namespace fb
