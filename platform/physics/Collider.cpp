/*
 * Registers the collider with the current engine's physics world while it is enabled; shapes and z
 * ranges live there.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

void Collider::onEnable() {
    inWorld_ = true;
    Engine::current().physics().addCollider(*this);
}
void Collider::onDisable() {
    inWorld_ = false;
    Engine::current().physics().removeCollider(*this);
}
void Collider::onDestroy() {
    inWorld_ = false;
    Engine::current().physics().removeCollider(*this);
}
void Collider::refresh() {
    // Outside the enabled span there is no fixture of this collider to rebuild, and field changes
    // are read when it is added.
    if (inWorld_) Engine::current().physics().refreshCollider(*this);
}
float Collider::zMin() const { return Engine::current().physics().colliderZMin(*this); }
float Collider::zMax() const { return Engine::current().physics().colliderZMax(*this); }

}  // namespace fb
