/*
 * Forwards volume, timing and one-shot calls to the one backend it owns, and stores the group
 * volumes, which sources read and apply themselves.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"

namespace fb {

// A null backend is replaced by the null one, so the other methods use backend_ unchecked.
AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

float AudioSystem::masterVolume() const { return backend_->masterVolume(); }

void AudioSystem::setMasterVolume(float v) { backend_->setMasterVolume(std::clamp(v, 0.0f, 1.0f)); }

void AudioSystem::setGroupVolume(AudioGroup g, float v) {
    // The finite test comes first because clamp would let NaN through: NaN or infinity gives 1,
    // while 1.7 gives 1 and -0.2 gives 0.
    groups_[static_cast<int>(g)] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

void AudioSystem::update() { update(Engine::exists() ? Engine::current().time().realtimeSinceStartup() : 0.0); }

void AudioSystem::update(double realTimeNow) { backend_->update(realTimeNow); }

int AudioSystem::playOneShot(const AudioClip& clip, float volume) { return backend_->play(clip, volume, false); }

float AudioListener::volume() { return Engine::current().audio().masterVolume(); }

void AudioListener::setVolume(float v) { Engine::current().audio().setMasterVolume(v); }

}  // namespace fb
