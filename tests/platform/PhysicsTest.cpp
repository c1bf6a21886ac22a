/*
 * Runs small scenes through the engine's physics and checks where bodies end up, which hooks fire
 * and what rays hit. A test builds its objects inside loadScene, keeps raw pointers to them, then
 * sets velocities and advances whole frames with step. Frames last 1/60 s while physics moves in
 * fixed 0.02 s steps, so the expected numbers depend on how many fixed steps fit and on the time
 * carried over. Counter components collect the callbacks. Later tests compare copies of the world
 * with the live one, and the picking tests go from screen points through the camera to colliders.
 */
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/QuietTimers.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "tests/support/EngineFixture.h"

namespace fb::test {
namespace {

// Counts the physics and pointer callbacks its object receives, so a test can check both that a
// hook ran and how often.
class Counter : public Component {
public:
    int triggers = 0, collisions = 0, downs = 0, drags = 0, ups = 0;
    // The other object from the latest trigger or collision; a later callback of either kind
    // overwrites it.
    GameObject* lastOther = nullptr;

protected:
    void onTriggerEnter(Collider& other) override {
        ++triggers;
        lastOther = &other.gameObject();
    }
    void onCollisionEnter(const Collision& c) override {
        ++collisions;
        lastOther = c.gameObject;
    }
    void onPointerDown() override { ++downs; }
    void onPointerDrag() override { ++drags; }
    void onPointerUp() override { ++ups; }
};

// Makes a moving circle. The reference is to the object in the scene, so tests may keep its
// address for as long as that scene is loaded.
GameObject& disc(const std::string& name, glm::vec3 pos, float radius = 0.5f) {
    auto& o = GameObject::create(name);
    o.transform().setPosition(pos);
    o.addComponent<RigidBody>();
    o.addComponent<CircleCollider>().radius = radius;
    return o;
}

// Makes a box without a RigidBody, so it stands still and only other bodies move against it.
GameObject& wall(const std::string& name, glm::vec3 pos, glm::vec2 size) {
    auto& o = GameObject::create(name);
    o.transform().setPosition(pos);
    o.addComponent<BoxCollider>().size = size;
    return o;
}

using Physics2D = EngineFixture;

TEST_F(Physics2D, ImpulseChangesVelocityByImpulseOverMass) {
    RigidBody* rb = nullptr;
    loadScene([&] {
        rb = disc("d", {0, 0, -0.5f}).getComponent<RigidBody>();
        rb->setMass(2.0f);
    });
    // An impulse changes velocity at once by impulse / mass: 4 / 2 = 2 and -6 / 2 = -3. It can
    // therefore be checked before any step has run.
    rb->addForce({4, -6, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5);
    EXPECT_NEAR(rb->velocity().y, -3.0f, 1e-5);
    step(6);  // 0.1 s without damping: moved 0.2, -0.3
    EXPECT_NEAR(rb->transform().position().x, 0.2f, 1e-3);
    EXPECT_NEAR(rb->transform().position().y, -0.3f, 1e-3);
    EXPECT_FLOAT_EQ(rb->transform().position().z, -0.5f);
}

TEST_F(Physics2D, DampingSlowsAsTheStepRuleSays) {
    RigidBody* rb = nullptr;
    loadScene([&] {
        rb = disc("d", {0, 0, 0}).getComponent<RigidBody>();
        rb->setDrag(1.0f);
    });
    rb->setVelocity({10, 0, 0});
    step(3);  // 50 ms: two 0.02 s steps
    // Each fixed step divides the velocity by 1 + drag * dt = 1.02, so two steps give 10 / 1.0404,
    // about 9.61. The third 0.02 s step would need 60 ms.
    EXPECT_NEAR(rb->velocity().x, 10.0f / std::pow(1.02f, 2.0f), 1e-3);
}

TEST_F(Physics2D, SwitchedOffColliderPassesThroughWallsWhileTheBodyMoves) {
    GameObject* ghost = nullptr;
    GameObject* solid = nullptr;
    loadScene([&] {
        ghost = &disc("ghost", {-2, 2, 0});
        solid = &disc("solid", {-2, -2, 0});
        // The wall reaches from y = -5 to 5, so it stands across both discs' lanes at y = 2 and y
        // = -2.
        wall("wall", {0, 0, 0}, {0.5f, 10});
    });
    ghost->getComponent<CircleCollider>()->setEnabled(false);
    ghost->getComponent<RigidBody>()->setVelocity({5, 0, 0});
    solid->getComponent<RigidBody>()->setVelocity({5, 0, 0});
    // One second at 5 units/s takes the ghost from -2 to about 3, while the solid disc is held on
    // the wall's left side.
    step(60);
    EXPECT_GT(ghost->transform().position().x, 2.0f);
    EXPECT_LT(solid->transform().position().x, 0.0f);
}

TEST_F(Physics2D, FastBodyWithContinuousCollisionDoesNotTunnel) {
    GameObject* bullet = nullptr;
    loadScene([&] {
        bullet = &disc("bullet", {-5, 0, 0}, 0.2f);
        bullet->getComponent<RigidBody>()->setCollisionDetection(CollisionDetection::Continuous);
        // The wall is only 0.05 thick, far less than the bullet travels in a step, so comparing
        // positions at step ends alone could miss it.
        wall("thin", {0, 0, 0}, {0.05f, 4});
    });
    bullet->getComponent<RigidBody>()->setVelocity({400, 0, 0});  // 8 units a step
    step(10);
    // Stopping at the wall and bouncing back both pass; only ending up beyond it fails.
    EXPECT_LT(bullet->transform().position().x, 0.0f);
}

TEST_F(Physics2D, TriggerEntryIsReportedOncePerEntryOnBothObjects) {
    GameObject* ball = nullptr;
    Counter* ballHooks = nullptr;
    Counter* goalHooks = nullptr;
    loadScene([&] {
        ball = &disc("ball", {-3, 0, 0}, 0.3f);
        ballHooks = &ball->addComponent<Counter>();
        auto& goal = wall("goal", {0, 0, 0}, {2, 2});
        // As a trigger the goal reports the overlap without blocking, which lets the ball go
        // through and come back.
        goal.getComponent<BoxCollider>()->isTrigger = true;
        goalHooks = &goal.addComponent<Counter>();
    });
    // The goal covers x from -1 to 1. At 3 units/s the ball is near x = 0 after one second, near 3
    // after two, and near 0 again once turned round, which makes two entries.
    ball->getComponent<RigidBody>()->setVelocity({3, 0, 0});
    step(60);  // through the middle of it
    EXPECT_EQ(goalHooks->triggers, 1);
    EXPECT_EQ(ballHooks->triggers, 1);
    EXPECT_EQ(goalHooks->lastOther, ball);
    step(60);  // out the other side
    ball->getComponent<RigidBody>()->setVelocity({-3, 0, 0});
    step(60);  // back in
    EXPECT_EQ(goalHooks->triggers, 2);
}

TEST_F(Physics2D, CollisionIsReportedToBothObjects) {
    Counter* a = nullptr;
    Counter* b = nullptr;
    loadScene([&] {
        a = &disc("a", {-2, 0, 0}).addComponent<Counter>();
        b = &disc("b", {0, 0, 0}).addComponent<Counter>();
    });
    // The centres start 2 apart and the discs touch at distance 1, so contact comes after about
    // 0.1 s, well inside the 20 frames.
    a->getComponent<RigidBody>()->setVelocity({10, 0, 0});
    step(20);
    EXPECT_EQ(a->collisions, 1);
    EXPECT_EQ(b->collisions, 1);
    EXPECT_EQ(a->lastOther, &b->gameObject());
    EXPECT_GT(b->getComponent<RigidBody>()->velocity().x, 0.0f);
}

TEST_F(Physics2D, PiecesAtDifferentDepthsDoNotTouch) {
    GameObject* d = nullptr;
    loadScene([&] {
        d = &disc("d", {-2, 0, -0.5f});
        // In x and y the button lies right across the disc's path; only the 4.5 units between them
        // in z keep them apart.
        wall("button", {0, 0, -5.0f}, {1, 4});  // floats in front of the table
    });
    d->getComponent<RigidBody>()->setVelocity({5, 0, 0});
    step(60);
    EXPECT_GT(d->transform().position().x, 2.0f);
}

TEST_F(Physics2D, TransformWriteTeleportsTheBodyAndKeepsItsVelocity) {
    GameObject* d = nullptr;
    loadScene([&] { d = &disc("d", {0, 0, 0}); });
    d->getComponent<RigidBody>()->setVelocity({1, 0, 0});
    // Two frames make 1/30 s: one fixed step runs and 1/75 s is left over. That remainder is why
    // the next three frames hold three steps, not two.
    step(2);
    d->transform().setPosition({7, 3, -0.5f});
    step(3);  // with the 1/75 s carried over, three 0.02 s steps at 1 unit/s
    // The body is read as well as the transform, since a teleport has to show in both.
    const b2Vec2 p = d->getComponent<RigidBody>()->body()->GetPosition();
    EXPECT_NEAR(p.x, 7.06f, 1e-3);
    EXPECT_NEAR(p.y, 3.0f, 1e-4);
    EXPECT_NEAR(d->transform().position().x, 7.06f, 1e-3);
}

// Box2D's profile timers read no clock in the game's own worlds and in the search's copies, and
// still measure in any other world of the process. A Box2D that calls its timer past the PLT
// (linked statically, or a release that inlines it) fails here.
TEST_F(Physics2D, TheGameWorldsLeaveBox2DsProfileAtZeroAndOtherWorldsStillTimeTheirSteps) {
    std::vector<RigidBody*> discs;
    loadScene([&] {
        for (int i = 0; i < 8; ++i)
            discs.push_back(disc("d" + std::to_string(i), {-4.0f + 1.1f * i, 0.7f * (i % 3), 0}).getComponent<RigidBody>());
        wall("wall", {6, 0, 0}, {0.5f, 10});
    });
    for (size_t i = 0; i < discs.size(); ++i) discs[i]->setVelocity({12.0f, i % 2 ? 3.0f : -3.0f, 0});
    // Adds up the profile's times, so a single timer that read the clock makes the sum differ from
    // zero.
    auto total = [](const b2Profile& p) {
        return p.step + p.collide + p.solve + p.solveInit + p.solveVelocity + p.solvePosition + p.broadphase + p.solveTOI;
    };

    PhysicsWorld& physics = engine.physics();
    // The copy is stepped on its own beside the game, so both kinds of world are checked in the
    // same loop.
    SimWorld sim(physics.copy());
    float game = 0, copy = 0;
    for (int s = 0; s < 60; ++s) {
        step();
        game += total(physics.world().GetProfile());
        sim.step(0.02f);
        copy += total(sim.profile());
    }
    EXPECT_EQ(game, 0.0f);
    EXPECT_EQ(copy, 0.0f);
    // The leftmost disc starts at x = -4, so being past -3 shows movement; without this, a copy
    // that never stepped would also report zero times.
    EXPECT_GT(sim.body(0).GetPosition().x, -3.0f) << "the copy really stepped";

    // A world of Box2D's own, the same bodies: its steps are timed as Box2D times them.
    b2World raw(b2Vec2(0, 0));
    for (size_t i = 0; i < discs.size(); ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(-4.0f + 1.1f * i, 0.7f * (i % 3));
        def.linearVelocity.Set(12.0f, i % 2 ? 3.0f : -3.0f);
        b2CircleShape c;
        c.m_radius = 0.5f;
        raw.CreateBody(&def)->CreateFixture(&c, 1.0f);
    }
    float timed = 0;
    // One step of so small a world may be too short to register, so it keeps stepping until some
    // time shows, at most 500 times.
    for (int s = 0; s < 500 && timed == 0.0f; ++s) {
        raw.Step(0.02f, 8, 3);
        timed += total(raw.GetProfile());
    }
    EXPECT_GT(timed, 0.0f);

    // The timer itself: it measures outside a quiet scope and reads nothing inside one.
    auto sleptMs = [] {
        b2Timer t;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return t.GetMilliseconds();
    };
    // The bound is a little under the 3 ms slept, which leaves room for clock rounding.
    EXPECT_GE(sleptMs(), 2.5f);
    {
        // Quiet lasts as long as this object lives; the closing brace ends it, and the checks
        // after it rely on that.
        QuietTimers quiet;
        EXPECT_TRUE(QuietTimers::active());
        EXPECT_EQ(sleptMs(), 0.0f);
    }
    EXPECT_FALSE(QuietTimers::active());
    EXPECT_GE(sleptMs(), 2.5f);
}

// A copy for reading only: a transform written since the last step is in the copy as the next
// step will find it, and the world is left as it was, its body still where the last step put it.
TEST_F(Physics2D, CopyAsIsSeesPendingTeleportsAndLeavesTheWorldAlone) {
    GameObject* d = nullptr;
    loadScene([&] {
        d = &disc("d", {0, 0, -0.5f});
        wall("w", {0, -3, -0.5f}, {4, 1});
    });
    b2Body& body = *d->getComponent<RigidBody>()->body();
    step(2);
    d->transform().setPosition({5, 2, -0.5f});
    // This must come before copy(), which pushes the written transform to the body and would leave
    // nothing pending to see.
    const WorldCopy asIs = Engine::current().physics().copyAsIs();
    EXPECT_EQ(body.GetPosition(), b2Vec2(0, 0)) << "nothing pushed to the body";
    const int i = asIs.indexOf(d->id());
    ASSERT_GE(i, 0);
    EXPECT_EQ(asIs.bodies[i].position, b2Vec2(5, 2));
    EXPECT_TRUE(asIs.bodies[i].awake);
    const WorldCopy synced = Engine::current().physics().copy();  // the HARD computer's: pushes first
    EXPECT_EQ(body.GetPosition(), b2Vec2(5, 2));
    ASSERT_EQ(asIs.bodies.size(), synced.bodies.size());
    // Both copies list the bodies in the same order, so equal indices can be compared directly.
    for (size_t k = 0; k < asIs.bodies.size(); ++k) {
        EXPECT_EQ(asIs.bodies[k].position, synced.bodies[k].position);
        EXPECT_EQ(asIs.bodies[k].fixtures.size(), synced.bodies[k].fixtures.size());
    }
    EXPECT_EQ(asIs.touch->pairs, synced.touch->pairs);
}

TEST_F(Physics2D, RaycastAlongADirectionFindsTheFirstColliderAndSkipsIgnoredLayers) {
    loadScene([] {
        // Nearer on the ray, with its face at x = 2.5, so it would be the hit if its layer were
        // not skipped.
        wall("near", {3, 0, 0}, {1, 1}).setLayer(Layers::IgnoreRaycast);
        wall("far", {6, 0, 0}, {1, 1});
    });
    auto hit = Physics::raycast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name(), "far");
    // The far box is 1 wide about x = 6, so its face is at 5.5 and its normal points back at the
    // ray's start. A reach of 5 falls just short of it.
    EXPECT_NEAR(hit->distance, 5.5f, 1e-3);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4);
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 5.0f));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {-1, 0, 0}));
}

