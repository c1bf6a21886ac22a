#pragma once
// The background music player: a single instance that survives scene loads, so the music
// plays on across screens.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class AudioSource;

class MusicManager : public Component {
public:
    /// The single instance, or null before the first one is created.
    static inline MusicManager* instance = nullptr;
    /// The source that plays the background music (clip, loop and volume are scene content).
    Ref<AudioSource> musicaBG;

    /// Stops the background music if there is a player.
    static void stopMusic();
    /// Starts the background music again if there is a player and it is not playing.
    static void playMusic();

protected:
    void awake() override;
    void onDestroy() override;
};

}  // namespace fb
