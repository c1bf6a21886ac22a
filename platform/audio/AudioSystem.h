#pragma once
// Plays clips for AudioSource components through a backend (SDL2_mixer, or a null backend
// that plays nothing but tracks what would be playing and for how long).
#include <memory>

#include "platform/audio/AudioBackend.h"

namespace fb {

/// What a source plays, for the player's volume of each: the music, or every other sound.
enum class AudioGroup { Effects = 0, Music = 1 };

class AudioSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem();
    AudioBackend& backend() { return *backend_; }
    /// Global volume 0..1 applied on top of every source. Usually 1; 0 while paused.
    float masterVolume() const;
    void setMasterVolume(float v);
    /// Volume 0..1 of one group of sources (the player's music and sound settings), applied on top
    /// of each source's own; a change reaches playing voices by the end of the frame. Usually 1.
    float groupVolume(AudioGroup g) const { return groups_[static_cast<int>(g)]; }
    void setGroupVolume(AudioGroup g, float v);
    /// Called once per frame by the engine.
    void update();
    /// Same, with the unscaled time in seconds given (for use without a running engine).
    void update(double realTimeNow);
    /// Fire-and-forget sound not tied to any object (menu clicks); `volume` 0..1. Returns the voice or 0.
    int playOneShot(const AudioClip& clip, float volume = 1.0f);

private:
    std::unique_ptr<AudioBackend> backend_;
    float groups_[2] = {1.0f, 1.0f};
};

/// Facade for the global volume.
class AudioListener {
public:
    /// Master volume 0..1 of the running engine.
    static float volume();
    static void setVolume(float v);
};

}  // namespace fb
