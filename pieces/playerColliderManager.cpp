#include "pieces/playerColliderManager.h"

#include "names/Tags.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

void playContactSound(Component& on, const std::shared_ptr<AudioClip>& clip) {
    auto* source = on.getComponent<AudioSource>();
    if (!source) return;
    source->clip = clip;
    // A knock already sounding is left to finish rather than cut off and restarted.
    if (!source->isPlaying()) source->play();
}

void playerColliderManager::onCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->compareTag(tag::Ball)) playContactSound(*this, unitsBallHit);
}

}  // namespace fb
