#include "match/GoalReplay.h"

#include <algorithm>
#include <cmath>

#include "match/PauseManager.h"
#include "names/Tags.h"
#include "pieces/MatchState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/TrailRenderer.h"

namespace fb {
namespace {
constexpr float kStep = 0.02f;  // the game's fixed physics step

Transform::Pose between(const Transform::Pose& a, const Transform::Pose& b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    Transform::Pose p;
    p.position = a.position + (b.position - a.position) * t;
    p.euler = a.euler + (b.euler - a.euler) * t;
    p.rotation = a.euler == b.euler ? a.rotation : Transform::eulerToQuat(p.euler);
    return p;
}

TrailRenderer* ballTrail() {
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    return ball ? ball->getComponent<TrailRenderer>() : nullptr;
}
}  // namespace

void GoalReplay::shotPlayed() {
    frames_.clear();
    ready_ = false;
    recording_ = shownInThisRun && !MatchState::link && !MatchState::isPenaltyKick;
    if (!recording_) return;
    pieces_.clear();
    for (const char* t : {tag::Ball, tag::Player, tag::Player2, tag::Opponent})
        for (GameObject* o : GameObject::findGameObjectsWithTag(t)) pieces_.emplace_back(o);
    still_ = 0;
    capture_();  // the table as the shot leaves it: nothing has moved yet
}

void GoalReplay::capture_() {
    std::vector<Transform::Pose> poses;
    poses.reserve(pieces_.size());
    for (const ObjectRef& r : pieces_) {
        GameObject* o = r.get();
        if (!o) {  // a piece gone: nothing to replay
            recording_ = false;
            frames_.clear();
            return;
        }
        poses.push_back(o->transform().localPose());
    }
    still_ = !frames_.empty() && frames_.back() == poses ? still_ + 1 : 0;
    frames_.push_back(std::move(poses));
    // A table at rest: the shot is over without a goal. One still going this long is not replayed.
    if (still_ >= kRestSteps || static_cast<int>(frames_.size()) > kMaxSteps) {
        recording_ = false;
        frames_.clear();
    }
}

void GoalReplay::fixedUpdate() {
    // Before a step: the poses the last one left. The first after the shot repeats the shot's.
    if (recording_) capture_();
}

void GoalReplay::goalScored() {
    if (!recording_) return;
    capture_();
    recording_ = false;
    ready_ = !frames_.empty();
}

bool GoalReplay::begin() {
    if (!ready_ || playing_) return false;
    ready_ = false;
    // Drop the copies of the shot's first pose that the steps before any movement left.
    size_t first = 0;
    while (first + 1 < frames_.size() && frames_[first + 1] == frames_[0]) ++first;
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<long>(first));
    const float motion = static_cast<float>(frames_.size() - 1) * kStep;
    rate_ = std::max(1.0f, motion / kMaxMotion);
    length_ = std::max(kMinLength, kLeadIn + motion / rate_ + kEndHold);
    elapsed_ = 0.0f;
    playing_ = true;
    savedTimeScale_ = Time::timeScale();
    Time::setTimeScale(0.0f);
    if (GameObject* m = mark.get()) m->setActive(true);
    if (TrailRenderer* trail = ballTrail()) {
        trailWasOn_ = trail->emitting;
        trail->emitting = false;
        trail->clear();
    }
    return true;
}

bool GoalReplay::paused_() const {
    GameObject* o = GameObject::find("PauseManager");
    const PauseManager* pm = o ? o->getComponent<PauseManager>() : nullptr;
    return pm && pm->isPaused;
}

void GoalReplay::update() {
    if (!playing_ || paused_()) return;
    if (Input::getMouseButtonDown(0)) {
        finish_();
        return;
    }
    elapsed_ += Time::unscaledDeltaTime();
    if (elapsed_ >= length_) finish_();
}

void GoalReplay::finish_() {
    playing_ = false;
    frames_.clear();
    if (GameObject* m = mark.get()) m->setActive(false);
    if (TrailRenderer* trail = ballTrail()) trail->emitting = trailWasOn_;
    Time::setTimeScale(savedTimeScale_);
}

void GoalReplay::lateUpdate() {
    if (!playing_ || frames_.empty()) return;
    // Where the replay stands: the lead-in at the shot, the shot at its own pace (or faster), the end held.
    const float along = std::max(0.0f, elapsed_ - kLeadIn) * rate_ / kStep;
    const size_t last = frames_.size() - 1;
    const size_t i = std::min(static_cast<size_t>(along), last);
    const float t = i == last ? 0.0f : along - static_cast<float>(i);
    live_.clear();
    shown_.clear();
    for (size_t k = 0; k < pieces_.size(); ++k) {
        GameObject* o = pieces_[k].get();
        if (!o) continue;
        const Transform::Pose p = i == last ? frames_[last][k] : between(frames_[i][k], frames_[i + 1][k], t);
        live_.emplace_back(*o, o->transform().localPose());
        shown_.push_back({o->id(), p});
        o->transform().showPose(p);
    }
    startSequence(putBack_());
}

Sequence GoalReplay::putBack_() {
    co_await endOfFrame();
    // The pieces' own poses, before anything that plays reads them again.
    for (const auto& [ref, pose] : live_)
        if (GameObject* o = ref.get()) o->transform().showPose(pose);
    live_.clear();
}

void GoalReplay::onDestroy() {
    // A scene left mid-replay (restart or menu from the pause panel) must not stay frozen.
    if (playing_) Time::setTimeScale(savedTimeScale_);
}

}  // namespace fb
