#pragma once
// What AudioSource and AudioSystem ask of a sound output. Voices are ids handed out by
// play(); ids are unique across all backends of the process, so a stale id is harmless.
#include <atomic>

#include "platform/audio/AudioClip.h"

namespace fb {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` at `volume` 0..1 (times the master volume); returns a voice id, 0 when nothing could play.
    virtual int play(const AudioClip& clip, float volume, bool loop) = 0;
    /// Stops a voice; unknown or finished voices are ignored.
    virtual void stop(int voice) = 0;
    virtual void stopAll() = 0;
    /// True while the voice is sounding: over the clip's length, or until stopped when looping.
    virtual bool isPlaying(int voice) const = 0;
    /// Volume 0..1 of one voice, before the master volume.
    virtual void setVoiceVolume(int voice, float volume) = 0;
    /// Volume 0..1 applied to every voice. Usually 1.
    virtual void setMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
    /// Called once per frame with the engine's unscaled time in seconds.
    virtual void update(double realTimeNow) = 0;
    /// Voices started since the backend was made (tests and diagnostics).
    virtual int playCount() const = 0;
    /// Voices currently sounding.
    virtual int activeVoiceCount() const = 0;

protected:
    static int newVoiceId() {
        static std::atomic<int> next{1};
        return next++;
    }
};

}  // namespace fb
