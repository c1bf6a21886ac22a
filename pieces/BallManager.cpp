#include "pieces/BallManager.h"

#include <cmath>

#include <glm/glm.hpp>

#include "names/Tags.h"
#include "pieces/MatchState.h"
#include "pieces/playerColliderManager.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
// Edges of the play area and the goal mouths (see scenes/TableLayout.h): past these the ball
// is nudged back in, away from the corners beside the goals.
constexpr float kTop = 7.8f, kBottom = -9.8f, kEnd = 15.3f;
constexpr float kMouthHigh = 2.7f, kMouthLow = -4.7f;
constexpr float kLockedZ = -0.5f;
}  // namespace

void BallManager::awake() {
    gameController = GameObject::findWithTag(tag::GameController);
    playerGate = GameObject::findWithTag(tag::PlayerGoalTrigger);
    opponentGate = GameObject::findWithTag(tag::OpponentGoalTrigger);
}

void BallManager::update() {
    if (auto* rb = getComponent<RigidBody>()) {
        ballSpeed = glm::length(rb->velocity());
        // A nearly still ball brakes hard so it does not creep for seconds; in the net it dies.
        const glm::vec3 at = transform().position();
        rb->setDrag(dragAt({at.x, at.y}, ballSpeed, netDrag));
    }

    const glm::vec3 p = transform().position();
    GameObject* pg = playerGate.get();
    GameObject* og = opponentGate.get();
    if (pg) distanceToPlayerGate = glm::distance(p, pg->transform().position());
    if (og) distanceToOpponentGate = glm::distance(p, og->transform().position());

    // A shot counts once, when the ball first comes near the goal it attacks during the shooter's
    // turn: a ball resting there, a pass, or the other side's turn adds nothing. A table without
    // one of the goals never counts shots at it.
    using G = MatchState;
    if (G::goalHappened) return;
    if (og && distanceToOpponentGate <= threshold && G::playersTurn && G::shotToGateArmed == 1) {
        Log::info("[LEFT] Shoot to goal happened!");
        ++G::playerShootToGate;
    } else if (pg && distanceToPlayerGate <= threshold && G::opponentsTurn && G::shotToGateArmed == 2) {
        Log::info("[RIGHT] Shoot to goal happened!");
        ++G::opponentShootToGate;
    } else {
        return;
    }
    G::shotToGateArmed = 0;
}

void BallManager::lateUpdate() {
    const glm::vec3 p0 = transform().position();
    transform().setPosition({p0.x, p0.y, kLockedZ});

    auto* rb = getComponent<RigidBody>();
    if (!rb) return;
    const glm::vec3 p = transform().position();
    const glm::vec2 push = borderPush({p.x, p.y});
    // One push per edge crossed, as separate forces.
    if (push.y != 0.0f) rb->addForce({0, push.y, 0}, ForceMode::Force);
    if (push.x != 0.0f) rb->addForce({push.x, 0, 0}, ForceMode::Force);
}

float BallManager::dragAt(float speed) { return speed < 0.5f ? 2.0f : 0.9f; }

float BallManager::dragAt(glm::vec2 at, float speed, float netDrag) {
    const bool inNet = std::abs(at.x) > kEnd && at.y < kMouthHigh && at.y > kMouthLow;
    return inNet ? netDrag : dragAt(speed);
}

glm::vec2 BallManager::borderPush(glm::vec2 p) {
    const bool besideGoal = p.y > kMouthHigh || p.y < kMouthLow;
    glm::vec2 f{0.0f};
    if (p.y < kBottom) f.y += 1.0f;
    if (p.y > kTop) f.y -= 1.0f;
    if (p.x > kEnd && besideGoal) f.x -= 1.0f;
    if (p.x < -kEnd && besideGoal) f.x += 1.0f;
    return f;
}

void BallManager::onCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->compareTag(tag::GatePost)) playContactSound(*this, ballHitPost);
    // Who has touched the ball since the kick-off: a goal from it needs two discs of the kicker's side.
    if (c.gameObject) {
        if (c.gameObject->compareTag(tag::Player))
            MatchState::kickOff.touch(1, c.gameObject->id());
        else if (c.gameObject->compareTag(tag::Player2) || c.gameObject->compareTag(tag::Opponent))
            MatchState::kickOff.touch(2, c.gameObject->id());
    }
    // The physics keeps the livelier bounciness of a pair, so the net's softness is applied here,
    // after the step.
    if (c.gameObject && c.gameObject->compareTag(tag::GoalNet))
        if (auto* rb = getComponent<RigidBody>()) rb->setVelocity(rb->velocity() * netKeeps);
}

void BallManager::onTriggerEnter(Collider& other) {
    GameObject* gc = gameController.get();
    auto* ggm = gc ? gc->getComponent<MatchEvents>() : nullptr;
    if (!ggm) return;
    if (other.gameObject().compareTag(tag::OpponentGoalTrigger))
        startSequence(ggm->managePostGoal(tag::Player));
    else if (other.gameObject().compareTag(tag::PlayerGoalTrigger))
        startSequence(ggm->managePostGoal(tag::Opponent));
}

}  // namespace fb
