#pragma once
// Frame clocks. Game time follows the time scale; real time does not.
#include <cstdint>

namespace fb {

class TimeState {
public:
    /// Starts a new frame of `realSeconds` of wall time (fixed 1/60 in headless runs).
    void beginFrame(double realSeconds);
    /// Enters and leaves a fixed physics step: deltaTime reads the fixed step inside it.
    void beginFixedStep() { inFixedStep_ = true; }
    void endFixedStep() { inFixedStep_ = false; }

    /// Scaled frame time in seconds, capped at maximumDeltaTime before scaling; fixedDeltaTime in a physics step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    /// Wall time of the frame in seconds.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Game time in seconds since the engine started (scaled).
    double time() const { return time_; }
    /// Unscaled time in seconds since the engine started.
    double unscaledTime() const { return unscaledTime_; }
    /// Wall time in seconds since the engine started (equals unscaledTime between frames).
    double realtimeSinceStartup() const { return unscaledTime_; }
    /// Game time since the current scene loaded.
    double timeSinceLevelLoad() const { return time_ - levelLoadTime_; }
    void markLevelLoad() { levelLoadTime_ = time_; }

    float timeScale() const { return timeScale_; }
    /// 1 is normal speed, 0 pauses game time, physics and game-time waits.
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    /// Physics step in seconds. Usually 0.02.
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float s) { fixedDeltaTime_ = s > 0 ? s : fixedDeltaTime_; }
    /// Largest frame time counted, in seconds. Usually 1/3.
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    uint64_t frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }
    /// Frames per second the desktop loop aims for; 0 or less runs as fast as possible. Usually 60.
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0, levelLoadTime_ = 0;
    float timeScale_ = 1.0f, fixedDeltaTime_ = 0.02f, maximumDeltaTime_ = 1.0f / 3.0f;
    uint64_t frameCount_ = 0;
    int targetFrameRate_ = 60;
    bool inFixedStep_ = false;
};

/// Facade over the running engine's clocks.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static double timeSinceLevelLoad();
    static float timeScale();
    static void setTimeScale(float s);
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float s);
    static uint64_t frameCount();
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
};

}  // namespace fb
