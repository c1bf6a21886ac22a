/*
 * Checks how raw events queued between frames become input state: step() takes in the queue, down
 * and up are reported for a single frame, and held lasts from the press to the release. The first
 * finger also acts as mouse button 0 and moves the pointer. Empty scenes are enough, since the
 * tests read only the static Input queries.
 */
#include "tests/support/EngineFixture.h"

namespace fb::test {
namespace {

using InputSnapshots = EngineFixture;

TEST_F(InputSnapshots, PointerGoesDownIsHeldAndComesUpOneFrameEach) {
    loadScene([] {});
    push(InputEvent::Type::PointerDown, {100, 200});
    step();
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 200));
    push(InputEvent::Type::PointerMove, {150, 210});
    step();
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(150, 210));
    push(InputEvent::Type::PointerUp, {160, 220});
    step();
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    // In the frame of the release, up is already true and held already false.
    EXPECT_FALSE(Input::getMouseButton(0));
    step();
    EXPECT_FALSE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButtonDown(1));
}

TEST_F(InputSnapshots, FirstTouchDrivesThePointerAndASecondDoesNot) {
    loadScene([] {});
    // 7 and 8 identify the fingers across events, whereas getTouch takes an index into the current
    // touches.
    push(InputEvent::Type::TouchDown, {10, 10}, 7);
    push(InputEvent::Type::TouchDown, {500, 500}, 8);
    step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 10));
    // The second finger's move is queued first, so the pointer has to be matched by finger, not by
    // the order of events.
    push(InputEvent::Type::TouchMove, {600, 600}, 8);
    push(InputEvent::Type::TouchMove, {20, 30}, 7);
    step();
    EXPECT_EQ(Input::mousePosition(), glm::vec2(20, 30));
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // Measured from the previous frame: (20, 30) minus (10, 10).
    EXPECT_EQ(Input::getTouch(0).deltaPosition, glm::vec2(10, 20));
    push(InputEvent::Type::TouchUp, {600, 600}, 8);
    step();
    EXPECT_FALSE(Input::getMouseButtonUp(0));  // the second finger lifting is not the pointer
    EXPECT_TRUE(Input::getMouseButton(0));
    push(InputEvent::Type::TouchUp, {25, 35}, 7);
    step();
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    step();
    // A lifted touch is gone by the frame after its release.
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputSnapshots, KeysReportDownAndUpOncePerPress) {
    loadScene([] {});
    input().push({InputEvent::Type::KeyDown, Key::Escape, {}, {}});
    step();
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::getKey(Key::Escape));
    input().push({InputEvent::Type::KeyDown, Key::Escape, {}, {}});  // a repeat is not a new press
    step();
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    input().push({InputEvent::Type::KeyUp, Key::Escape, {}, {}});
    step();
    // The repeated KeyDown needs no second KeyUp: one release ends the press.
    EXPECT_TRUE(Input::getKeyUp(Key::Escape));
    EXPECT_FALSE(Input::getKey(Key::Escape));
}

}  // namespace
}  // namespace fb::test