// Stacks three boxes over the origin in front of a camera at z = -10: table at 0, piece at -0.5,
// button at -3. The smaller the z, the nearer to the camera.
class Picking : public EngineFixture {
protected:
    void SetUp() override {
        loadScene([this] {
            auto& cam = GameObject::create("Main Camera");
            cam.setTag(Camera::mainCameraTag);
            cam.transform().setPosition({0, 0, -10});
            cam.addComponent<Camera>().orthographicSize = 10;
            table = &wall("table", {0, 0, 0}, {30, 20});
            piece = &wall("piece", {0, 0, -0.5f}, {2, 2});
            piece->getComponent<BoxCollider>()->depth = 0.2f;
            button = &wall("button", {0, 0, -3}, {1, 1});
            hooks = &piece->addComponent<Counter>();
        });
    }
    // Gives null when nothing lies under the point, so callers may only dereference it where a
    // collider is sure to be there.
    Collider* pickAt(glm::vec2 screen) {
        return engine.physics().pick(Camera::main()->screenPointToRay(screen));
    }
    glm::vec2 screenOf(glm::vec3 world) { return glm::vec2(Camera::main()->worldToScreenPoint(world)); }
    GameObject *table = nullptr, *piece = nullptr, *button = nullptr;
    Counter* hooks = nullptr;
};

