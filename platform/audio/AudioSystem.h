#pragma once
// Plays clips for AudioSource components through a backend (SDL2_mixer, or a null backend
// that plays nothing but tracks what would be playing and for how long).
#include <memory>

#include "platform/audio/AudioBackend.h"

namespace fb {

class AudioSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem();
    AudioBackend& backend() { return *backend_; }
    /// Global volume 0..1 applied on top of every source. Usually 1; 0 while paused.
    float masterVolume() const;
    void setMasterVolume(float v);
    /// Called once per frame by the engine.
    void update();
    /// Same, with the unscaled time in seconds given (for use without a running engine).
    void update(double realTimeNow);
    /// Fire-and-forget sound not tied to any object (menu clicks); `volume` 0..1. Returns the voice or 0.
    int playOneShot(const AudioClip& clip, float volume = 1.0f);

private:
    std::unique_ptr<AudioBackend> backend_;
};

/// Facade for the global volume.
class AudioListener {
public:
    /// Master volume 0..1 of the running engine.
    static float volume();
    static void setVolume(float v);
};

}  // namespace fb
