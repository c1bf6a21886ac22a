#pragma once
// The click player: a single instance that survives scene loads, so every screen's buttons
// sound the same through SoundController::click().
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class AudioSource;

class SoundController : public Component {
public:
    /// The single instance, or null before the first one is created.
    static inline SoundController* Sound = nullptr;
    /// The interface sounds; entry 0 is the button click.
    std::vector<std::shared_ptr<AudioClip>> SoundClips;
    Ref<AudioSource> audiosource;

    /// Plays the click once on top of whatever the source is playing.
    void Click();
    void SoundON();
    void SoundOFF();
    /// True while the source plays anything, clicks included.
    bool isPlayingSound() const;
    /// Stops the source and its clicks.
    void stopSound();

    /// The click for buttons of any screen: does nothing without a click player.
    static void click();

protected:
    void awake() override;
    void onDestroy() override;
};

}  // namespace fb