TEST_F(Picking, NearestFrontZWinsAndTheIgnoredLayerAndSwitchedOffAreSkipped) {
    const glm::vec2 centre = screenOf({0, 0, 0});
    EXPECT_EQ(&pickAt(centre)->gameObject(), button);
    // Each change takes away the front box, so the same screen point gives button, then piece,
    // then table.
    button->setLayer(Layers::IgnoreRaycast);
    EXPECT_EQ(&pickAt(centre)->gameObject(), piece);
    piece->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(&pickAt(centre)->gameObject(), table);
    EXPECT_EQ(&pickAt(screenOf({0.8f, 0.8f, 0}))->gameObject(), table);  // beside the button, on the table
    EXPECT_EQ(pickAt(screenOf({40, 0, 0})), nullptr);
}

TEST_F(Picking, PointerDownDragAndReleaseReachTheObjectPressed) {
    // The button would otherwise lie in front of the piece near the pressed point.
    button->setActive(false);
    const glm::vec2 on = screenOf({0.5f, 0.5f, 0});
    push(InputEvent::Type::PointerDown, on);
    step();
    push(InputEvent::Type::PointerMove, screenOf({8, 5, 0}));
    step();
    step();
    // The piece reaches only 1 unit from the origin, so this release is far off it, yet the object
    // that was pressed still gets the up.
    push(InputEvent::Type::PointerUp, screenOf({12, 8, 0}));  // released away from it
    step();
    EXPECT_EQ(hooks->downs, 1);
    EXPECT_EQ(hooks->drags, 4);  // every frame while held, and the release frame
    EXPECT_EQ(hooks->ups, 1);
    push(InputEvent::Type::PointerDown, screenOf({10, 5, 0}));  // on the table only
    // Press and release arrive in one frame; the piece's counts must stay as they were, since
    // neither was over it.
    push(InputEvent::Type::PointerUp, screenOf({10, 5, 0}));
    step();
    EXPECT_EQ(hooks->downs, 1);
    EXPECT_EQ(hooks->ups, 1);
}

}  // namespace
}  // namespace fb::test
