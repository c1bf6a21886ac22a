#pragma once
// On a human unit: the knock when it hits the ball. Other contacts are silent.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace fb {

class playerColliderManager : public Component {
public:
    FB_CLONEABLE(playerColliderManager)
    std::shared_ptr<AudioClip> unitsBallHit;

protected:
    void onCollisionEnter(const Collision& c) override;
};

/// Sets the clip of the object's audio source and starts it unless it is already playing.
void playContactSound(Component& on, const std::shared_ptr<AudioClip>& clip);

}  // namespace fb
