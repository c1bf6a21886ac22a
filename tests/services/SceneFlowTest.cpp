// Moving to the next screen by a background load: it replaces the current scene once loaded,
// once however often it is asked for, and a load held back is let through by the next request.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/harness/Harness.h"
#include "services/SceneFlow.h"

namespace fb::test {
namespace {

class Flow : public ::testing::Test {
protected:
    Flow() {
        for (const char* name : {"flow-a", "flow-b", "flow-c"}) SceneRegistry::add(name, [] {});
        h.loadScene("flow-a");
    }
    const std::string& scene() { return h.engine().activeSceneName(); }
    uint64_t loads() { return h.engine().sceneLoadCount(); }

    Harness h;
};

TEST_F(Flow, PreloadedSceneReplacesTheCurrentOneOnceLoaded) {
    const uint64_t before = loads();
    auto op = SceneFlow::PreloadScene("flow-b");
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->allowSceneActivation);
    EXPECT_FALSE(SceneFlow::isPreloading);
    EXPECT_EQ(scene(), "flow-a");
    h.step();
    EXPECT_EQ(scene(), "flow-b");
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(loads(), before + 1);
}

TEST_F(Flow, PreloadingAgainIsHarmless) {
    const uint64_t before = loads();
    SceneFlow::PreloadScene("flow-b");
    SceneFlow::PreloadScene("flow-b");
    h.step(3);
    EXPECT_EQ(scene(), "flow-b");
    EXPECT_EQ(loads(), before + 1);

    // A load still held back: a new request starts nothing and lets the held one through.
    auto held = SceneManager::loadSceneAsync("flow-a");
    held->allowSceneActivation = false;
    SceneFlow::asyncOperation = held;
    SceneFlow::isPreloading = true;
    h.step(2);
    EXPECT_EQ(scene(), "flow-b");
    EXPECT_EQ(SceneFlow::PreloadScene("flow-c"), nullptr);
    EXPECT_FALSE(SceneFlow::isPreloading);
    h.step(2);
    EXPECT_EQ(scene(), "flow-a");
    EXPECT_EQ(loads(), before + 2);
}

TEST_F(Flow, PreloadingAnUnknownSceneStays) {
    EXPECT_EQ(SceneFlow::PreloadScene("no-such-scene"), nullptr);
    EXPECT_TRUE(SceneFlow::asyncOperation.expired());
    h.step(2);
    EXPECT_EQ(scene(), "flow-a");
}

}  // namespace
}  // namespace fb::test
