/*
 * Keeps a Box2D world in step with the game's objects. Each object with a collider or rigid body
 * has one Record holding one b2Body, with a fixture per collider; Box2D sees x and y only, so z
 * ranges and layers are applied by the contact filter and by the queries. Transform writes are
 * only marked in dirty_ and reach Box2D in syncTransforms(), which runs before a step, a query or
 * a rebuild. step() then moves the bodies and writes positions back, while contacts gather in
 * events_ until dispatchEvents() calls the components' hooks.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/QuietTimers.h"
#include "platform/physics/RigidBody.h"

namespace fb {

// Buffers contact starts during the step; nothing here touches the world.
class PhysicsWorld::Listener : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld& w) : w_(w) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider* a = w_.colliderOf(fa);
        Collider* b = w_.colliderOf(fb);
        if (!a || !b) return;
        // The ids are kept beside the pointers so that dispatchEvents() can ask whether a collider
        // still exists before it touches the pointer.
        ContactEvent e{a->id(), b->id(), a, b, fa->IsSensor() || fb->IsSensor(), {0, 0}, {0, 0}, {0, 0}};
        // Box2D computes no contact points for sensors, so a trigger event keeps zeros for its
        // point, normal and velocity.
        if (!e.trigger) {
            b2WorldManifold m;
            contact->GetWorldManifold(&m);
            const int n = contact->GetManifold()->pointCount;
            // Two shapes meeting along an edge give two points, and their midpoint is reported:
            // (0, 0) and (2, 0) give (1, 0). With no point, the middle between the two bodies
            // stands in.
            b2Vec2 p = n > 0 ? m.points[0] : 0.5f * (fa->GetBody()->GetPosition() + fb->GetBody()->GetPosition());
            if (n > 1) p = 0.5f * (m.points[0] + m.points[1]);
            e.point = {p.x, p.y};
            e.normal = {m.normal.x, m.normal.y};
            const b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(p);
            const b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
            // Velocity of a as seen from b, taken at the contact point so that spin counts too.
            e.relativeVelocity = {va.x - vb.x, va.y - vb.y};
        }
        w_.events_.push_back(e);
    }

private:
    PhysicsWorld& w_;
};

class PhysicsWorld::Filter : public b2ContactFilter {
public:
    explicit Filter(PhysicsWorld& w) : w_(w) {}
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override { return w_.shouldCollide(fa, fb); }

private:
    PhysicsWorld& w_;
};

bool PhysicsWorld::shouldCollide(b2Fixture* fa, b2Fixture* fb) const {
    auto ia = colliders_.find(colliderOf(fa));
    auto ib = colliders_.find(colliderOf(fb));
    // A fixture whose collider has no entry in colliders_ collides with nothing.
    if (ia == colliders_.end() || ib == colliders_.end()) return false;
    const ColliderInfo& a = ia->second;
    const ColliderInfo& b = ib->second;
    if (!layersCollide(a.layer, b.layer)) return false;
    // Both ends are inclusive, so ranges that merely touch, such as 0 to 1 and 1 to 2, count as
    // overlapping.
    return a.zMin <= b.zMax && b.zMin <= a.zMax;
}

GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }

namespace {
// One counter serves all worlds, so a version number taken from one world is not repeated by
// another.
std::atomic<uint64_t> g_bodiesVersions{0};
}

// Must follow every change to bodies_ or bodyOrder_: the step walks cached Record pointers, which
// would otherwise dangle after an erase.
void PhysicsWorld::bodiesChanged() {
    bodiesVersion_ = ++g_bodiesVersions;
    orderedStale_ = true;
}

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))) {
    bodiesChanged();
    listener_ = std::make_unique<Listener>(*this);
    filter_ = std::make_unique<Filter>(*this);
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    // At first each layer collides with all 32, itself included.
    layerMask_.fill(~0u);
}

PhysicsWorld::~PhysicsWorld() {
    // Box2D holds bare pointers to the listener and filter, so they are detached before the
    // members are destroyed.
    world_->SetContactListener(nullptr);
    world_->SetContactFilter(nullptr);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return;
    if (collide) {
        // Both rows are written because layersCollide() reads only one. For layers 2 and 5, that
        // is bit 5 of row 2 and bit 2 of row 5.
        layerMask_[a] |= 1u << b;
        layerMask_[b] |= 1u << a;
    } else {
        layerMask_[a] &= ~(1u << b);
        layerMask_[b] &= ~(1u << a);
    }
    // Box2D remembers its filter decisions for pairs already in contact; Refilter makes it ask
    // again.
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    // A layer outside 0 to 31 has no row in the mask and collides with everything;
    // setLayerCollision() ignores such layers.
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return true;
    return (layerMask_[a] >> b) & 1u;
}

Collider* PhysicsWorld::colliderOf(b2Fixture* f) const {
    return f ? reinterpret_cast<Collider*>(f->GetUserData().pointer) : nullptr;
}

PhysicsWorld::Record& PhysicsWorld::recordFor(GameObject& obj) {
    auto it = bodies_.find(obj.id());
    if (it != bodies_.end()) return it->second;
    Record& r = bodies_[obj.id()];
    r.object = &obj;
    b2BodyDef def;
    // Bodies start static; updateBodyType() changes that once a rigid body is attached.
    def.type = b2_staticBody;
    const glm::vec3 p = obj.transform().position();
    def.position.Set(p.x, p.y);
    def.angle = glm::radians(obj.transform().eulerAngles().z);
    r.body = world_->CreateBody(&def);
    // Scale and z are remembered as last applied, so syncTransforms() can tell whether the
    // fixtures still fit.
    r.scale = obj.transform().lossyScale();
    r.z = p.z;
    bodyOrder_.push_back(obj.id());
    bodiesChanged();
    return r;
}

// Picks static without a rigid body, otherwise kinematic or dynamic. The mass comes last because
// Box2D recomputes it from the fixtures when the type changes.
void PhysicsWorld::updateBodyType(Record& r) {
    const b2BodyType type = !r.rb ? b2_staticBody : r.rb->isKinematic() ? b2_kinematicBody : b2_dynamicBody;
    if (r.body->GetType() != type) r.body->SetType(type);
    if (r.rb) r.rb->apply(*r.body);
    updateMass(r);
}

void PhysicsWorld::updateMass(Record& r) {
    if (!r.rb || r.body->GetType() != b2_dynamicBody) return;
    // Lets Box2D work out mass and inertia from the shapes, then scales both to the rigid body's
    // mass. A solid circle of radius 0.5 at density 1 has mass 0.785 and inertia 0.098; for a mass
    // of 2 the inertia grows 2.55 times, to 0.25.
    r.body->ResetMassData();
    b2MassData md;
    r.body->GetMassData(&md);
    const float mass = r.rb->mass();
    if (md.mass > 0.0f) {
        md.I *= mass / md.mass;
    } else {
        md.center.SetZero();
        md.I = 0.5f * mass * 0.25f;  // a 0.5-radius disc
    }
    md.mass = mass;
    r.body->SetMassData(&md);
}

float PhysicsWorld::colliderZMin(const Collider& c) const {
    auto it = colliders_.find(&c);
    // A collider in the world answers with the range the filter uses. One outside it has no entry,
    // so the range is worked out from its transform.
    if (it != colliders_.end()) return it->second.zMin;
    const float z = c.gameObject().transform().position().z;
    return z - 0.5f * c.depth * std::abs(c.gameObject().transform().lossyScale().z);
}

float PhysicsWorld::colliderZMax(const Collider& c) const {
    auto it = colliders_.find(&c);
    if (it != colliders_.end()) return it->second.zMax;
    const float z = c.gameObject().transform().position().z;
    return z + 0.5f * c.depth * std::abs(c.gameObject().transform().lossyScale().z);
}

void PhysicsWorld::rebuildFixtures(Record& r) {
    const glm::vec3 s = r.object->transform().lossyScale();
    r.scale = s;
    for (auto& [c, f] : r.fixtures) {
        // Scale is baked into a Box2D shape, so a change means new fixtures. The list entries
        // stay, and only their fixture pointers are replaced.
        if (f) r.body->DestroyFixture(f);
        f = nullptr;
    }
    for (auto& [c, f] : r.fixtures) {
        b2FixtureDef def;
        def.friction = c->material.friction;
        def.restitution = c->material.bounciness;
        def.restitutionThreshold = 0.5f;
        def.isSensor = c->isTrigger;
        // Triggers weigh nothing, so they do not shift the centre of mass or add inertia.
        def.density = c->isTrigger ? 0.0f : 1.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(c);
        const b2Vec2 offset{c->center.x * s.x, c->center.y * s.y};
        if (auto* circle = dynamic_cast<CircleCollider*>(c)) {
            b2CircleShape shape;
            // A circle cannot be stretched, so the larger scale applies: radius 0.5 at scale (2,
            // 3) gives 1.5. The lower bound keeps a zero scale from making a shape without size,
            // and abs lets a mirrored object keep a positive one.
            shape.m_radius = std::max(1e-3f, circle->radius * std::max(std::abs(s.x), std::abs(s.y)));
            shape.m_p = offset;
            def.shape = &shape;
            f = r.body->CreateFixture(&def);
        } else if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            b2PolygonShape shape;
            // SetAsBox takes half sizes: a width of 2 at scale 3 is passed as 3.
            shape.SetAsBox(std::max(1e-3f, 0.5f * box->size.x * std::abs(s.x)),
                           std::max(1e-3f, 0.5f * box->size.y * std::abs(s.y)), offset, 0.0f);
            def.shape = &shape;
            // CreateFixture copies the shape, so the local one may go out of scope.
            f = r.body->CreateFixture(&def);
        }
        ColliderInfo& info = colliders_[c];
        info.objectId = r.object->id();
        info.layer = r.object->layer();
    }
    // Fills the z range of the entries made above; until then the filter has no proper range for a
    // new collider. The mass follows, since adding fixtures makes Box2D recompute it from
    // densities.
    refreshZ(r);
    updateMass(r);
}

void PhysicsWorld::refreshZ(Record& r) {
    const float z = r.object->transform().position().z;
    const float sz = std::abs(r.object->transform().lossyScale().z);
    r.z = z;
    for (auto& [c, f] : r.fixtures) {
        ColliderInfo& info = colliders_[c];
        // Depth is centred on the object: z 2, depth 1 and scale 2 give 1 to 3.
        info.zMin = z - 0.5f * c->depth * sz;
        info.zMax = z + 0.5f * c->depth * sz;
        info.layer = r.object->layer();
        if (f) f->Refilter();
    }
}

void PhysicsWorld::addCollider(Collider& c) {
    Record& r = recordFor(c.gameObject());
    for (auto& [existing, f] : r.fixtures)
        if (existing == &c) return;
    // Entered with no fixture yet; rebuildFixtures() below creates it along with the object's
    // others.
    r.fixtures.emplace_back(&c, nullptr);
    // A rigid body already enabled on the object is picked up here, so the body gets its proper
    // type before the fixtures are made.
    if (!r.rb)
        if (auto* rb = c.gameObject().getComponent<RigidBody>(); rb && rb->isActiveAndEnabled()) r.rb = rb;
    updateBodyType(r);
    rebuildFixtures(r);
    r.body->SetAwake(true);
}

void PhysicsWorld::removeCollider(Collider& c) {
    auto it = bodies_.find(c.gameObject().id());
    // Erased before the early return, so no entry is left under a pointer that may soon be
    // invalid.
    colliders_.erase(&c);
    if (it == bodies_.end()) return;
    Record& r = it->second;
    for (auto i = r.fixtures.begin(); i != r.fixtures.end(); ++i) {
        if (i->first != &c) continue;
        if (i->second) r.body->DestroyFixture(i->second);
        r.fixtures.erase(i);
        // The erase invalidates the iterator, so the loop has to end here.
        break;
    }
    updateMass(r);
    r.body->SetAwake(true);
    // Last, because it may erase the Record that r refers to.
    dropIfEmpty(c.gameObject().id());
}

void PhysicsWorld::refreshCollider(Collider& c) {
    auto it = bodies_.find(c.gameObject().id());
    if (it != bodies_.end()) rebuildFixtures(it->second);
}

void PhysicsWorld::addBody(RigidBody& rb) {
    Record& r = recordFor(rb.gameObject());
    const bool fresh = r.rb != &rb;
    r.rb = &rb;
    // The type is set before the velocities below, since Box2D ignores a velocity given to a
    // static body.
    updateBodyType(r);
    if (fresh) {
        r.body->SetLinearVelocity({rb.pendingVelocity_.x, rb.pendingVelocity_.y});
        r.body->SetAngularVelocity(glm::radians(rb.pendingSpin_));
    }
    r.body->SetAwake(true);
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    auto it = bodies_.find(rb.gameObject().id());
    // Only the rigid body the record holds may detach itself; a call from another one changes
    // nothing.
    if (it == bodies_.end() || it->second.rb != &rb) return;
    it->second.rb = nullptr;
    it->second.body->SetLinearVelocity({0, 0});
    it->second.body->SetAngularVelocity(0);
    // If colliders remain, the object stays in the world as a static body; otherwise the next call
    // removes it.
    updateBodyType(it->second);
    dropIfEmpty(rb.gameObject().id());
}

void PhysicsWorld::dropIfEmpty(uint64_t objectId) {
    auto it = bodies_.find(objectId);
    // A record lives as long as it has a rigid body or at least one collider.
    if (it == bodies_.end() || it->second.rb || !it->second.fixtures.empty()) return;
    world_->DestroyBody(it->second.body);
    bodies_.erase(it);
    // The id must leave dirty_ and bodyOrder_ along with bodies_: step() and copyOf() look up each
    // id of bodyOrder_ with at(), which throws for a missing one.
    dirty_.erase(objectId);
    std::erase(bodyOrder_, objectId);
    bodiesChanged();
}

b2Body* PhysicsWorld::bodyOf(const GameObject& obj) const {
    auto it = bodies_.find(obj.id());
    return it == bodies_.end() ? nullptr : it->second.body;
}

void PhysicsWorld::transformWritten(GameObject& obj) {
    // Only a mark, and dirty_ keeps one entry per object, so many writes between two steps cost
    // one sync.
    if (bodies_.count(obj.id())) dirty_.insert(obj.id());
}

void PhysicsWorld::syncTransforms() {
    if (dirty_.empty()) return;
    for (uint64_t id : dirty_) {
        auto it = bodies_.find(id);
        if (it == bodies_.end()) continue;
        Record& r = it->second;
        const Transform& t = r.object->transform();
        const glm::vec3 p = t.position();
        r.body->SetTransform({p.x, p.y}, glm::radians(t.eulerAngles().z));
        r.body->SetAwake(true);
        // A new scale needs new shapes, which also refreshes z. A change of z or layer alone needs
        // only new ranges and another filter pass. One collider's layer is enough to compare, as
        // all of an object's colliders share its layer.
        if (t.lossyScale() != r.scale)
            rebuildFixtures(r);
        else if (p.z != r.z || (!r.fixtures.empty() && colliders_[r.fixtures.front().first].layer != r.object->layer()))
            refreshZ(r);
    }
    dirty_.clear();
}

void PhysicsWorld::step(float dt) {
    syncTransforms();
    {
        const QuietTimers quiet;  // no clock reads for Box2D's profile
        world_->Step(dt, kVelocityIterations, kPositionIterations);
    }
    if (orderedStale_) {
        // Pointers in bodyOrder_ order spare a map lookup per body on each step, and make the
        // write-back order independent of the map's own.
        orderedRecords_.clear();
        for (uint64_t id : bodyOrder_) orderedRecords_.push_back(&bodies_.at(id));  // nodes never move
        orderedStale_ = false;
    }
    for (Record* rp : orderedRecords_) {
        Record& r = *rp;
        if (r.body->GetType() == b2_staticBody || !r.body->IsAwake()) continue;
        const b2Vec2 p = r.body->GetPosition();
        r.object->transform().setFromPhysics({p.x, p.y}, glm::degrees(r.body->GetAngle()), !r.body->IsFixedRotation());
    }
}

void PhysicsWorld::rebuildAtRest() {
    syncTransforms();
    // Creation order of the objects, which two machines building the same scene share (the order
    // of bodyOrder_ also depends on colliders switched off and on along the way).
    std::vector<uint64_t> order = bodyOrder_;
    std::sort(order.begin(), order.end());
    // A second world is filled beside the old one, because the old bodies are still read for type,
    // position and angle.
    auto fresh = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    fresh->SetContactListener(listener_.get());
    fresh->SetContactFilter(filter_.get());
    for (uint64_t id : order) {
        Record& r = bodies_.at(id);
        // Velocities are not copied into the definition, and contacts with their stored impulses
        // stay behind in the old world.
        b2BodyDef def;
        def.type = r.body->GetType();
        def.position = r.body->GetPosition();
        def.angle = r.body->GetAngle();
        b2Body* body = fresh->CreateBody(&def);
        r.body = body;
        // Without this, rebuildFixtures() would ask the new body to destroy fixtures belonging to
        // the old one.
        for (auto& [c, f] : r.fixtures) f = nullptr;  // they go with the old world
        if (r.rb) r.rb->apply(*body);
        rebuildFixtures(r);
    }
    bodyOrder_ = std::move(order);
    bodiesChanged();
    // Contacts buffered from the old world are dropped undelivered.
    events_.clear();
    // The old world's bodies and fixtures are freed with it; nothing else points into it.
    world_ = std::move(fresh);
}

WorldCopy PhysicsWorld::copy() {
    syncTransforms();
    return copyOf(false);
}

// Being const, it cannot sync first; copyOf(true) writes pending transforms into the copy instead
// and leaves the world as it is.
WorldCopy PhysicsWorld::copyAsIs() const { return copyOf(true); }

WorldCopy PhysicsWorld::copyOf(bool pending) const {
    WorldCopy out;
    std::vector<b2Fixture*> fixtures;
    for (uint64_t id : bodyOrder_) {
        const Record& r = bodies_.at(id);
        WorldCopy::Body& c = out.bodies.emplace_back(WorldCopy::bodyOf(*r.body, id));
        if (pending && dirty_.count(id)) {
            // As syncTransforms will set it before the next step.
            const Transform& t = r.object->transform();
            const glm::vec3 p = t.position();
            c.position = {p.x, p.y};
            c.angle = glm::radians(t.eulerAngles().z);
            c.awake = true;
        }
        for (const auto& [collider, f] : r.fixtures) {
            if (!f) continue;
            c.fixtures.push_back(WorldCopy::fixtureOf(*f));
            // Fixtures are numbered in the order they are copied, across all bodies; that number
            // is the row and column in the touch table.
            fixtures.push_back(f);
        }
    }
    auto table = std::make_shared<WorldCopy::TouchTable>();
    table->count = fixtures.size();
    // A full square, filled on both sides of the diagonal so either order of a pair can be looked
    // up. With 3 fixtures, the pair 0 and 2 sits at entries 2 and 6.
    table->pairs.assign(table->count * table->count, 0);
    for (size_t a = 0; a < fixtures.size(); ++a)
        for (size_t b = a + 1; b < fixtures.size(); ++b)
            table->pairs[a * table->count + b] = table->pairs[b * table->count + a] = shouldCollide(fixtures[a], fixtures[b]);
    out.touch = std::move(table);
    return out;
}

void PhysicsWorld::dispatchEvents() {
    if (events_.empty()) return;
    // The list is taken out before any hook runs, so events a hook adds go to a fresh events_ and
    // cannot disturb this loop.
    auto events = std::move(events_);
    events_.clear();
    const Engine& engine = Engine::current();
    for (const ContactEvent& e : events) {
        // A hook may have destroyed or switched off a collider since the step.
        if (!engine.isComponentAlive(e.a) || !engine.isComponentAlive(e.b)) continue;
        if (!e.colliderA->isActiveAndEnabled() || !e.colliderB->isActiveAndEnabled()) continue;
        if (e.trigger) {
            deliverTrigger(*e.colliderA, *e.colliderB);
            // The first side's hooks may have destroyed either collider, so both are checked again
            // before the second side is told.
            if (engine.isComponentAlive(e.a) && engine.isComponentAlive(e.b)) deliverTrigger(*e.colliderB, *e.colliderA);
        } else {
            deliverCollision(*e.colliderA, *e.colliderB, e, 1.0f);
            if (engine.isComponentAlive(e.a) && engine.isComponentAlive(e.b))
                deliverCollision(*e.colliderB, *e.colliderA, e, -1.0f);
        }
    }
}

void PhysicsWorld::deliverTrigger(Collider& self, Collider& other) {
    GameObject& obj = self.gameObject();
    // Looped by index with the size read each time, because a hook may add components and move the
    // vector's storage.
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* c = obj.components()[i].get();
        if (c->isActiveAndEnabled()) c->onTriggerEnter(other);
    }
}

void PhysicsWorld::deliverCollision(Collider& self, Collider& other, const ContactEvent& e, float sign) {
    Collision col;
    col.gameObject = &other.gameObject();
    col.collider = &other;
    col.rigidbody = other.gameObject().getComponent<RigidBody>();
    // Each side gets its own velocity minus the other's. If a moves at (3, 0) into a resting b, a
    // is told (3, 0) and b, with sign -1, is told (-3, 0).
    col.relativeVelocity = {sign * e.relativeVelocity.x, sign * e.relativeVelocity.y, 0.0f};
    // Box2D's point has no z, so the receiving object's own z is used.
    col.point = {e.point.x, e.point.y, self.transform().position().z};
    // Box2D's normal points from a to b; each side gets it pointing towards itself.
    col.normal = {-sign * e.normal.x, -sign * e.normal.y, 0.0f};
    GameObject& obj = self.gameObject();
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* c = obj.components()[i].get();
        if (c->isActiveAndEnabled()) c->onCollisionEnter(col);
    }
}

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, uint32_t layerMask) {
    syncTransforms();
    const glm::vec2 d2{direction.x, direction.y};
    const float len2 = glm::length(d2);
    // A ray with almost no length in x and y gives Box2D no line to cast, so it is treated as
    // running along z and answered by pick().
    if (len2 < 1e-6f) {
        if (direction.z == 0.0f) return std::nullopt;
        Collider* c = pick({origin, {0, 0, direction.z > 0 ? 1.0f : -1.0f}}, layerMask);
        if (!c) return std::nullopt;
        // The face the ray meets first: going up in z from -5 to a collider spanning -0.5 to 0.5,
        // the hit is at -0.5, a distance of 4.5.
        const float front = direction.z > 0 ? colliderZMin(*c) : colliderZMax(*c);
        const float dist = std::abs(front - origin.z);
        if (dist > maxDistance) return std::nullopt;
        return RaycastHit{c, {origin.x, origin.y, front}, {0, 0, direction.z > 0 ? -1.0f : 1.0f}, dist};
    }
    // Despite its name, len2 is the plain length, so dir is a unit vector and the result's
    // distance is in world units.
    const glm::vec2 dir = d2 / len2;
    // The cap gives the cast a finite end point even when maxDistance is infinite.
    const float dist = std::min(maxDistance, 1e4f);
    struct Cast : b2RayCastCallback {
        PhysicsWorld* w;
        float z;
        uint32_t mask;
        Collider* best = nullptr;
        b2Vec2 point, normal;
        float fraction = 1.0f;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
            Collider* c = w->colliderOf(f);
            auto it = w->colliders_.find(c);
            // Returning -1 tells Box2D to skip this fixture and carry on as if it were not there.
            if (!c || it == w->colliders_.end()) return -1.0f;
            if (!((mask >> it->second.layer) & 1u)) return -1.0f;
            // The ray is cast flat at the height of its origin: a slope in z is not followed.
            if (z < it->second.zMin || z > it->second.zMax) return -1.0f;
            best = c;
            point = p;
            normal = n;
            fraction = frac;
            // Box2D reports fixtures in no set order. Shortening the ray to each hit means later
            // reports can only be nearer, so the last one stored is the nearest.
            return frac;  // clip to the nearest so far
        }
    } cb;
    cb.w = this;
    cb.z = origin.z;
    cb.mask = layerMask;
    const b2Vec2 p1{origin.x, origin.y};
    const b2Vec2 p2{origin.x + dir.x * dist, origin.y + dir.y * dist};
    world_->RayCast(&cb, p1, p2);
    if (!cb.best) return std::nullopt;
    // The fraction is a share of the cast length: 0.25 of 20 is a distance of 5.
    return RaycastHit{cb.best, {cb.point.x, cb.point.y, origin.z}, {cb.normal.x, cb.normal.y, 0.0f}, cb.fraction * dist};
}

Collider* PhysicsWorld::pick(const Ray& ray, uint32_t layerMask) {
    syncTransforms();
    const b2Vec2 p{ray.origin.x, ray.origin.y};
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } q;
    b2AABB box;
    // The tiny box only gathers candidates by their bounds; TestPoint below decides whether the
    // point is really inside the shape.
    box.lowerBound = p - b2Vec2(1e-3f, 1e-3f);
    box.upperBound = p + b2Vec2(1e-3f, 1e-3f);
    world_->QueryAABB(&q, box);
    Collider* best = nullptr;
    float bestFront = std::numeric_limits<float>::infinity();
    for (b2Fixture* f : q.found) {
        if (!f->TestPoint(p)) continue;
        Collider* c = colliderOf(f);
        auto it = colliders_.find(c);
        if (!c || it == colliders_.end()) continue;
        if (!((layerMask >> it->second.layer) & 1u)) continue;
        if (it->second.zMax < ray.origin.z) continue;  // behind the camera
        // A collider that already encloses the origin's z counts as starting there, so its front
        // is not behind the viewer.
        const float front = std::max(it->second.zMin, ray.origin.z);
        // The lowest front wins. Equal fronts go to the lower id, so the answer does not hang on
        // the order in which Box2D found them.
        if (front < bestFront || (front == bestFront && best && c->id() < best->id())) {
            best = c;
            bestFront = front;
        }
    }
    return best;
}

std::optional<RaycastHit> Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           uint32_t layerMask) {
    return Engine::current().physics().raycast(origin, direction, maxDistance, layerMask);
}
std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
    return raycast(ray.origin, ray.direction, maxDistance, layerMask);
}
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    // The sense is reversed on the way through: ignoring a pair means collide is false.
    Engine::current().physics().setLayerCollision(a, b, !ignore);
}

}  // namespace fb
