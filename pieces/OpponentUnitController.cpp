/*
 * Sets the unit's ring each frame from the shared turn flags, and hands ball contacts to
 * playContactSound, which the human units use too.
 */
#include "pieces/OpponentUnitController.h"

#include "names/Tags.h"
#include "pieces/MatchState.h"
#include "pieces/playerColliderManager.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"

namespace fb {

void OpponentUnitController::update() {
    GameObject* ring = selectionCircle.get();
    if (!ring) return;
    // Once shootHappened is set the ring goes dark, even while opponentsTurn is still true.
    if (auto* r = ring->getComponent<Renderer>())
        r->setEnabled(MatchState::opponentsTurn && !MatchState::goalHappened && !MatchState::shootHappened);
}

void OpponentUnitController::onCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->compareTag(tag::Ball)) playContactSound(*this, unitsBallHit);
}

}  // namespace fb
