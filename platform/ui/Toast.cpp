/*
 * Builds a toast from a dark Image and a child Label, then runs a sequence that waits, fades both
 * and destroys the object. The fade finds the Label through the first child, so the text object
 * must stay there.
 */
#include "platform/ui/Toast.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace fb {

// The returned object destroys itself when the fade ends, so the reference must not be used after
// that.
GameObject& Toast::show(const std::string& text, float seconds) {
    auto& o = GameObject::create("Toast");
    o.transform().setPosition({0, kCentreY, 0});
    auto& back = o.addComponent<Image>();
    // About 11 units a character at 24, and never wider than the screen.
    back.size = {std::min(1240.0f, std::max(320.0f, 11.0f * static_cast<float>(text.size()) + 60.0f)), kHeight};
    back.color = Color(0.08f, 0.09f, 0.11f, 0.88f);
    back.raycastTarget = false;
    auto& label = GameObject::create("Toast text");
    label.transform().setParent(&o.transform(), false);
    auto& l = label.addComponent<Label>();
    l.size = back.size;
    l.text = text;
    l.fontSize = 24;
    l.color = Color::white();
    auto& toast = o.addComponent<Toast>();
    toast.startSequence(toast.fadeAndGo(seconds));
    return o;
}

Sequence Toast::fadeAndGo(float seconds) {
    // The fade takes the last 0.4 s: 2.5 s means 2.1 s of waiting first. Shorter times still get
    // the whole fade.
    co_await waitRealSeconds(std::max(0.0f, seconds - 0.4f));
    // A short fade on real time, so it also leaves while the game is paused.
    const double start = Time::realtimeSinceStartup();
    for (;;) {
        const float f = 1.0f - static_cast<float>((Time::realtimeSinceStartup() - start) / 0.4);
        if (f <= 0) break;
        // Scales the starting alpha of 0.88, so the fade begins without a jump.
        if (auto* img = getComponent<Image>()) img->color.a = 0.88f * f;
        if (Transform* t = transform().child(0))
            if (auto* l = t->gameObject().getComponent<Label>()) l->color.a = f;
        co_await nextFrame();
    }
    GameObject::destroy(&gameObject());
}

}  // namespace fb
