#pragma once
// A moving body on the pitch plane. Without one, an object's colliders are static.
#include <glm/glm.hpp>

#include <cstdint>

#include "platform/core/Component.h"

class b2Body;

namespace fb {

class PhysicsWorld;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
enum class CollisionDetection { Discrete, Continuous };

class RigidBody : public Component {
public:
    FB_CLONEABLE(RigidBody)
    RigidBody() = default;
    RigidBody(const RigidBody& o);

    /// Mass in kg, whatever the collider sizes. Usually 1.
    float mass() const { return mass_; }
    void setMass(float kg);
    /// Linear damping per second: v *= 1 / (1 + dt * drag) each step. Usually 0..5.
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool k);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool f);
    /// Continuous collision keeps fast pieces from passing through each other and the walls.
    CollisionDetection collisionDetection() const { return ccd_; }
    void setCollisionDetection(CollisionDetection m);

    /// World velocity in units per second (z is always 0).
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    /// Spin about z in degrees per second.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    /// Force: continuous for the next step (N). Impulse: N*s, changes velocity by impulse / mass at once.
    void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void addTorque(float torque, ForceMode mode = ForceMode::Force);
    bool isSleeping() const;
    void wakeUp();
    void sleep();

    b2Body* body() const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    void apply(b2Body& b) const;  // writes the settings to a body
    float mass_ = 1.0f, drag_ = 0.0f, angularDrag_ = 0.05f;
    bool kinematic_ = false, freezeRotation_ = false;
    CollisionDetection ccd_ = CollisionDetection::Discrete;
    glm::vec2 pendingVelocity_{0.0f};  // kept while the body does not exist
    float pendingSpin_ = 0.0f;
    bool inWorld_ = false;  // between onEnable and onDisable: the world has a body for it
    // body() as last found, while its world's bodies stay as they were (read every frame).
    mutable const PhysicsWorld* cachedWorld_ = nullptr;
    mutable uint64_t cachedVersion_ = 0;
    mutable b2Body* cachedBody_ = nullptr;
};

}  // namespace fb
