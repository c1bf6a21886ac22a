/*
 * Builds a bare table in code, steps it at a chosen frame length and checks how OpponentAI sets up
 * its side, moves formations and starts shots. The fixture first resets the static state that
 * outlives a scene; a test then makes a harness, writes settings, calls open() to load the scene,
 * and steps. OpponentAI fills the static myTeam list, and the position and collider helpers read
 * the units through it. That order matters: settings written after open() come too late for the
 * lookups made on waking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/FormationManager.h"
#include "pieces/OpponentUnitController.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/DiscRenderer.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

TexturePtr pixel(const std::string& name) {
    auto t = Texture::create(1, 1, name);
    t->fill(Color::white());
    return t;
}

// Runs sequences for the test, as the match controller does for the computer's moves.
class Holder : public Component {};

glm::vec3 startOf(int i) { return {2.0f + 1.5f * i, 7.0f, -0.7f}; }

// The computer's half of a table: its units, the objects it looks up, and the opponentAI object.
class OpponentAITest : public ::testing::Test {
protected:
    OpponentAITest() {
        G::isPenaltyKick = false;
        G::opponentsTurn = false;
        G::AIDestination = glm::vec3(0.0f);
        // Seven empty references are more than the five units a scene builds, so waking has to
        // replace the list; appending to it or keeping it would give the wrong size.
        OpponentAI::myTeam.assign(7, ObjectRef());  // left over from an earlier scene
        OpponentAI::opponentCanShoot = false;
    }

    std::unique_ptr<Harness> h;
    std::vector<TexturePtr> flags{pixel("flag0"), pixel("flag1"), pixel("flag2")};
    TexturePtr neutral = pixel("neutral");
    // Ids are kept rather than pointers, so the order of myTeam can be compared with the order of
    // creation.
    std::vector<uint64_t> built;  // unit ids in build order
    ObjectRef controller, ball, basket;

    /// A fresh harness on frames of `frameSeconds`, with settings written before the scene loads.
    void makeHarness(double frameSeconds) {
        HarnessOptions o;
        o.frameSeconds = frameSeconds;
        h = std::make_unique<Harness>(std::move(o));
    }
    void open(int units = 5) {
        // A default harness is made only when the test has not made one, so a custom frame length
        // and settings written beforehand are kept.
        if (!h) makeHarness(1.0 / 60.0);
        // The counter gives each load its own scene name, so a test that opens several times
        // registers a new builder instead of reusing a name. The builder captures the fixture and
        // writes its members, so it must run while the fixture is alive, as loadScene below does.
        static int scenes = 0;
        const std::string name = "opponent-ai-test-" + std::to_string(++scenes);
        SceneRegistry::add(name, [this, units] {
            built.clear();
            auto& gc = GameObject::create(tag::GameController);
            gc.setTag(tag::GameController);
            // Gives the controller a component that can run a sequence independently of
            // OpponentAI, which the last test relies on.
            gc.addComponent<Holder>();
            controller = gc;
            auto& b = GameObject::create("Ball");
            b.setTag(tag::Ball);
            ball = b;
            auto& pb = GameObject::create(tag::PlayerBasketCenter);
            pb.setTag(tag::PlayerBasketCenter);
            basket = pb;
            for (int i = 0; i < units; ++i) {
                auto& u = GameObject::create("cpu " + std::to_string(i));
                u.setTag(tag::Opponent);
                u.transform().setPosition(startOf(i));
                u.addComponent<DiscRenderer>();
                u.addComponent<RigidBody>();
                u.addComponent<CircleCollider>();
                u.addComponent<OpponentUnitController>();
                built.push_back(u.id());
            }
            auto& ai = GameObject::create("OpponentAI");
            ai.setTag(tag::OpponentAI);
            auto& oai = ai.addComponent<OpponentAI>();
            // The pictures have to be set inside the builder, because the units are expected to
            // wear them as soon as open() returns.
            oai.availableFlags = flags;
            oai.neutralFlag = neutral;
        });
        h->loadScene(name);
    }

    OpponentAI& ai() { return *GameObject::findWithTag(tag::OpponentAI)->getComponent<OpponentAI>(); }
    // at() throws on an index past the team instead of reading beyond it, so a missing unit shows
    // up as a test failure.
    static GameObject& unit(size_t i) { return *OpponentAI::myTeam.at(i).get(); }
    static glm::vec3 pos(size_t i) { return unit(i).transform().position(); }
    static bool colliderOn(size_t i) { return unit(i).getComponent<Collider>()->enabled(); }
    // With an empty team this returns true, and so do allCollidersOn and allOnSpots; a test
    // without units can learn nothing from them.
    static bool allCollidersOff() {
        for (size_t i = 0; i < OpponentAI::myTeam.size(); ++i)
            if (colliderOn(i)) return false;
        return true;
    }
    static bool allCollidersOn() {
        for (size_t i = 0; i < OpponentAI::myTeam.size(); ++i)
            if (!colliderOn(i)) return false;
        return true;
    }
    // The computer defends the right goal: the table's spots mirrored in x.
    static glm::vec3 spot(int formation, int slot) {
        const glm::vec3 s = FormationManager::getPositionInFormation(formation, slot);
        return {-s.x, s.y, -0.5f};
    }
    static bool allOnSpots(int formation) {
        for (size_t i = 0; i < OpponentAI::myTeam.size(); ++i)
            if (pos(i) != spot(formation, static_cast<int>(i))) return false;
        return true;
    }
};

TEST_F(OpponentAITest, WakeFindsTheTableAndNumbersNamesAndDressesTheSide) {
    struct Case {
        int formationKey, flagKey;  // -1: key absent
        int wantFormation;
        int wantFlag;  // index into flags; -1 the neutral picture
    };
    // Covers absent keys (formation 0, flag 1), both keys set, explicit zeros, which must not be
    // taken for absent, and flag 9, which lies beyond the three pictures and falls back to the
    // neutral one.
    for (const Case& c : {Case{-1, -1, 0, 1}, Case{3, 2, 3, 2}, Case{0, 0, 0, 0}, Case{-1, 9, 0, -1}}) {
        const std::string what =
            "OpponentFormation " + std::to_string(c.formationKey) + ", OpponentFlag " + std::to_string(c.flagKey);
        // Lowered before every case, since the previous wake left it raised and the check below
        // would then pass without this wake doing anything.
        OpponentAI::opponentCanShoot = false;
        h.reset();
        makeHarness(1.0 / 60.0);
        if (c.formationKey != -1) h->settings().setInt(key::OpponentFormation, c.formationKey);
        if (c.flagKey != -1) h->settings().setInt(key::OpponentFlag, c.flagKey);
        open();
        OpponentAI& oai = ai();
        EXPECT_EQ(oai.gameController.id(), controller.id()) << what;
        EXPECT_EQ(oai.target.id(), ball.id()) << what;
        EXPECT_EQ(oai.PlayerBasketCenter.id(), basket.id()) << what;
        EXPECT_FALSE(oai.isReadyToShoot) << what;
        EXPECT_TRUE(oai.canChangeFormation) << what;
        EXPECT_TRUE(OpponentAI::opponentCanShoot) << what;
        EXPECT_EQ(oai.opponentFormation, c.wantFormation) << what;
        ASSERT_EQ(OpponentAI::myTeam.size(), 5u) << what;
        const TexturePtr want = c.wantFlag < 0 ? neutral : flags[c.wantFlag];
        for (int n = 1; n <= 5; ++n) {
            GameObject& u = unit(n - 1);
            EXPECT_EQ(u.id(), built[n - 1]) << what;
            EXPECT_EQ(u.name(), "Opponent-Player-" + std::to_string(n)) << what;
            EXPECT_EQ(u.getComponent<OpponentUnitController>()->unitIndex, n) << what;
            EXPECT_EQ(u.getComponent<DiscRenderer>()->material.mainTexture, want) << what;
        }
    }
}

// At speed 1 a move lasts one second, or 60 frames of 1/60 s. The range of 59 to 61 leaves room
// for rounding in the summed frame times.
TEST_F(OpponentAITest, SpeedOneMoveTakesAboutASecondAndEndsExactlyOnTheMirroredSpots) {
    makeHarness(1.0 / 60.0);
    h->settings().setInt(key::OpponentFormation, 1);
    open();
    h->step();
    EXPECT_FALSE(ai().canChangeFormation);
    EXPECT_TRUE(allCollidersOff());
    int frames = 1;
    // The limit of 90 ends the loop if the units never arrive, and the frame range below then
    // reports it.
    while (!allOnSpots(1) && frames < 90) {
        h->step();
        ++frames;
    }
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    // The frame the units arrive is still part of the move.
    EXPECT_FALSE(ai().canChangeFormation);
    EXPECT_TRUE(allCollidersOff());
    h->step();
    EXPECT_TRUE(ai().canChangeFormation);
    EXPECT_TRUE(allCollidersOn());
    EXPECT_TRUE(allOnSpots(1));
}

// Frames of 0.3 s do not divide a second evenly, so the fourth one overshoots to 1.2. Progress has
// to be held at 1, because carrying on past it would put the units beyond their spots.
TEST_F(OpponentAITest, AFrameThatTakesTheMovePastItsEndFinishesItThere) {
    makeHarness(0.3);
    open();
    h->step(3);  // t = 0.9
    EXPECT_FALSE(allOnSpots(0));
    h->step();  // t = 1.2
    EXPECT_TRUE(allOnSpots(0));
    EXPECT_FALSE(ai().canChangeFormation);
    EXPECT_TRUE(allCollidersOff());
    h->step();
    EXPECT_TRUE(ai().canChangeFormation);
    EXPECT_TRUE(allCollidersOn());

    // A single step of 0.3 s at speed 4 covers the whole move.
    ai().startSequence(ai().changeFormation(3, 4.0f));
    // 0.3 s times speed 4 is 1.2, already past the end. The units are in place before any further
    // step because startSequence runs the first part of the move at once.
    EXPECT_TRUE(allOnSpots(3));
    EXPECT_TRUE(allCollidersOff());
    h->step();
    EXPECT_TRUE(allCollidersOn());
    EXPECT_TRUE(ai().canChangeFormation);
}

// With nobody to move, the wait still has to last its second. Eight frames of 0.125 s add up to
// exactly 1 in binary floating point, so the lock holds through frame 8 and opens on frame 9.
TEST_F(OpponentAITest, ASideWithoutUnitsStillWaitsOutTheMove) {
    makeHarness(0.125);
    open(0);
    EXPECT_TRUE(OpponentAI::myTeam.empty());
    for (int frame = 1; frame <= 8; ++frame) {
        h->step();
        EXPECT_FALSE(ai().canChangeFormation) << "frame " << frame;
    }
    h->step();
    EXPECT_TRUE(ai().canChangeFormation);
}

TEST_F(OpponentAITest, PenaltyModeMovesOnlyTheFirstUnitAndNeverLocksTheFormation) {
    G::isPenaltyKick = true;
    G::AIDestination = {13.0f, -1.0f, 40.0f};  // z is not used
    makeHarness(0.125);
    open();
    // The first unit is given a speed of 5 so that the check on frame 1 can see the move stop it;
    // a unit already at rest would prove nothing.
    unit(0).getComponent<RigidBody>()->setVelocity({-3, 4, 0});
    for (int frame = 1; frame <= 12; ++frame) {
        h->step();
        EXPECT_TRUE(ai().canChangeFormation) << "frame " << frame;
        if (frame == 1) {
            EXPECT_FLOAT_EQ(glm::length(unit(0).getComponent<RigidBody>()->velocity()), 0.0f);
            EXPECT_FALSE(colliderOn(0));
            // A move switches its unit's collider off as it starts: the others have none.
            for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(colliderOn(i)) << i;
        }
        // Eight frames of 0.125 s complete the second. The unit has reached x and y of
        // AIDestination but kept its own z of -0.7, and its collider is still off on the arrival
        // frame.
        if (frame == 8) {
            EXPECT_EQ(pos(0), glm::vec3(13.0f, -1.0f, -0.7f));
            EXPECT_FALSE(colliderOn(0));
        }
    }
    EXPECT_TRUE(colliderOn(0));
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(pos(i), startOf(static_cast<int>(i))) << i;
        EXPECT_TRUE(colliderOn(i)) << i;
    }
}

// A shot needs both opponentsTurn and opponentCanShoot. Starting one lowers the second flag, so
// the remaining frames of the same turn cannot start another.
TEST_F(OpponentAITest, EachComputerTurnStartsExactlyOneShot) {
    open();
    h->step(5);
    EXPECT_EQ(ai().shotsStarted(), 0);
    EXPECT_TRUE(OpponentAI::opponentCanShoot);

    G::opponentsTurn = true;
    h->step();
    EXPECT_EQ(ai().shotsStarted(), 1);
    EXPECT_FALSE(OpponentAI::opponentCanShoot);
    h->step(30);
    EXPECT_EQ(ai().shotsStarted(), 1);

    // Hand-over to the human side: the flag is raised again while it is not the computer's turn.
    G::opponentsTurn = false;
    // Raising the flag alone must start nothing; it stays up and is used when the next computer
    // turn begins.
    OpponentAI::opponentCanShoot = true;
    h->step(10);
    EXPECT_EQ(ai().shotsStarted(), 1);
    EXPECT_TRUE(OpponentAI::opponentCanShoot);

    G::opponentsTurn = true;
    h->step(3);
    EXPECT_EQ(ai().shotsStarted(), 2);
}

TEST_F(OpponentAITest, MoveStartedElsewhereOutlivesTheComputerSide) {
    makeHarness(0.125);
    open();
    // Eight frames finish the opening move and the ninth releases it, so the move started next
    // does not overlap with it.
    h->step(9);
    Holder& holder = *controller.get()->getComponent<Holder>();
    // The sequence comes from OpponentAI but runs on the controller's Holder, so destroying the
    // OpponentAI object does not stop it. Its remaining steps therefore have to work without that
    // object and still bring the units to formation 4 and switch their colliders back on.
    holder.startSequence(ai().changeFormation(4, 1));
    GameObject::destroy(GameObject::findWithTag(tag::OpponentAI));
    h->step(8);
    EXPECT_EQ(GameObject::findWithTag(tag::OpponentAI), nullptr);
    EXPECT_TRUE(allOnSpots(4));
    h->step();
    EXPECT_TRUE(allCollidersOn());
}

}  // namespace
}  // namespace fb::test
