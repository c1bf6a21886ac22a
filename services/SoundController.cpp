/*
 * Keeps one click player alive across scenes and routes the static click() to it. The first
 * instance to awake claims Sound; the methods that use the audio source do nothing when none is
 * set.
 */
#include "services/SoundController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace fb {

void SoundController::awake() {
    if (!Sound) {
        Sound = this;
        GameObject::dontDestroyOnLoad(gameObject());
    } else if (Sound != this) {
        GameObject::destroy(&gameObject());
    }
}

void SoundController::onDestroy() {
    // A duplicate destroyed by awake() also ends up here, and must not clear the pointer to the
    // instance that stays.
    if (Sound == this) Sound = nullptr;
}

void SoundController::Click() {
    if (audiosource && !SoundClips.empty() && SoundClips[0]) audiosource->playOneShot(SoundClips[0]);
}

void SoundController::SoundON() {
    if (audiosource) audiosource->setMute(false);
}

void SoundController::SoundOFF() {
    if (audiosource) audiosource->setMute(true);
}

// A click is a one-shot, so it counts as playing too.
bool SoundController::isPlayingSound() const {
    return audiosource && (audiosource->isPlaying() || audiosource->oneShotCount() > 0);
}

void SoundController::stopSound() {
    if (audiosource) audiosource->stop();
}

void SoundController::click() {
    if (Sound) Sound->Click();
}

}  // namespace fb
