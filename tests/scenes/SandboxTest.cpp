/*
 * Plays the sandbox scene through simulated pointer drags and judges the outcome by the disc's
 * velocity and position.
 */
#include "names/SceneNames.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using Sandbox = GameFixture;

TEST_F(Sandbox, DraggingADiscAwayAndReleasingFlingsItAwayFromThePointer) {
    open(scene::Sandbox);
    h.step();
    GameObject* disc = named("red 1");
    const glm::vec3 start = disc->transform().position();
    // Press on the disc, drag to its left and down, let go.
    h.drag(h.screenOf(start), h.screenOf(start + glm::vec3(-2.0f, -1.0f, 0)), 10);
    const glm::vec3 v = disc->getComponent<RigidBody>()->velocity();
    EXPECT_GT(v.x, 0.0f);
    EXPECT_GT(v.y, 0.0f);
    // The drag offset is (-2, -1), so a shot straight away from the pointer runs along (2, 1), a
    // slope of 1 / 2 = 0.5.
    EXPECT_NEAR(v.y / v.x, 0.5f, 0.05f);
    h.stepSeconds(1);
    EXPECT_GT(disc->transform().position().x, start.x + 1.0f);
}

TEST_F(Sandbox, ShortDragDoesNothing) {
    open(scene::Sandbox);
    h.step();
    GameObject* disc = named("blue 2");
    const glm::vec3 start = disc->transform().position();
    h.drag(h.screenOf(start), h.screenOf(start + glm::vec3(0.3f, 0, 0)), 5);
    h.stepSeconds(0.5);
    // Exact equality: after a 0.3 unit drag even the slightest drift fails.
    EXPECT_EQ(disc->transform().position(), start);
}

}  // namespace
}  // namespace fb::test
