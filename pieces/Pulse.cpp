/*
 * Repeats a swell and shrink of its own object. start() records the two sizes and raises
 * animationFlag, update() lowers it and launches animatePulse, and the sequence raises it again
 * once its closing pause is over. That handover keeps update() from launching a second pulse over
 * a running one.
 */
#include "pieces/Pulse.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace fb {

float pulseEase(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

void Pulse::start() {
    const glm::vec3& s = transform().localScale();
    startScaleX = s.x;
    startScaleY = s.y;
    endScaleX = startScaleX * intensity;
    endScaleY = startScaleY * intensity;
    animationFlag = true;
}

void Pulse::update() {
    if (!animationFlag) return;
    animationFlag = false;
    startSequence(animatePulse(gameObject()));
}

Sequence Pulse::animatePulse(ObjectRef target) {
    // Both blends end on h = 1 exactly, so the sizes land on their targets with no drift.
    auto blend = [&](float fromX, float fromY, float toX, float toY, float k) {
        GameObject* o = target.get();
        if (!o) return false;
        const float z = o->transform().localScale().z;
        // The two weights add up to 1: from 1 to 1.2 with k at 0.5 gives 0.5 + 0.6 = 1.1. The z
        // just read is written back unchanged.
        o->transform().setLocalScale({fromX * (1.0f - k) + toX * k, fromY * (1.0f - k) + toY * k, z});
        return true;
    };

    co_await waitSeconds(tuning_.openingPause);
    float t = 0.0f;
    do {
        t += Time::deltaTime() * tuning_.growRate * animSpeed;
        if (!blend(startScaleX, startScaleY, endScaleX, endScaleY, pulseEase(t))) co_return;
        co_await nextFrame();
    } while (t <= 1.0f);

    if (!target) co_return;
    // A frame has passed since the full size was written, so other code may have resized the
    // object. A smaller x skips the shrink, and the pulse then repeats only if x is already at or
    // below the rest size.
    if (target->transform().localScale().x >= endScaleX) {
        float r = 0.0f;
        do {
            r += Time::deltaTime() * tuning_.shrinkRate * animSpeed;
            if (!blend(endScaleX, endScaleY, startScaleX, startScaleY, pulseEase(r))) co_return;
            co_await nextFrame();
        } while (r <= 1.0f);
    }

    if (!target) co_return;
    if (target->transform().localScale().x <= startScaleX) {
        co_await waitSeconds(tuning_.closingPause);
        animationFlag = true;
    }
}

}  // namespace fb
