/*
 * Turns a component's settings into backend voices, keeping one main voice id and a list of
 * one-shot ids with their scales. A voice gets its loudness when it starts; afterwards the applied
 * values record what was last pushed, so lateUpdate() sends volumes again only when a setting or
 * the group's volume has moved. The backend is looked up through the engine at each use, and with
 * no engine nothing is played.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace fb {

// Voice ids are left at their defaults: a copy holding them would stop or retune the original's
// voices.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      mute(other.mute),
      playOnAwake(other.playOnAwake),
      group(other.group) {}

AudioBackend* AudioSource::backend() const { return Engine::exists() ? &Engine::current().audio().backend() : nullptr; }

float AudioSource::groupVolume() const { return Engine::exists() ? Engine::current().audio().groupVolume(group) : 1.0f; }

float AudioSource::heardVolume(float scale) const {
    // With volume 0.5, scale 1.5 and group 0.8 this gives 0.6; a product above 1 is cut to 1. The
    // master volume is left to the backend.
    return mute ? 0.0f : std::clamp(volume * scale * groupVolume(), 0.0f, 1.0f);
}

void AudioSource::play() {
    AudioBackend* b = backend();
    if (!b || !clip) return;
    if (!isActiveAndEnabled()) {
        Log::warning("audio: cannot play '" + clip->name() + "' on inactive object '" + gameObject().name() + "'");
        return;
    }
    // Only one main id is kept, so the old voice must stop before its id is overwritten, or a
    // looping one could no longer be reached.
    if (mainVoice_) b->stop(mainVoice_);
    mainVoice_ = b->play(*clip, heardVolume(1.0f), loop);
    appliedVolume_ = volume;
    appliedGroupVolume_ = groupVolume();
    appliedMute_ = mute;
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& extra, float volumeScale) {
    AudioBackend* b = backend();
    if (!b || !extra || !isActiveAndEnabled()) return;
    // Dropping finished voices here keeps the list short even when many one-shots start within one
    // frame.
    std::erase_if(oneShots_, [b](const OneShot& s) { return !b->isPlaying(s.voice); });
    // An id of 0 means nothing could play, so it is not kept.
    if (int v = b->play(*extra, heardVolume(volumeScale), false)) oneShots_.push_back({v, volumeScale});
}

void AudioSource::stop() {
    AudioBackend* b = backend();
    if (b) {
        if (mainVoice_) b->stop(mainVoice_);
        for (const OneShot& s : oneShots_) b->stop(s.voice);
    }
    // Ids are forgotten even without a backend, so isPlaying() and oneShotCount() report nothing
    // afterwards.
    mainVoice_ = 0;
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioBackend* b = backend();
    return b && mainVoice_ && b->isPlaying(mainVoice_);
}

void AudioSource::setVolume(float v) {
    volume = v;
    applyVolumes();
}

void AudioSource::setMute(bool m) {
    mute = m;
    applyVolumes();
}

int AudioSource::oneShotCount() const {
    AudioBackend* b = backend();
    if (!b) return 0;
    return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(),
                                          [b](const OneShot& s) { return b->isPlaying(s.voice); }));
}

void AudioSource::applyVolumes() {
    appliedVolume_ = volume;
    appliedGroupVolume_ = groupVolume();
    appliedMute_ = mute;
    AudioBackend* b = backend();
    if (!b) return;
    if (mainVoice_) b->setVoiceVolume(mainVoice_, heardVolume(1.0f));
    for (const OneShot& s : oneShots_) b->setVoiceVolume(s.voice, heardVolume(s.scale));
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::lateUpdate() {
    // Fields may be written directly, and the group's volume set for every source at once; push
    // changes to the live voices once per frame.
    if (volume != appliedVolume_ || mute != appliedMute_ || groupVolume() != appliedGroupVolume_) applyVolumes();
    if (AudioBackend* b = backend())
        std::erase_if(oneShots_, [b](const OneShot& s) { return !b->isPlaying(s.voice); });
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace fb
