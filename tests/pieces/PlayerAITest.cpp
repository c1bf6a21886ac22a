/*
 * Checks how two sides of five units are numbered, dressed with flags and slid into formation when
 * a scene starts, and how the same moves behave when started by hand. Each test sets the static
 * match state and the settings first, then calls open(), because the PlayerAI object picks them up
 * as the scene starts running. Frames last exactly 1/8 s, so the progress of a move can be worked
 * out frame by frame. Colliders are off during a move and return one frame after arrival, which is
 * why many tests step once more at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/FormationManager.h"
#include "pieces/PlayerAI.h"
#include "pieces/UnitMoves.h"
#include "pieces/playerController.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/DiscRenderer.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

// Every picture is the same white pixel, so the tests tell them apart by texture object and not by
// content.
TexturePtr pixel(const std::string& name) {
    auto t = Texture::create(1, 1, name);
    t->fill(Color::white());
    return t;
}

// Where the units of each side stand when the scene is built (well apart, so nothing collides).
glm::vec3 firstSideStart(int i) { return {-3.0f + 1.5f * i, -6.0f, -0.7f}; }
// Both rows run from x = -3 to x = 3 in steps of 1.5, at y = -6 and y = 6. The z of -0.7 differs
// from the formation height of -0.5, so a test can see whether a move changes it.
glm::vec3 secondSideStart(int i) { return {-3.0f + 1.5f * i, 6.0f, -0.7f}; }

// 0.125 has an exact binary form, so eight frames add up to exactly 1 with no rounding error.
HarnessOptions eighthSecondFrames() {
    HarnessOptions o;
    o.frameSeconds = 0.125;
    return o;
}

// A table with both human sides and the playerAI object, on 1/8 s frames.
class PlayerAITest : public ::testing::Test {
protected:
    // These statics outlive a test, so teams, flags or destinations from an earlier one would leak
    // into the next without this reset. The -1 values let a test see that a side was never read
    // from the settings.
    PlayerAITest() : h(eighthSecondFrames()) {
        G::gameMode = 1;
        G::isPenaltyKick = false;
        G::playerDestination = glm::vec3(0.0f);
        G::AIDestination = glm::vec3(0.0f);
        PlayerAI::playerTeam.clear();
        PlayerAI::player2Team.clear();
        PlayerAI::playerFormation = PlayerAI::player2Formation = -1;
        PlayerAI::playerFlag = PlayerAI::player2Flag = -1;
    }

    Harness h;
    // Valid flag numbers are 0 to 2 here; anything else counts as a missing flag.
    std::vector<TexturePtr> flags{pixel("flag0"), pixel("flag1"), pixel("flag2")};
    TexturePtr neutral = pixel("neutral");
    TexturePtr ownPicture = pixel("own");
    // The lists grow with each open() and are not cleared, so the newest scene's units are the
    // last five ids.
    std::vector<uint64_t> builtFirst, builtSecond;  // ids in build order

    // The counter gives each scene a fresh name, since one test may open several. The builder
    // reads `flags` and `neutral` through `this` when the scene is built, so a test must change
    // them before calling open().
    void open() {
        static int scenes = 0;
        const std::string name = "player-ai-test-" + std::to_string(++scenes);
        SceneRegistry::add(name, [this] {
            // Build order matters: units are numbered in the order they were created.
            for (int i = 0; i < 5; ++i) unit(tag::Player, "first " + std::to_string(i), firstSideStart(i));
            for (int i = 0; i < 5; ++i) unit(tag::Player2, "second " + std::to_string(i), secondSideStart(i));
            auto& ai = GameObject::create("PlayerAI");
            ai.setTag(tag::PlayerAI);
            auto& pai = ai.addComponent<PlayerAI>();
            pai.availableFlags = flags;
            pai.neutralFlag = neutral;
        });
        h.loadScene(name);
    }

    void unit(const std::string& tag, const std::string& name, glm::vec3 at) {
        auto& u = GameObject::create(name);
        u.setTag(tag);
        u.transform().setPosition(at);
        u.addComponent<DiscRenderer>().material.mainTexture = ownPicture;
        u.addComponent<RigidBody>();
        u.addComponent<CircleCollider>();
        u.addComponent<playerController>();
        (tag == tag::Player ? builtFirst : builtSecond).push_back(u.id());
    }

    // Looked up on each call because every open() builds a new PlayerAI object.
    PlayerAI& ai() { return *GameObject::findWithTag(tag::PlayerAI)->getComponent<PlayerAI>(); }
    static GameObject& at(const std::vector<ObjectRef>& side, size_t i) { return *side.at(i).get(); }
    static glm::vec3 pos(const std::vector<ObjectRef>& side, size_t i) { return at(side, i).transform().position(); }
    static TexturePtr picture(GameObject& u) { return u.getComponent<DiscRenderer>()->material.mainTexture; }
    // This and collidersOff are not opposites: a side with mixed colliders fails both, so each
    // check covers all the units.
    static bool collidersOn(const std::vector<ObjectRef>& side) {
        for (const ObjectRef& r : side)
            if (!r.get()->getComponent<Collider>()->enabled()) return false;
        return true;
    }
    static bool collidersOff(const std::vector<ObjectRef>& side) {
        for (const ObjectRef& r : side)
            if (r.get()->getComponent<Collider>()->enabled()) return false;
        return true;
    }
    // The table holds the first side's positions; `dir` is +1 for that side and -1 for the second,
    // which mirrors x only. Slot 1 of formation 0 is (-10, 4.25) in the table and becomes (10,
    // 4.25) for the second side.
    static glm::vec3 spot(int formation, int slot, int dir) {
        const glm::vec3 s = FormationManager::getPositionInFormation(formation, slot);
        return {s.x * dir, s.y, FormationManager::fixedZ};
    }
};

void expectAt(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

// The three cases cover absent keys, which fall back to flags 0 and 1, valid numbers, and numbers
// above and below the range, which give the neutral picture.
TEST_F(PlayerAITest, NumbersNamesAndDressesBothSidesInCreationOrder) {
    struct Case {
        int playerFlag, player2Flag;  // -1: key absent
        int wantFirst, wantSecond;   // index into flags; -1 the neutral picture
    };
    for (const Case& c : {Case{-1, -1, 0, 1}, Case{2, 0, 2, 0}, Case{7, -3, -1, -1}}) {
        const std::string what = "PlayerFlag " + std::to_string(c.playerFlag) + ", Player2Flag " +
                                 std::to_string(c.player2Flag);
        // Clearing the settings removes the previous case's keys, so that -1 really means an
        // absent key.
        h.settings().deleteAll();
        if (c.playerFlag != -1) h.settings().setInt(key::PlayerFlag, c.playerFlag);
        if (c.player2Flag != -1) h.settings().setInt(key::Player2Flag, c.player2Flag);
        open();
        h.step();
        ASSERT_EQ(PlayerAI::playerTeam.size(), 5u) << what;
        ASSERT_EQ(PlayerAI::player2Team.size(), 5u) << what;
        const TexturePtr first = c.wantFirst < 0 ? neutral : flags[c.wantFirst];
        const TexturePtr second = c.wantSecond < 0 ? neutral : flags[c.wantSecond];
        for (int k = 1; k <= 5; ++k) {
            GameObject& u = at(PlayerAI::playerTeam, k - 1);
            EXPECT_EQ(u.name(), "PlayerUnit-" + std::to_string(k)) << what;
            EXPECT_EQ(u.getComponent<playerController>()->unitIndex, k) << what;
            EXPECT_EQ(picture(u), first) << what;
            GameObject& v = at(PlayerAI::player2Team, k - 1);
            EXPECT_EQ(v.name(), "Player2Unit-" + std::to_string(k)) << what;
            EXPECT_EQ(v.getComponent<playerController>()->unitIndex, k) << what;
            EXPECT_EQ(picture(v), second) << what;
        }
    }
    // Creation order: the first unit built is unit 1.
    for (size_t i = 0; i < 5; ++i) {
        // Three scenes have been opened, so each list holds 15 ids and the current units are at
        // positions 10 to 14.
        EXPECT_EQ(PlayerAI::playerTeam[i].id(), builtFirst[builtFirst.size() - 5 + i]);
        EXPECT_EQ(PlayerAI::player2Team[i].id(), builtSecond[builtSecond.size() - 5 + i]);
    }
    // An invalid number is kept as it was read; only the picture falls back.
    EXPECT_EQ(PlayerAI::player2Flag, -3);
}

// Flag 3 is the first number past the end of `flags`. With no neutral picture to fall back on, the
// units keep their own, while the second side still gets its default, flag 1.
TEST_F(PlayerAITest, MissingFlagWithoutNeutralPictureLeavesTheUnitsPicture) {
    neutral = nullptr;
    h.settings().setInt(key::PlayerFlag, 3);
    open();
    h.step();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(picture(at(PlayerAI::playerTeam, i)), ownPicture);
    EXPECT_EQ(picture(at(PlayerAI::player2Team, 0)), flags[1]);
}

TEST_F(PlayerAITest, SinglePlayerLeavesTheSecondSideAlone) {
    G::gameMode = 0;
    h.settings().setInt(key::Player2Formation, 3);
    h.settings().setInt(key::Player2Flag, 2);
    open();
    // Twelve frames are longer than the eight a starting move needs, so a second side that was
    // going to move would have done so.
    h.step(12);
    EXPECT_TRUE(PlayerAI::player2Team.empty());
    EXPECT_EQ(PlayerAI::player2Formation, -1);
    EXPECT_EQ(PlayerAI::player2Flag, -1);
    const auto second = GameObject::findGameObjectsWithTag(tag::Player2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(second[i]->name(), "second " + std::to_string(i));
        EXPECT_EQ(picture(*second[i]), ownPicture);
        expectAt(second[i]->transform().position(), secondSideStart(i), second[i]->name());
        EXPECT_TRUE(second[i]->getComponent<Collider>()->enabled());
    }
    expectAt(pos(PlayerAI::playerTeam, 0), spot(0, 0, +1), "first side still moves");
}

TEST_F(PlayerAITest, StartSlidesBothSidesIntoTheirFormationsInEightFrames) {
    h.settings().setInt(key::PlayerFormation, 2);
    h.settings().setInt(key::Player2Formation, 0);
    open();
    const auto& first = PlayerAI::playerTeam;
    const auto& second = PlayerAI::player2Team;

    h.step();  // t = 0.125: the move has already begun in its first frame
    // The smoothed progress is 3t² - 2t³. At t = 0.125 that is 0.046875 - 0.00390625, about 0.043,
    // so the units have covered some 4% of the way.
    const float h1 = smoothedProgress(0.125f);
    EXPECT_FLOAT_EQ(h1, 3 * 0.125f * 0.125f - 2 * 0.125f * 0.125f * 0.125f);
    for (int i = 0; i < 5; ++i) {
        // x and y are blended between start and target by h1, but z takes the formation height
        // from the first frame.
        const glm::vec3 s = firstSideStart(i), t = spot(2, i, +1);
        expectAt(pos(first, i), {t.x * h1 + s.x * (1 - h1), t.y * h1 + s.y * (1 - h1), -0.5f}, "first frame");
    }
    EXPECT_TRUE(collidersOff(first));
    EXPECT_TRUE(collidersOff(second));

    h.step(6);  // t = 0.875: not there yet
    EXPECT_NE(pos(first, 3).x, spot(2, 3, +1).x);
    h.step();  // t = 1
    for (int i = 0; i < 5; ++i) {
        expectAt(pos(first, i), spot(2, i, +1), "first side slot " + std::to_string(i));
        expectAt(pos(second, i), spot(0, i, -1), "second side slot " + std::to_string(i));
    }
    expectAt(pos(second, 1), {10.0f, 4.25f, -0.5f}, "second side unit 1");
    // Arrival and switching the colliders back on are separate frames, so they are still off here.
    EXPECT_TRUE(collidersOff(first));
    EXPECT_TRUE(collidersOff(second));

    h.step();  // the frame after: colliders back, nothing moves any more
    EXPECT_TRUE(collidersOn(first));
    EXPECT_TRUE(collidersOn(second));
    expectAt(pos(first, 4), spot(2, 4, +1), "after the move");
}

TEST_F(PlayerAITest, SlowerMoveAtPointSixReachesItsSpotsInFourteenFrames) {
    open();
    // Eight frames bring the units to their spots and the ninth switches their colliders back on,
    // so the two moves do not overlap.
    h.step(9);  // the scene's own move is over
    // Started between frames: its first step runs at once on the last frame time.
    ai().startSequence(PlayerAI::changeFormation(PlayerAI::playerTeam, 3, 0.6f, +1));
    // Each step adds 0.6 * 0.125 = 0.075. The immediate step and these 12 frames make 13, giving
    // 0.975, just short of the end.
    h.step(12);  // 13 steps: t = 0.975
    EXPECT_TRUE(collidersOff(PlayerAI::playerTeam));
    EXPECT_NE(pos(PlayerAI::playerTeam, 1).y, spot(3, 1, +1).y);
    // Progress passes 1 here, yet the units must stand exactly on their spots and not beyond them.
    h.step();  // 14 steps: t = 1.05
    for (int i = 0; i < 5; ++i) expectAt(pos(PlayerAI::playerTeam, i), spot(3, i, +1), "slot " + std::to_string(i));
    EXPECT_TRUE(collidersOff(PlayerAI::playerTeam));
    h.step();
    EXPECT_TRUE(collidersOn(PlayerAI::playerTeam));
}

TEST_F(PlayerAITest, ExtraUnitsTakeTheCentreSpotAndDestroyedUnitsAreSkipped) {
    open();
    h.step(9);
    // Working on a copy keeps the sixth unit out of the static team list.
    std::vector<ObjectRef> team = PlayerAI::playerTeam;
    team.push_back(PlayerAI::player2Team.at(0));  // list position 5: no slot in the table
    ai().startSequence(PlayerAI::changeFormation(team, 1, 1, -1));
    // The move has already made its first step, so this unit disappears in mid-move. Its reference
    // then tests false, and the others must still reach their own slots without shifting up.
    GameObject::destroy(team[2].get());
    h.step(8);
    EXPECT_FALSE(team[2]);
    for (int i : {0, 1, 3, 4}) expectAt(team[i].get()->transform().position(), spot(1, i, -1), std::to_string(i));
    expectAt(team[5].get()->transform().position(), {0.0f, 0.0f, -0.5f}, "sixth unit");
    h.step();
    EXPECT_TRUE(team[5].get()->getComponent<Collider>()->enabled());
}

TEST_F(PlayerAITest, PenaltyModeMovesOnlyTheFirstUnitOfEachSideAndKeepsItsDepth) {
    G::isPenaltyKick = true;
    G::playerDestination = {-4.0f, -1.0f, 40.0f};  // z is not used
    G::AIDestination = {13.0f, -1.0f, 40.0f};
    open();
    // The speed is given before the first frame, so the zero checked below shows that starting a
    // move stops the unit.
    GameObject::findGameObjectsWithTag(tag::Player).front()->getComponent<RigidBody>()->setVelocity({6, 2, 0});
    h.step();
    GameObject& shooter = at(PlayerAI::playerTeam, 0);
    GameObject& keeper = at(PlayerAI::player2Team, 0);
    EXPECT_FLOAT_EQ(glm::length(shooter.getComponent<RigidBody>()->velocity()), 0.0f);
    EXPECT_FALSE(shooter.getComponent<Collider>()->enabled());
    EXPECT_FALSE(keeper.getComponent<Collider>()->enabled());
    // A move switches its unit's collider off as it starts: no other unit has one.
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(at(PlayerAI::playerTeam, i).getComponent<Collider>()->enabled()) << i;
        EXPECT_TRUE(at(PlayerAI::player2Team, i).getComponent<Collider>()->enabled()) << i;
    }
    // With the frame above this makes eight, so t = 1. The units keep their own z of -0.7, neither
    // taking the destination's 40 nor the formation height.
    h.step(7);
    expectAt(shooter.transform().position(), {-4.0f, -1.0f, -0.7f}, "shooter");
    expectAt(keeper.transform().position(), {13.0f, -1.0f, -0.7f}, "keeper");
    EXPECT_FALSE(shooter.getComponent<Collider>()->enabled());
    h.step();
    EXPECT_TRUE(shooter.getComponent<Collider>()->enabled());
    EXPECT_TRUE(keeper.getComponent<Collider>()->enabled());
    for (int i = 1; i < 5; ++i) {
        expectAt(pos(PlayerAI::playerTeam, i), firstSideStart(i), "first side unit stays");
        expectAt(pos(PlayerAI::player2Team, i), secondSideStart(i), "second side unit stays");
        EXPECT_TRUE(at(PlayerAI::playerTeam, i).getComponent<Collider>()->enabled());
    }
}

TEST_F(PlayerAITest, GoToPositionWithNoUnitsEndsAtOnce) {
    open();
    // The sequence is resumed by hand instead of through startSequence, so no frame passes. One
    // resume has to run it to its end, as there is no unit to wait for.
    Sequence s = PlayerAI::goToPosition({}, {1, 2, 3}, 1);
    s.handle().resume();
    EXPECT_TRUE(s.done());
}

}  // namespace
}  // namespace fb::test
