/*
 * Drives the engine one frame at a time and checks its ordering and lifetime rules: component
 * hooks, sequences, object lookups, deferred destruction, scene changes, cloning and transforms.
 * The tests build a scene through loadScene, let frames pass with step and then look at the
 * result. Recorder components write labelled entries to the shared g_log, where the position of an
 * entry stands for the moment its hook ran. Waiter components keep a stage counter instead, which
 * tells how far a sequence has come. SetUp empties the log so that a test sees no entries from the
 * one before.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Log.h"
#include "tests/support/EngineFixture.h"

namespace fb::test {
namespace {

std::vector<std::string> g_log;

// Records every hook it receives, and runs the sequences the tests give it.
class Recorder : public Component {
public:
    std::string label = "r";
    std::string lookFor;  // name looked up in awake
    bool foundInAwake = false;

    // Logs one seq-next and one seq-end per frame, on either side of lateUpdate. The loop has no
    // exit, so the sequence lasts until it is stopped or its owner goes away.
    Sequence frameSteps() {
        g_log.push_back(label + ":seq-start");
        for (;;) {
            co_await nextFrame();
            g_log.push_back(label + ":seq-next");
            co_await endOfFrame();
            g_log.push_back(label + ":seq-end");
        }
    }

protected:
    void awake() override {
        g_log.push_back(label + ":awake");
        // The lookup has to happen inside the hook, because a later one would succeed whenever
        // awake had run. With lookFor left empty, foundInAwake stays false.
        if (!lookFor.empty()) foundInAwake = GameObject::find(lookFor) != nullptr;
    }
    void onEnable() override { g_log.push_back(label + ":enable"); }
    void start() override { g_log.push_back(label + ":start"); }
    void fixedUpdate() override { g_log.push_back(label + ":fixed"); }
    void update() override { g_log.push_back(label + ":update"); }
    void lateUpdate() override { g_log.push_back(label + ":late"); }
    void onDisable() override { g_log.push_back(label + ":disable"); }
    void onDestroy() override { g_log.push_back(label + ":destroy"); }
    void onTriggerEnter(Collider&) override { g_log.push_back(label + ":trigger"); }
};

class Core : public EngineFixture {
protected:
    void SetUp() override { g_log.clear(); }
    // Returns the first match. A missing entry fails the test through ADD_FAILURE even where the
    // returned size would let an EXPECT_LT pass.
    size_t indexOf(const std::string& entry) const {
        for (size_t i = 0; i < g_log.size(); ++i)
            if (g_log[i] == entry) return i;
        ADD_FAILURE() << "missing log entry " << entry;
        return g_log.size();
    }
};

TEST_F(Core, AwakeRunsAfterTheWholeSceneIsBuiltThenStartBeforeTheFirstUpdate) {
    Recorder* r = nullptr;
    loadScene([&] {
        r = &GameObject::create("first").addComponent<Recorder>();
        // Set after addComponent has returned, and "second" is created later still. Both therefore
        // work only if awake waits until the whole builder has run.
        r->lookFor = "second";
        GameObject::create("second");
    });
    EXPECT_TRUE(r->foundInAwake);
    // An exact comparison: start must not have run yet when loading is done.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r:awake", "r:enable"}));
    step();
    EXPECT_LT(indexOf("r:start"), indexOf("r:update"));
}

TEST_F(Core, FrameRunsPhysicsThenUpdateThenSequencesThenLateUpdateThenEndOfFrame) {
    Recorder* r = nullptr;
    loadScene([&] {
        auto& a = GameObject::create("mover");
        // The mover needs 3 units to reach x = 0, and 150 * 0.02 = 3.
        a.transform().setPosition({-3, 0, 0});
        auto& rb = a.addComponent<RigidBody>();
        rb.setVelocity({150, 0, 0});  // reaches the trigger in one 0.02 s step
        a.addComponent<CircleCollider>();
        r = &a.addComponent<Recorder>();
        auto& t = GameObject::create("trigger");
        t.addComponent<BoxCollider>().isTrigger = true;
    });
    step();
    r->startSequence(r->frameSteps());
    // Box2D reports a new contact at the start of the step after the overlap began.
    bool sawTrigger = false;
    for (int i = 0; i < 5 && !sawTrigger; ++i) {
        // Emptied before each frame so that the positions compared below come from the one frame
        // in which the trigger fired. Otherwise indexOf would find entries of earlier frames.
        g_log.clear();
        step();
        sawTrigger = std::find(g_log.begin(), g_log.end(), "r:trigger") != g_log.end();
    }
    ASSERT_TRUE(sawTrigger);
    EXPECT_LT(indexOf("r:fixed"), indexOf("r:trigger"));
    EXPECT_LT(indexOf("r:trigger"), indexOf("r:update"));
    EXPECT_LT(indexOf("r:update"), indexOf("r:seq-next"));
    EXPECT_LT(indexOf("r:seq-next"), indexOf("r:late"));
    EXPECT_LT(indexOf("r:late"), indexOf("r:seq-end"));
}

// Runs sequences whose progress can be read from stage at any time, between frames too.
class Waiter : public Component {
public:
    int stage = 0;
    Sequence waitGame(double s) {
        stage = 1;
        co_await waitSeconds(s);
        stage = 2;
    }
    Sequence waitReal(double s) {
        stage = 1;
        co_await waitRealSeconds(s);
        stage = 2;
    }
    Sequence nextThenStop() {
        stage = 1;
        co_await nextFrame();
        stage = 2;
        co_await nextFrame();
        stage = 3;
    }
    Sequence child() {
        co_await nextFrame();
        stage += 10;
    }
    // Traced from stage 0: the first child waits a frame and adds 10, the parent adds 1 (11) and
    // enters the second child in the same frame. One frame later the same happens again, giving
    // 22.
    Sequence parent() {
        co_await child();
        stage += 1;
        co_await child();
        stage += 1;
    }
};

TEST_F(Core, SequenceRunsAtOnceToItsFirstWaitThenOnceAFrame) {
    Waiter* w = nullptr;
    loadScene([&] { w = &GameObject::create("w").addComponent<Waiter>(); });
    w->startSequence(w->nextThenStop());
    // No frame has passed yet, so startSequence itself ran the body up to its first wait.
    EXPECT_EQ(w->stage, 1);
    step();
    EXPECT_EQ(w->stage, 2);
    step();
    EXPECT_EQ(w->stage, 3);
    // A sequence that has run to its end is no longer counted.
    EXPECT_EQ(engine.runningSequenceCount(), 0u);
}

TEST_F(Core, GameSecondsStandStillAtTimeScaleZeroButRealSecondsRun) {
    Waiter* game = nullptr;
    Waiter* real = nullptr;
    loadScene([&] {
        game = &GameObject::create("g").addComponent<Waiter>();
        real = &GameObject::create("r").addComponent<Waiter>();
    });
    game->startSequence(game->waitGame(1.0));
    real->startSequence(real->waitReal(1.0));
    engine.time().setTimeScale(0.0f);
    // Long enough for the real-time wait to end, while game time gains nothing. Had these frames
    // counted, the 59 below would carry the game wait past its end.
    step(120);
    EXPECT_EQ(game->stage, 1);
    EXPECT_EQ(real->stage, 2);
    engine.time().setTimeScale(1.0f);
    // 59 frames must fall short of one game second and 61 must complete it. Leaving a frame on
    // both sides keeps the check clear of rounding in the summed frame times.
    step(59);
    EXPECT_EQ(game->stage, 1);
    step(2);
    EXPECT_EQ(game->stage, 2);
}

TEST_F(Core, SubSequenceRunsToItsEndBeforeTheCallerGoesOn) {
    Waiter* w = nullptr;
    loadScene([&] { w = &GameObject::create("w").addComponent<Waiter>(); });
    w->startSequence(w->parent());
    EXPECT_EQ(w->stage, 0);
    step();
    EXPECT_EQ(w->stage, 11);
    step();
    EXPECT_EQ(w->stage, 22);
}

TEST_F(Core, SequenceStopsWhenItsOwnerIsDestroyedOrDeactivated) {
    Waiter* a = nullptr;
    Waiter* b = nullptr;
    loadScene([&] {
        a = &GameObject::create("a").addComponent<Waiter>();
        auto& parent = GameObject::create("parent");
        auto& child = GameObject::create("b");
        child.transform().setParent(&parent.transform());
        b = &child.addComponent<Waiter>();
    });
    a->startSequence(a->nextThenStop());
    b->startSequence(b->nextThenStop());
    // The component behind a goes away with its object, so a is not read after the next step. The
    // running count at the end covers its sequence.
    GameObject::destroy(&a->gameObject());
    GameObject::findIncludingInactive("parent")->setActive(false);  // deactivating the parent stops the child's
    step(3);
    EXPECT_EQ(b->stage, 1);
    GameObject::findIncludingInactive("parent")->setActive(true);
    step(3);
    EXPECT_EQ(b->stage, 1);  // not resumed by reactivation
    EXPECT_EQ(engine.runningSequenceCount(), 0u);
    GameObject::findIncludingInactive("parent")->setActive(false);
    // Created only now, so that it counts the warning of the refused start and nothing logged
    // earlier.
    LogCapture logs;
    EXPECT_FALSE(bool(b->startSequence(b->nextThenStop())));
    EXPECT_EQ(logs.warnings(), 1u);  // refused, and said so
}

TEST_F(Core, StoppedSequenceNeverResumes) {
    Waiter* w = nullptr;
    loadScene([&] { w = &GameObject::create("w").addComponent<Waiter>(); });
    SequenceHandle h = w->startSequence(w->nextThenStop());
    // Stopped while suspended at its first wait, so the code after that wait must not run in the
    // three frames that follow.
    w->stopSequence(h);
    step(3);
    EXPECT_EQ(w->stage, 1);
}

TEST_F(Core, LookupsReturnActiveObjectsOnly) {
    loadScene([] {
        auto& parent = GameObject::create("parent");
        auto& kid = GameObject::create("kid");
        kid.setTag("Player");
        kid.transform().setParent(&parent.transform());
        auto& other = GameObject::create("other");
        other.setTag("Player");
        auto& hidden = GameObject::create("hidden");
        hidden.setTag("Player");
        hidden.setActive(false);
    });
    // Three objects carry the tag, but hidden is inactive, which leaves kid and other.
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Player").size(), 2u);
    EXPECT_EQ(GameObject::findWithTag("Player")->name(), "kid");
    // The kid's own active flag is untouched. It drops out of the lookups because its parent is
    // inactive, and the tag search moves on to other.
    GameObject::find("parent")->setActive(false);
    EXPECT_EQ(GameObject::find("kid"), nullptr);
    EXPECT_NE(GameObject::findIncludingInactive("kid"), nullptr);
    EXPECT_EQ(GameObject::findWithTag("Player")->name(), "other");
    EXPECT_EQ(GameObject::find("hidden"), nullptr);
}

TEST_F(Core, DestroyIsDeferredToTheEndOfTheFrameAndCanWait) {
    Recorder* r = nullptr;
    loadScene([&] {
        r = &GameObject::create("now").addComponent<Recorder>();
        GameObject::create("later");
    });
    ObjectRef nowRef = GameObject::find("now");
    ObjectRef laterRef = GameObject::find("later");
    Ref<Recorder> comp = r;
    GameObject::destroy(nowRef.get());
    GameObject::destroy(laterRef.get(), 0.5f);
    EXPECT_TRUE(nowRef);  // still there until the frame ends
    step();
    EXPECT_FALSE(nowRef);
    EXPECT_FALSE(comp);
    EXPECT_LT(indexOf("r:disable"), indexOf("r:destroy"));
    // With the step above this makes 29 frames, which must fall short of the 0.5 s delay. Three
    // more, 32 in all, must be past it.
    step(28);
    EXPECT_TRUE(laterRef);
    step(3);
    EXPECT_FALSE(laterRef);
}

// Lookups are answered from memory between changes: an answer (none included) must follow
// every component added or destroyed, by its own class and by a base class.
TEST_F(Core, ComponentLookupsFollowAddedAndDestroyedComponents) {
    loadScene([] { GameObject::create("unit").addComponent<RigidBody>(); });
    GameObject& unit = *GameObject::find("unit");
    // Asking before a collider exists puts a "none" answer in memory, which the addComponent below
    // has to make invalid.
    EXPECT_EQ(unit.getComponent<Collider>(), nullptr);
    auto& box = unit.addComponent<BoxCollider>();
    EXPECT_EQ(unit.getComponent<Collider>(), &box);
    EXPECT_EQ(unit.getComponent<BoxCollider>(), &box);
    auto& circle = unit.addComponent<CircleCollider>();
    EXPECT_EQ(unit.getComponent<Collider>(), &box);  // the first of its kind
    unit.destroyComponent(box);
    step();
    // With the box gone, the circle moves up as the first Collider, and the answer remembered for
    // the base class must change with it.
    EXPECT_EQ(unit.getComponent<Collider>(), &circle);
    EXPECT_EQ(unit.getComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(unit.getComponent<CircleCollider>(), &circle);
    EXPECT_NE(unit.getComponent<RigidBody>(), nullptr);
    // Taken before the destroy, since the plain reference unit must not be used once the object is
    // gone.
    ObjectRef ref = unit;
    GameObject::destroy(&unit);
    step();
    EXPECT_FALSE(ref);
}

TEST_F(Core, SceneLoadTakesEffectNextFrameAndKeepsSurvivingObjects) {
    SceneRegistry::add("core-next", [] { GameObject::create("fresh"); });
    loadScene([] {
        GameObject::create("old");
        auto& keep = GameObject::create("keeper");
        // The child is not marked itself. It must survive because it hangs below an object that
        // is.
        GameObject::create("keeperChild").transform().setParent(&keep.transform());
        GameObject::dontDestroyOnLoad(keep);
    });
    engine.loadScene("core-next");
    // The load is only a request at this point, so the old scene is still whole until the next
    // frame.
    EXPECT_NE(GameObject::find("old"), nullptr);
    step();
    EXPECT_EQ(engine.activeSceneName(), "core-next");
    EXPECT_EQ(GameObject::find("old"), nullptr);
    EXPECT_NE(GameObject::find("fresh"), nullptr);
    EXPECT_NE(GameObject::find("keeper"), nullptr);
    EXPECT_NE(GameObject::find("keeperChild"), nullptr);
}

TEST_F(Core, UnknownSceneIsLoggedAndTheCurrentSceneStays) {
    loadScene([] { GameObject::create("here"); });
    const std::string current = engine.activeSceneName();
    LogCapture logs;
    engine.loadScene("No-Such-Scene");
    EXPECT_EQ(engine.loadSceneAsync("No-Such-Scene"), nullptr);
    // A scene change takes effect a frame after the request, so a wrongly accepted one would show
    // only after this step.
    step();
    EXPECT_EQ(engine.activeSceneName(), current);
    EXPECT_NE(GameObject::find("here"), nullptr);
    EXPECT_EQ(logs.warnings(), 2u);  // one diagnostic for each request
}

TEST_F(Core, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    SceneRegistry::add("core-bg", [] { GameObject::create("bg"); });
    loadScene([] { GameObject::create("splash"); });
    auto op = engine.loadSceneAsync("core-bg");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    // Gives the load ample frames to finish, so that only the withheld permission can be holding
    // it back.
    step(10);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(GameObject::find("splash"), nullptr);
    op->allowSceneActivation = true;
    step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(engine.activeSceneName(), "core-bg");
}

TEST_F(Core, InstantiateCopiesChildrenAndCloneableComponents) {
    loadScene([] {
        auto& banner = GameObject::create("banner");
        banner.addComponent<BoxCollider>().size = {3, 1};
        auto& label = GameObject::create("label");
        label.transform().setParent(&banner.transform());
        label.transform().setLocalPosition({1, 0, 0});
        // Made inactive last, so the copy also shows that the inactive state is carried over.
        banner.setActive(false);
    });
    // glm::quat takes w first, so this is no rotation. The label's local x of 1 then lands at 30 +
    // 1 = 31.
    GameObject& copy = GameObject::instantiate(*GameObject::findIncludingInactive("banner"), {30, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy.name(), "banner(Clone)");
    EXPECT_FALSE(copy.activeSelf());
    ASSERT_EQ(copy.transform().childCount(), 1u);
    EXPECT_FLOAT_EQ(copy.transform().child(0)->position().x, 31.0f);
    ASSERT_NE(copy.getComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(copy.getComponent<BoxCollider>()->size, glm::vec2(3, 1));
}

TEST_F(Core, TransformWorldValuesFollowTheParent) {
    loadScene([] {
        auto& p = GameObject::create("p");
        p.transform().setPosition({10, 0, 0});
        p.transform().setEulerAngles({0, 0, 90});
        p.transform().setLocalScale({2, 2, 2});
        auto& c = GameObject::create("c");
        // The false keeps the child's local values rather than its world ones, so it takes on the
        // parent's rotation and scale.
        c.transform().setParent(&p.transform(), false);
        c.transform().setLocalPosition({1, 0, 0});
    });
    Transform& c = GameObject::find("c")->transform();
    // Local (1, 0, 0) is doubled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved by 10
    // in x, which gives (10, 2, 0).
    EXPECT_NEAR(c.position().x, 10.0f, 1e-4);
    EXPECT_NEAR(c.position().y, 2.0f, 1e-4);
    EXPECT_NEAR(c.eulerAngles().z, 90.0f, 1e-3);
    EXPECT_NEAR(c.lossyScale().x, 2.0f, 1e-5);
    c.setPosition({0, 0, 0});
    EXPECT_NEAR(c.localPosition().y, 5.0f, 1e-4);  // (0 - 10) rotated by -90 and halved
    // Three different angles, so that a swapped axis in either direction of the conversion would
    // show.
    const glm::vec3 e = Transform::quatToEuler(Transform::eulerToQuat({30, 40, 50}));
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 40, 1e-3);
    EXPECT_NEAR(e.z, 50, 1e-3);
}

}  // namespace
}  // namespace fb::test
