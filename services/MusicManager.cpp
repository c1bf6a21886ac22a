#include "services/MusicManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "services/PlayerSettings.h"

namespace fb {

void MusicManager::awake() {
    if (!instance) {
        instance = this;
        GameObject::dontDestroyOnLoad(gameObject());
        // The first screen of a run: from here on the player's volumes hold for every sound.
        PlayerSettings::applyVolumes(Engine::current().settings(), Engine::current().audio());
    } else if (instance != this) {
        GameObject::destroy(&gameObject());
    }
}

void MusicManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void MusicManager::stopMusic() {
    if (instance && instance->musicaBG) instance->musicaBG->stop();
}

void MusicManager::playMusic() {
    if (instance && instance->musicaBG && !instance->musicaBG->isPlaying()) instance->musicaBG->play();
}

}  // namespace fb
