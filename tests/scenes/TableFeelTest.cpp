// How the table plays: the physical values of the pieces, checked on the real match screen.
#include <cmath>

#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/physics/RigidBody.h"
#include "scenes/TableLayout.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

class TableFeel : public GameFixture {
protected:
    void SetUp() override {
        set(key::GameMode, 1);  // two people: nobody else moves
        open();
        h.stepSeconds(1.2);  // the kick-off glide
    }
    // A unit put in the empty lane along the bottom touch line.
    GameObject& loneDisc(float x) {
        GameObject& u = *GameObject::findGameObjectsWithTag(tag::Player).front();
        u.transform().setPosition({x, -8.0f, table::pieceZ});
        return u;
    }
    static void kick(GameObject& o, float impulse) {
        o.getComponent<RigidBody>()->addForce({impulse, 0, 0}, ForceMode::Impulse);
    }
};

TEST_F(TableFeel, FullShotCarriesALoneDiscAboutTwoThirdsOfThePitchAndItRestsWithinThreeSeconds) {
    GameObject& u = loneDisc(-14.0f);
    kick(u, 40.0f);
    h.stepSeconds(3.0);
    EXPECT_LT(glm::length(u.getComponent<RigidBody>()->velocity()), 0.15f);
    const float travelled = u.transform().position().x + 14.0f;
    const float pitch = table::right - table::left;
    EXPECT_GT(travelled, pitch * 0.55f);
    EXPECT_LT(travelled, pitch * 0.75f);
}

TEST_F(TableFeel, PassCarriesADiscAboutAQuarterOfThePitch) {
    GameObject& u = loneDisc(-14.0f);
    kick(u, 16.0f);
    h.stepSeconds(3.0);
    const float travelled = u.transform().position().x + 14.0f;
    const float pitch = table::right - table::left;
    EXPECT_GT(travelled, pitch * 0.2f);
    EXPECT_LT(travelled, pitch * 0.33f);
}

TEST_F(TableFeel, TheBallIsLighterAndRollsFartherThanTheDiscThatHitsIt) {
    GameObject& u = loneDisc(-14.0f);
    GameObject& ball = *GameObject::findWithTag(tag::Ball);
    ball.transform().setPosition({-11.5f, -8.0f, table::pieceZ});
    EXPECT_LT(ball.getComponent<RigidBody>()->mass(), u.getComponent<RigidBody>()->mass());
    kick(u, 20.0f);
    h.stepSeconds(4.0);
    const float discRun = u.transform().position().x + 14.0f;
    const float ballRun = ball.transform().position().x + 11.5f;
    EXPECT_GT(ballRun, 2.0f * discRun);
}

TEST_F(TableFeel, NothingPassesThroughPostsOrWalls) {
    // The strongest shot straight at a post, and the ball fired at the wall beside a goal.
    GameObject& u = loneDisc(0.0f);
    u.transform().setPosition({table::right - 6.0f, table::mouthHigh, table::pieceZ});
    kick(u, 44.88f);
    GameObject& ball = *GameObject::findWithTag(tag::Ball);
    ball.transform().setPosition({table::right - 3.0f, table::mouthHigh + 3.0f, table::pieceZ});
    ball.getComponent<RigidBody>()->addForce({60.0f, 0, 0}, ForceMode::Impulse);
    // Inside the walls, or inside a goal box through its mouth.
    auto onTable = [](const glm::vec3& p) {
        using namespace table;
        if (p.y < bottom - wallGap || p.y > top + wallGap) return false;
        if (p.x >= left - wallGap && p.x <= right + wallGap) return true;
        return p.y > mouthLow && p.y < mouthHigh && std::abs(p.x) <= right + wallGap + goalDepth;
    };
    for (int i = 0; i < 240; ++i) {
        h.step();
        EXPECT_TRUE(onTable(u.transform().position())) << "frame " << i;
        EXPECT_TRUE(onTable(ball.transform().position())) << "frame " << i;
    }
}

}  // namespace
}  // namespace fb::test
