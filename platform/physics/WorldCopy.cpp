/*
 * Turns Box2D bodies and fixtures into plain values and builds private worlds from them.
 * SimWorld's constructor recreates the bodies in the copy's order and numbers the fixtures across
 * all of them; the filter uses those numbers to look up the touch table, and the listener uses the
 * body indices to report sensor overlaps. step() refills that report, and copy() reads the world
 * back in the same order, so the shared table still fits the result.
 */
#include "platform/physics/WorldCopy.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/QuietTimers.h"

namespace fb {

int WorldCopy::indexOf(uint64_t objectId) const {
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].objectId == objectId) return static_cast<int>(i);
    return -1;
}

WorldCopy::Body WorldCopy::bodyOf(const b2Body& b, uint64_t objectId) {
    Body c;
    c.objectId = objectId;
    c.type = b.GetType();
    c.position = b.GetPosition();
    c.angle = b.GetAngle();
    c.velocity = b.GetLinearVelocity();
    c.spin = b.GetAngularVelocity();
    c.linearDamping = b.GetLinearDamping();
    c.angularDamping = b.GetAngularDamping();
    c.fixedRotation = b.IsFixedRotation();
    c.bullet = b.IsBullet();
    c.awake = b.IsAwake();
    // Box2D gives mass, centre and inertia about the body's origin, the same form SetMassData
    // takes back in the SimWorld constructor.
    b.GetMassData(&c.mass);
    return c;
}

WorldCopy::Fixture WorldCopy::fixtureOf(const b2Fixture& f) {
    Fixture c;
    // Everything but a circle is cast to a polygon, so edge and chain shapes must not reach this
    // function. The shape is copied by value and does not depend on the fixture afterwards.
    if (f.GetType() == b2Shape::e_circle)
        c.shape = *static_cast<const b2CircleShape*>(f.GetShape());
    else
        c.shape = *static_cast<const b2PolygonShape*>(f.GetShape());
    c.friction = f.GetFriction();
    c.restitution = f.GetRestitution();
    c.restitutionThreshold = f.GetRestitutionThreshold();
    c.density = f.GetDensity();
    c.sensor = f.IsSensor();
    return c;
}

// Fixture user data holds the fixture's running number, body user data the body's index.
class SimWorld::Listener : public b2ContactListener {
public:
    explicit Listener(SimWorld& w) : w_(w) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (!a->IsSensor() && !b->IsSensor()) return;
        // Puts the sensor first: if A is solid on body 5 and B a sensor on body 3, the pair
        // becomes (3, 5). Two sensors stay in Box2D's order and give one pair.
        if (b->IsSensor() && !a->IsSensor()) std::swap(a, b);
        w_.sensorStarts_.emplace_back(static_cast<int>(a->GetBody()->GetUserData().pointer),
                                      static_cast<int>(b->GetBody()->GetUserData().pointer));
    }

private:
    SimWorld& w_;
};

class SimWorld::Filter : public b2ContactFilter {
public:
    explicit Filter(const WorldCopy::TouchTable& t) : t_(t) {}
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        // Replaces Box2D's category and mask test. With a count of 4, fixtures 1 and 2 read entry
        // 1 * 4 + 2 = 6.
        return t_.touch(a->GetUserData().pointer, b->GetUserData().pointer);
    }

private:
    const WorldCopy::TouchTable& t_;
};

SimWorld::SimWorld(const WorldCopy& copy) : world_(b2Vec2(0.0f, 0.0f)), touch_(copy.touch) {
    // A copy without a table gets an empty one, whose count of 0 refuses every pair, so nothing
    // touches. This must come before the filter is made, since the filter keeps a reference to the
    // table.
    if (!touch_) touch_ = std::make_shared<WorldCopy::TouchTable>();
    listener_ = std::make_unique<Listener>(*this);
    filter_ = std::make_unique<Filter>(*touch_);
    world_.SetContactListener(listener_.get());
    world_.SetContactFilter(filter_.get());
    // Runs on over all bodies: two fixtures on the first body and one on the second get 0, 1 and
    // 2. The touch table is indexed by these numbers, so the order of bodies and fixtures must not
    // change.
    size_t fixtureNumber = 0;
    bodies_.reserve(copy.bodies.size());
    for (size_t i = 0; i < copy.bodies.size(); ++i) {
        const WorldCopy::Body& c = copy.bodies[i];
        b2BodyDef def;
        def.type = c.type;
        def.position = c.position;
        def.angle = c.angle;
        def.linearVelocity = c.velocity;
        def.angularVelocity = c.spin;
        def.linearDamping = c.linearDamping;
        def.angularDamping = c.angularDamping;
        def.fixedRotation = c.fixedRotation;
        def.bullet = c.bullet;
        def.awake = c.awake;
        def.userData.pointer = i;
        b2Body* body = world_.CreateBody(&def);
        for (const WorldCopy::Fixture& f : c.fixtures) {
            b2FixtureDef fd;
            // Points into the copy only until CreateFixture, which clones the shape.
            std::visit([&](const auto& shape) { fd.shape = &shape; }, f.shape);
            fd.friction = f.friction;
            fd.restitution = f.restitution;
            fd.restitutionThreshold = f.restitutionThreshold;
            fd.density = f.density;
            fd.isSensor = f.sensor;
            fd.userData.pointer = fixtureNumber++;
            body->CreateFixture(&fd);
        }
        // Must follow the fixtures, because creating one with a density makes Box2D recompute the
        // mass and would overwrite the recorded values.
        if (c.type == b2_dynamicBody) body->SetMassData(&c.mass);
        // Creating fixtures wakes a body; the copy keeps the original's state.
        body->SetAwake(c.awake);
        bodies_.push_back(body);
        objectIds_.push_back(c.objectId);
    }
}

SimWorld::~SimWorld() {
    // Members are destroyed in reverse order, so the listener and filter go before world_;
    // detaching them first leaves it no dangling pointers.
    world_.SetContactListener(nullptr);
    world_.SetContactFilter(nullptr);
}

void SimWorld::step(float dt) {
    // The listener appends during Step, so a reference taken from sensorStarts() changes its
    // contents here.
    sensorStarts_.clear();
    const QuietTimers quiet;  // no clock reads for Box2D's profile
    world_.Step(dt, PhysicsWorld::kVelocityIterations, PhysicsWorld::kPositionIterations);
}

// Contacts are not part of a copy, so a world built from it reports sensor overlaps already under
// way as new ones once awake bodies are stepped.
WorldCopy SimWorld::copy() const {
    WorldCopy out;
    out.touch = touch_;
    out.bodies.reserve(bodies_.size());
    for (size_t i = 0; i < bodies_.size(); ++i) {
        const b2Body& b = *bodies_[i];
        WorldCopy::Body& c = out.bodies.emplace_back(WorldCopy::bodyOf(b, objectIds_[i]));
        // The body's list runs newest first; the running numbers give the original order.
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        auto number = [](const b2Fixture* f) { return const_cast<b2Fixture*>(f)->GetUserData().pointer; };
        // Without the sort, fixtures 4 and 5 would come out as 5, 4 and, renumbered in a new
        // world, swap their rows in the shared touch table.
        std::sort(fixtures.begin(), fixtures.end(), [&](const b2Fixture* x, const b2Fixture* y) { return number(x) < number(y); });
        for (const b2Fixture* f : fixtures) c.fixtures.push_back(WorldCopy::fixtureOf(*f));
    }
    return out;
}

}  // namespace fb
