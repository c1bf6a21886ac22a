#pragma once
// Plays clips from a GameObject: one main voice (play/stop) plus any number of
// one-shots layered on top. Voices stop when the component or its object is disabled.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Component.h"

namespace fb {

class AudioBackend;

class AudioSource : public Component {
public:
    AudioSource() = default;
    /// Copies the settings; the copy starts silent.
    AudioSource(const AudioSource& other);
    FB_CLONEABLE(AudioSource)

    std::shared_ptr<AudioClip> clip;
    /// 0..1; changes reach playing voices by the end of the frame (or at once through setVolume).
    float volume = 1.0f;
    /// Applies from the next play().
    bool loop = false;
    /// Silences the voices without stopping them; changes reach playing voices like volume.
    bool mute = false;
    /// Plays `clip` whenever the component becomes active.
    bool playOnAwake = false;
    /// Whose volume setting it follows: the music's or the other sounds'. Applies from the next play.
    AudioGroup group = AudioGroup::Effects;

    /// (Re)starts `clip` on the main voice. One-shots keep going.
    void play();
    /// Plays `extra` once on top of the main voice at volume × `volumeScale`.
    void playOneShot(const std::shared_ptr<AudioClip>& extra, float volumeScale = 1.0f);
    /// Stops the main voice and every one-shot.
    void stop();
    /// True while the main voice is sounding.
    bool isPlaying() const;
    /// Sets `volume` and applies it to live voices at once.
    void setVolume(float v);
    /// Sets `mute` and applies it to live voices at once.
    void setMute(bool m);
    /// One-shots still sounding.
    int oneShotCount() const;
    /// Backend voice id of the main voice (0 before the first play); for tests and diagnostics.
    int mainVoice() const { return mainVoice_; }

protected:
    void onEnable() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct OneShot {
        int voice;
        float scale;
    };
    AudioBackend* backend() const;
    float heardVolume(float scale) const;
    float groupVolume() const;
    void applyVolumes();

    int mainVoice_ = 0;
    std::vector<OneShot> oneShots_;
    float appliedVolume_ = 1.0f;
    float appliedGroupVolume_ = 1.0f;
    bool appliedMute_ = false;
};

}  // namespace fb
