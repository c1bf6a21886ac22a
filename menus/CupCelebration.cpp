/*
 * Plays a timed overlay with a growing cup and falling confetti, then hands control back through a
 * callback. play() stores the callback and the confetti's places, update() poses everything from
 * the time since the start, and end() restores the places and calls back. Poses depend on elapsed
 * real time, not on summed frame steps, so a slow frame does not lengthen the show.
 */
#include "menus/CupCelebration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Label.h"

namespace fb {
namespace {
constexpr float kTop = 400.0f, kBottom = -400.0f;  // canvas units: just off the screen
constexpr float kCupGrowSeconds = 0.45f;
}  // namespace

void CupCelebration::play(const std::string& team, std::function<void()> done) {
    done_ = std::move(done);
    if (Label* l = teamName.get()) l->text = team;
    confettiFrom_.clear();
    for (const ObjectRef& r : confetti)
        if (GameObject* o = r.get()) {
            const glm::vec3 at = o->transform().localPosition();
            confettiFrom_.push_back(at);
        }
    if (GameObject* o = overlay.get()) o->setActive(true);
    if (cheer)
        if (auto* source = getComponent<AudioSource>()) source->playOneShot(cheer, 1.0f);
    startedAt_ = Time::realtimeSinceStartup();
    playing_ = true;
    // Poses the first frame at once, so the overlay does not appear with the cup at its old scale.
    // If seconds is 0 or less, this already ends the show and calls back before play() returns.
    update();
}

void CupCelebration::update() {
    if (!playing_) return;
    const float t = static_cast<float>(Time::realtimeSinceStartup() - startedAt_);
    if (t >= seconds || (t >= tapAfter && Input::getMouseButtonDown(0))) {
        end();
        return;
    }
    if (GameObject* c = cup.get()) {
        const float grow = std::clamp(t / kCupGrowSeconds, 0.0f, 1.0f);
        // The cup eases from 0.3 to 1: halfway, grow = 0.5 gives 0.65. The sine factor adds a
        // swell of up to 4% that continues after the growth.
        const float s = (0.3f + 0.7f * (3 * grow * grow - 2 * grow * grow * grow)) * (1.0f + 0.04f * std::sin(t * 5.0f));
        c->transform().setLocalScale({s, s, 1.0f});
    }
    // Each piece falls from where it was set, at its own pace, swaying and turning; the pace and
    // the sway come from its place in the list, so a run draws nothing from the game's random numbers.
    for (size_t i = 0; i < confetti.size() && i < confettiFrom_.size(); ++i) {
        GameObject* o = confetti[i].get();
        if (!o) continue;
        const glm::vec3 from = confettiFrom_[i];
        const float k = static_cast<float>(i);
        const float speed = 150.0f + std::fmod(k * 37.0f, 130.0f);
        const float span = kTop - kBottom;
        float y = from.y - speed * t;
        // std::fmod keeps the sign of its first argument, hence the added span and second fmod. A
        // y of -500 is -100 from the bottom, becomes 700, and lands at 300.
        y = kBottom + std::fmod(std::fmod(y - kBottom, span) + span, span);
        const float x = from.x + 24.0f * std::sin(t * (1.5f + std::fmod(k * 0.7f, 1.3f)) + k);
        o->transform().setLocalPosition({x, y, from.z});
        o->transform().setLocalEulerAngles({0.0f, 0.0f, std::fmod(k * 53.0f + t * (120.0f + k * 9.0f), 360.0f)});
    }
}

void CupCelebration::end() {
    playing_ = false;
    for (size_t i = 0; i < confetti.size() && i < confettiFrom_.size(); ++i)
        if (GameObject* o = confetti[i].get()) o->transform().setLocalPosition(confettiFrom_[i]);
    if (GameObject* o = overlay.get()) o->setActive(false);
    // The callback is moved out and the member cleared before the call, so it may call play()
    // again without its new callback being wiped.
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done) done();
}

}  // namespace fb
