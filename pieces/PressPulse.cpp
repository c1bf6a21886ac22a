/*
 * Runs one swell and shrink of an object as a sequence spread over frames, blending between two
 * scales fixed at the start. The target is looked up again after each wait, since it may be gone
 * by then; one already missing at the start ends the sequence before canTap is touched.
 */
#include "pieces/PressPulse.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace fb {
namespace {

float smooth(float t) {
    const float s = std::clamp(t, 0.0f, 1.0f);
    return 3.0f * s * s - 2.0f * s * s * s;
}

}  // namespace

Sequence pressPulse(ObjectRef target, float speed, bool& canTap) {
    GameObject* o = target.get();
    if (!o) co_return;
    canTap = false;
    const glm::vec3 start = o->transform().localScale();
    const glm::vec3 dest = start * 1.1f;
    // The test is made each time the sequence resumes, so the last step lands on the destination.
    float t = 0.0f;
    // At speed 9 and 60 frames a second t grows by 0.15 a step, so the seventh step reaches 1.05,
    // which smooth clamps to 1.
    while (t <= 1.0f) {
        t += Time::deltaTime() * speed;
        const float s = smooth(t);
        if (!(o = target.get())) co_return;
        o->transform().setLocalScale(
            {start.x + (dest.x - start.x) * s, start.y + (dest.y - start.y) * s, o->transform().localScale().z});
        co_await nextFrame();
    }
    float r = 0.0f;
    if (!(o = target.get())) co_return;
    if (o->transform().localScale().x >= dest.x) {
        while (r <= 1.0f) {
            r += Time::deltaTime() * speed;
            const float s = smooth(r);
            if (!(o = target.get())) co_return;
            o->transform().setLocalScale(
                {dest.x + (start.x - dest.x) * s, dest.y + (start.y - dest.y) * s, o->transform().localScale().z});
            co_await nextFrame();
        }
    }
    if (r >= 1.0f) canTap = true;
}

}  // namespace fb
