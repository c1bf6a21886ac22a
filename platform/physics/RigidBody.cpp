/*
 * Keeps a body's settings and motion on the component and passes them on to the Box2D body that
 * PhysicsWorld holds for the object. Damping, rotation lock and collision mode are stored first
 * and then written through body(), which gives null while the component is out of the world, so
 * early settings are kept. Mass and the kinematic flag go through PhysicsWorld::addBody instead.
 * Velocity reads come from the live body, or from the pending fields when there is none.
 */
#include "platform/physics/RigidBody.h"

#include <box2d/box2d.h>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

// Only settings are copied. The pending motion, inWorld_ and the cached body keep their defaults,
// so a clone never answers with the source's b2Body.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o), mass_(o.mass_), drag_(o.drag_), angularDrag_(o.angularDrag_), kinematic_(o.kinematic_),
      freezeRotation_(o.freezeRotation_), ccd_(o.ccd_) {}

b2Body* RigidBody::body() const {
    if (!inWorld_) return nullptr;
    const PhysicsWorld& w = Engine::current().physics();
    // Both halves are compared because the version changes whenever a body is made, dropped or
    // replaced; a stale pointer is looked up again before it is returned.
    if (cachedWorld_ != &w || cachedVersion_ != w.bodiesVersion()) {
        cachedBody_ = w.bodyOf(gameObject());
        cachedWorld_ = &w;
        cachedVersion_ = w.bodiesVersion();
    }
    return cachedBody_;
}

void RigidBody::apply(b2Body& b) const {
    b.SetLinearDamping(drag_);
    b.SetAngularDamping(angularDrag_);
    b.SetFixedRotation(freezeRotation_);
    b.SetBullet(ccd_ == CollisionDetection::Continuous);
}

void RigidBody::setMass(float kg) {
    // Zero, negative and NaN masses all fail the test and become 0.0001, so the stored mass stays
    // above zero.
    mass_ = kg > 0 ? kg : 1e-4f;
    if (inWorld_) Engine::current().physics().addBody(*this);  // re-applies mass
}
void RigidBody::setDrag(float d) {
    drag_ = d < 0 ? 0 : d;
    if (auto* b = body()) b->SetLinearDamping(drag_);
}
void RigidBody::setAngularDrag(float d) {
    angularDrag_ = d < 0 ? 0 : d;
    if (auto* b = body()) b->SetAngularDamping(angularDrag_);
}
void RigidBody::setKinematic(bool k) {
    kinematic_ = k;
    if (inWorld_) Engine::current().physics().addBody(*this);
}
void RigidBody::setFreezeRotation(bool f) {
    freezeRotation_ = f;
    if (auto* b = body()) b->SetFixedRotation(f);
}
void RigidBody::setCollisionDetection(CollisionDetection m) {
    ccd_ = m;
    if (auto* b = body()) b->SetBullet(m == CollisionDetection::Continuous);
}

glm::vec3 RigidBody::velocity() const {
    if (auto* b = body()) {
        const b2Vec2 v = b->GetLinearVelocity();
        return {v.x, v.y, 0.0f};
    }
    return {pendingVelocity_, 0.0f};
}

void RigidBody::setVelocity(const glm::vec3& v) {
    pendingVelocity_ = {v.x, v.y};
    if (auto* b = body()) {
        b->SetLinearVelocity({v.x, v.y});
        // A zero velocity leaves a sleeping body asleep.
        if (v.x != 0 || v.y != 0) b->SetAwake(true);
    }
}

float RigidBody::angularVelocity() const {
    // Box2D works in radians and this interface in degrees: 180 here is about 3.14 there.
    if (auto* b = body()) return glm::degrees(b->GetAngularVelocity());
    return pendingSpin_;
}

void RigidBody::setAngularVelocity(float dps) {
    pendingSpin_ = dps;
    if (auto* b = body()) b->SetAngularVelocity(glm::radians(dps));
}

void RigidBody::addForce(const glm::vec3& f, ForceMode mode) {
    b2Body* b = body();
    // Without a body the push is dropped, not saved for later.
    if (!b || kinematic_) return;
    const b2Vec2 v{f.x, f.y};
    switch (mode) {
        case ForceMode::Force: b->ApplyForceToCenter(v, true); break;
        // Multiplying by the mass cancels the solver's division: acceleration 3 on mass 2 applies
        // force 6, which again gives 3.
        case ForceMode::Acceleration: b->ApplyForceToCenter(b->GetMass() * v, true); break;
        case ForceMode::Impulse: b->ApplyLinearImpulseToCenter(v, true); break;
        case ForceMode::VelocityChange: b->SetLinearVelocity(b->GetLinearVelocity() + v); b->SetAwake(true); break;
    }
}

void RigidBody::addTorque(float torque, ForceMode mode) {
    b2Body* b = body();
    if (!b || kinematic_) return;
    if (mode == ForceMode::Impulse)
        b->ApplyAngularImpulse(torque, true);
    else
        b->ApplyTorque(torque, true);
}

bool RigidBody::isSleeping() const {
    auto* b = body();
    return !b || !b->IsAwake();
}
void RigidBody::wakeUp() {
    if (auto* b = body()) b->SetAwake(true);
}
void RigidBody::sleep() {
    // Box2D also clears velocity and accumulated force here, so wakeUp() does not resume the old
    // motion.
    if (auto* b = body()) b->SetAwake(false);
}

void RigidBody::onEnable() {
    inWorld_ = true;
    Engine::current().physics().addBody(*this);
}
void RigidBody::onDisable() {
    // A body that leaves the simulation comes back at rest.
    pendingVelocity_ = {0.0f, 0.0f};
    pendingSpin_ = 0.0f;
    // With the flag cleared, body() returns null without looking at its cache.
    inWorld_ = false;
    Engine::current().physics().removeBody(*this);
}
void RigidBody::onDestroy() {
    inWorld_ = false;
    Engine::current().physics().removeBody(*this);
}

}  // namespace fb
