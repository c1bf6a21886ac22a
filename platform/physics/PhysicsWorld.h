#pragma once
// The engine's physics: Box2D underneath, bodies per object, contacts buffered during
// the step and dispatched after it, ray casts and pointer picking.
#include <box2d/box2d.h>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/physics/WorldCopy.h"
#include "platform/render/Camera.h"

namespace fb {

class GameObject;
class Collider;
class RigidBody;

struct Collision {
    GameObject* gameObject = nullptr;  ///< The other object.
    Collider* collider = nullptr;      ///< The other collider.
    RigidBody* rigidbody = nullptr;    ///< The other body, if it moves.
    glm::vec3 relativeVelocity{0.0f};  ///< This object's velocity minus the other's at first touch.
    glm::vec3 point{0.0f};             ///< Contact point in world space.
    glm::vec3 normal{0.0f};            ///< From the other object towards this one.
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    GameObject& gameObject() const;
};

/// Every layer but the one that ignores ray casts.
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    /// Solver iterations of every step; copies step with the same.
    static constexpr int kVelocityIterations = 8, kPositionIterations = 3;

    /// Advances the world by `dt` seconds (usually 0.02) and writes moved bodies to their transforms.
    void step(float dt);
    /// Calls the collision and trigger hooks buffered by the last step.
    void dispatchEvents();
    /// Pushes transforms written by code to their bodies (teleports).
    void syncTransforms();

    /// Nearest enabled collider under a ray along +z (a camera ray): smallest front z wins.
    Collider* pick(const Ray& ray, uint32_t layerMask = kDefaultRaycastLayers);
    /// First collider hit by a ray. A ray along z picks; otherwise it travels in the plane at origin.z.
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = 1e4f, uint32_t layerMask = kDefaultRaycastLayers);

    /// Lets two layers touch or not (all pairs touch by default).
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    /// Every body and enabled collider as plain data, in creation order, with which colliders may
    /// touch; transforms written by code are pushed first. A SimWorld built from it steps as this one.
    WorldCopy copy();
    /// The same copy taken without touching this world: a body whose transform code wrote since
    /// the last step is copied where the next step will find it (its transform, awake), and
    /// nothing is pushed to the bodies. For what only reads the table, whenever in the frame.
    WorldCopy copyAsIs() const;

    /// Builds the world anew from where its bodies stand: every body at rest (no velocity, no
    /// force, awake), no contacts, and a broad-phase made by inserting the bodies in the order their
    /// objects were created. Afterwards the world steps exactly as any other world rebuilt from the
    /// same places and angles would, whatever happened in either before: the point from which two
    /// machines of an online match (or a player rejoining one) go on alike.
    void rebuildAtRest();

    b2World& world() { return *world_; }
    size_t bodyCount() const { return bodies_.size(); }

    // Called by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void refreshCollider(Collider& c);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    b2Body* bodyOf(const GameObject& obj) const;
    /// Changes whenever a body of this world is made, dropped or replaced; never the same for
    /// two worlds, so a (world, version) pair names one state of bodyOf's answers.
    uint64_t bodiesVersion() const { return bodiesVersion_; }
    void transformWritten(GameObject& obj);
    float colliderZMin(const Collider& c) const;
    float colliderZMax(const Collider& c) const;

private:
    struct Record {
        GameObject* object = nullptr;
        b2Body* body = nullptr;
        RigidBody* rb = nullptr;
        std::vector<std::pair<Collider*, b2Fixture*>> fixtures;
        glm::vec3 scale{1.0f};
        float z = 0.0f;
    };
    struct ColliderInfo {
        uint64_t objectId;
        float zMin, zMax;
        int layer;
    };
    struct ContactEvent {
        uint64_t a, b;  // collider component ids, checked before the pointers are used
        Collider* colliderA;
        Collider* colliderB;
        bool trigger;
        glm::vec2 point, normal;  // normal from a to b
        glm::vec2 relativeVelocity;  // a minus b
    };
    class Listener;
    class Filter;

    Record& recordFor(GameObject& obj);
    void rebuildFixtures(Record& r);
    void updateBodyType(Record& r);
    void updateMass(Record& r);
    void dropIfEmpty(uint64_t objectId);
    void readPose(Record& r);
    void refreshZ(Record& r);
    Collider* colliderOf(b2Fixture* f) const;
    bool shouldCollide(b2Fixture* fa, b2Fixture* fb) const;
    WorldCopy copyOf(bool pending) const;
    void deliverTrigger(Collider& self, Collider& other);
    void deliverCollision(Collider& self, Collider& other, const ContactEvent& e, float sign);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Filter> filter_;
    std::unordered_map<uint64_t, Record> bodies_;  // by object id
    std::vector<uint64_t> bodyOrder_;              // creation order, for stable iteration
    std::vector<Record*> orderedRecords_;          // bodies_ in bodyOrder_, made again when stale
    bool orderedStale_ = true;
    uint64_t bodiesVersion_ = 0;
    void bodiesChanged();
    std::unordered_map<const Collider*, ColliderInfo> colliders_;
    std::unordered_set<uint64_t> dirty_;
    std::vector<ContactEvent> events_;
    std::array<uint32_t, 32> layerMask_{};
};

/// Facade for the running engine's physics.
class Physics {
public:
    static std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance = 1e4f, uint32_t layerMask = kDefaultRaycastLayers);
    static std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = 1e4f,
                                             uint32_t layerMask = kDefaultRaycastLayers);
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
};

}  // namespace fb
