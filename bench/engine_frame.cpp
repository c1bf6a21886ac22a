// Engine overhead: the physics step against a raw Box2D world of the same bodies, and one
// whole headless frame of a busy scene.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/QuadRenderer.h"

namespace {

// Puts eleven circles inside four walls twice, once straight in Box2D and once as engine objects,
// and times 0.02 s steps of each. Both sides take positions and impulses from spot and kick but
// repeat walls, radii, damping and restitution by hand, so a change to one must be made to the
// other or the times stop being comparable. buildBodies also supplies the whole-frame benchmark,
// which adds a camera, quads and sequences.
constexpr int kBodies = 11;  // ten discs and a ball

// Neighbours are 2.4 apart in x, more than a disc's diameter of 1.8, so nothing overlaps at the
// start; x runs from -12 to 12, inside the side walls' inner faces at -15.6 and 15.6.
glm::vec2 spot(int i) { return {-12.0f + 2.4f * i, (i % 2 ? 2.0f : -3.0f)}; }
glm::vec2 kick(int i) { return {(i % 3 - 1) * 9.0f, (i % 2 ? -7.0f : 6.0f)}; }

// hx and hy are half extents; the body keeps Box2D's default type, static, so it needs no density.
void rawWall(b2World& w, float x, float y, float hx, float hy) {
    b2BodyDef def;
    def.position.Set(x, y);
    b2Body* b = w.CreateBody(&def);
    b2PolygonShape s;
    s.SetAsBox(hx, hy);
    b->CreateFixture(&s, 0.0f);
}

// Raw Box2D: the bodies in four walls, kicked every second so they keep colliding.
void BM_RawBox2DStep(benchmark::State& state) {
    b2World world(b2Vec2(0, 0));
    rawWall(world, 0, 8.4f, 16, 0.3f);
    rawWall(world, 0, -10.4f, 16, 0.3f);
    rawWall(world, -15.9f, -1, 0.3f, 10);
    rawWall(world, 15.9f, -1, 0.3f, 10);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < kBodies; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(spot(i).x, spot(i).y);
        def.linearDamping = 1.2f;
        def.bullet = true;
        b2Body* b = world.CreateBody(&def);
        b2CircleShape c;
        c.m_radius = i == 0 ? 0.45f : 0.9f;
        b2FixtureDef fd;
        fd.shape = &c;
        fd.density = 1.0f;
        fd.restitution = 0.5f;
        b->CreateFixture(&fd);
        bodies.push_back(b);
    }
    int step = 0;
    for (auto _ : state) {
        // Fifty steps of 0.02 s make one second. kick sees step already incremented, as 1, 51,
        // 101: body 0 gets (0, -7), then (-9, -7), then (9, -7).
        if (step++ % 50 == 0)
            for (int i = 0; i < kBodies; ++i) bodies[i]->ApplyLinearImpulseToCenter({kick(i + step).x, kick(i + step).y}, true);
        world.Step(0.02f, 8, 3);
        benchmark::DoNotOptimize(bodies[0]->GetPosition());
    }
}
BENCHMARK(BM_RawBox2DStep);

void buildBodies() {
    auto wall = [](glm::vec2 p, glm::vec2 size) {
        auto& o = fb::GameObject::create("wall");
        o.transform().setPosition({p, -0.5f});
        o.addComponent<fb::BoxCollider>().size = size;
    };
    // Sizes are full extents, twice what rawWall takes: 32 by 0.6 here against 16 and 0.3 there.
    wall({0, 8.4f}, {32, 0.6f});
    wall({0, -10.4f}, {32, 0.6f});
    wall({-15.9f, -1}, {0.6f, 20});
    wall({15.9f, -1}, {0.6f, 20});
    for (int i = 0; i < kBodies; ++i) {
        auto& o = fb::GameObject::create("piece");
        o.transform().setPosition({spot(i), -0.5f});
        auto& rb = o.addComponent<fb::RigidBody>();
        rb.setDrag(1.2f);
        rb.setCollisionDetection(fb::CollisionDetection::Continuous);
        auto& c = o.addComponent<fb::CircleCollider>();
        c.radius = i == 0 ? 0.45f : 0.9f;
        // Matches the raw circles: 0.2 is Box2D's default friction, which they leave unset, and
        // 0.5 is their restitution.
        c.material = {0.2f, 0.5f};
    }
}

// The engine's physics step (sync, step, write back, contact dispatch) for the same bodies.
void BM_EnginePhysicsStep(benchmark::State& state) {
    fb::Harness h;
    fb::SceneRegistry::add("bench-physics", buildBodies);
    h.loadScene("bench-physics");
    // The kick loop indexes 0 to 10 unchecked, so the scene must yield at least kBodies rigid
    // bodies.
    std::vector<fb::RigidBody*> bodies;
    for (auto& o : h.engine().objects())
        if (auto* rb = o->getComponent<fb::RigidBody>()) bodies.push_back(rb);
    fb::PhysicsWorld& physics = h.engine().physics();
    int step = 0;
    for (auto _ : state) {
        if (step++ % 50 == 0)
            for (int i = 0; i < kBodies; ++i) bodies[i]->addForce({kick(i + step), 0.0f}, fb::ForceMode::Impulse);
        physics.step(0.02f);
        physics.dispatchEvents();
    }
}
BENCHMARK(BM_EnginePhysicsStep);

class Idle : public fb::Component {
public:
    int n = 0;
    // Never returns, so a started sequence is still waiting or resuming however many frames are
    // timed.
    fb::Sequence loop() {
        for (;;) {
            co_await fb::waitSeconds(0.5);
            ++n;
        }
    }

protected:
    void update() override { ++n; }
};

// One whole headless frame: 200 objects, 20 waiting sequences, 11 bodies. Arg 0: as the program
// runs headless (frames not built); arg 1: as tests run it (each frame recorded by the null backend).
void BM_HeadlessFrame(benchmark::State& state) {
    fb::Harness h;
    h.renderer().setRecording(state.range(0) != 0);
    fb::SceneRegistry::add("bench-frame", [] {
        auto& cam = fb::GameObject::create("cam");
        cam.transform().setPosition({0, -1, -10});
        cam.addComponent<fb::Camera>();
        buildBodies();
        // Counting what exists tops the scene up to 200 in total; a camera, four walls and eleven
        // bodies would leave 184 to add.
        int made = static_cast<int>(fb::Engine::current().objects().size());
        for (int i = made; i < 200; ++i) {
            auto& o = fb::GameObject::create("deco");
            // Integer division gives rows of twenty: i = 45 lands at x = -5, y = -3.
            o.transform().setPosition({(i % 20) - 10.0f, (i / 20) - 5.0f, 0.5f});
            auto& q = o.addComponent<fb::QuadRenderer>();
            q.size = {0.5f, 0.5f};
            auto& idle = o.addComponent<Idle>();
            (void)idle;
        }
    });
    h.loadScene("bench-frame");
    int started = 0;
    for (auto& o : h.engine().objects()) {
        if (started == 20) break;
        if (auto* idle = o->getComponent<Idle>()) {
            idle->startSequence(idle->loop());
            ++started;
        }
    }
    for (auto _ : state) h.step();
    state.counters["objects"] = static_cast<double>(h.engine().objects().size());
    state.counters["sequences"] = static_cast<double>(h.engine().runningSequenceCount());
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
