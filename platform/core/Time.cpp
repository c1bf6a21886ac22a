/*
 * Keeps the frame clocks and gives static access to them. TimeState::beginFrame turns the wall
 * time of a frame into unscaled and game time, and the Time functions forward to the TimeState of
 * Engine::current(), holding no state themselves.
 */
#include "platform/core/Time.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace fb {

void TimeState::beginFrame(double realSeconds) {
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(realSeconds);
    unscaledTime_ += realSeconds;
    // The cap comes before the scale: with the default cap a 0.5 s frame counts as 1/3 s, or 2/3 s
    // at scale 2, while unscaledTime_ gains the full 0.5.
    deltaTime_ = std::min(static_cast<float>(realSeconds), maximumDeltaTime_) * timeScale_;
    time_ += deltaTime_;
}

static TimeState& ts() { return Engine::current().time(); }
float Time::deltaTime() { return ts().deltaTime(); }
float Time::unscaledDeltaTime() { return ts().unscaledDeltaTime(); }
double Time::time() { return ts().time(); }
double Time::unscaledTime() { return ts().unscaledTime(); }
double Time::realtimeSinceStartup() { return ts().realtimeSinceStartup(); }
double Time::timeSinceLevelLoad() { return ts().timeSinceLevelLoad(); }
float Time::timeScale() { return ts().timeScale(); }
void Time::setTimeScale(float s) { ts().setTimeScale(s); }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime(); }
void Time::setFixedDeltaTime(float s) { ts().setFixedDeltaTime(s); }
uint64_t Time::frameCount() { return ts().frameCount(); }
int Time::targetFrameRate() { return ts().targetFrameRate(); }
void Time::setTargetFrameRate(int fps) { ts().setTargetFrameRate(fps); }

}  // namespace fb
