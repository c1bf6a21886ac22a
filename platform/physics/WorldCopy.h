#pragma once
// A copy of the physics world as plain data, and private worlds built from it. The copy is
// taken on the main thread (PhysicsWorld::copy); a SimWorld made from it can then be stepped
// on any thread, as often as wanted, without touching the game's objects or its world. The same
// copy always gives the same steps.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace fb {

struct WorldCopy {
    struct Fixture {
        std::variant<b2CircleShape, b2PolygonShape> shape;
        float friction = 0.0f, restitution = 0.0f, restitutionThreshold = 0.5f, density = 0.0f;
        bool sensor = false;
    };
    struct Body {
        uint64_t objectId = 0;  ///< the game object the body belongs to
        b2BodyType type = b2_staticBody;
        b2Vec2 position{0, 0};
        float angle = 0.0f;                  ///< radians
        b2Vec2 velocity{0, 0};               ///< units per second
        float spin = 0.0f;                   ///< radians per second
        float linearDamping = 0.0f, angularDamping = 0.0f;
        bool fixedRotation = false, bullet = false, awake = true;
        b2MassData mass{};
        std::vector<Fixture> fixtures;
    };
    /// Which fixtures may touch, by their running number over all bodies (the game's z ranges and
    /// layers, decided when the copy was taken). Shared by every copy of the same fixtures.
    struct TouchTable {
        size_t count = 0;
        std::vector<uint8_t> pairs;  // count * count
        bool touch(size_t a, size_t b) const { return a < count && b < count && pairs[a * count + b]; }
    };

    std::vector<Body> bodies;
    std::shared_ptr<const TouchTable> touch;

    /// Index of the body of `objectId`, or -1.
    int indexOf(uint64_t objectId) const;

    /// The state of a body (its fixtures left out) and of a fixture.
    static Body bodyOf(const b2Body& b, uint64_t objectId);
    static Fixture fixtureOf(const b2Fixture& f);
};

/// A world of its own built from a copy: stepped as the game steps its world (same iteration
/// counts), reporting the sensors that bodies begin to overlap. Keeps a reference to the copy's
/// touch table, so it may outlive the copy itself.
class SimWorld {
public:
    explicit SimWorld(const WorldCopy& copy);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    /// Advances by `dt` seconds (usually 0.02).
    void step(float dt);
    /// The body made from copy.bodies[index].
    b2Body& body(size_t index) { return *bodies_[index]; }
    size_t bodyCount() const { return bodies_.size(); }
    /// Sensor overlaps begun during the last step, as (sensor body, other body) indices.
    const std::vector<std::pair<int, int>>& sensorStarts() const { return sensorStarts_; }
    /// The world as it stands now, as a copy sharing this world's touch table.
    WorldCopy copy() const;
    /// Box2D's timings of the last step: all zero, since its timers are quiet here (QuietTimers.h).
    const b2Profile& profile() const { return world_.GetProfile(); }

private:
    class Listener;
    class Filter;
    b2World world_;
    std::shared_ptr<const WorldCopy::TouchTable> touch_;
    std::vector<uint64_t> objectIds_;
    std::vector<b2Body*> bodies_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Filter> filter_;
    std::vector<std::pair<int, int>> sensorStarts_;
};

}  // namespace fb
