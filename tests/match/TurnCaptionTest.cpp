// Whose turn it is, as the player sees it: the caption at each hand-over and when a shot clock
// runs out, and the rings and the mover's bar going off as soon as the shot is played.
#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/OpponentUnitController.h"
#include "pieces/PlayerAI.h"
#include "pieces/playerController.h"
#include "platform/render/Renderer.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

class TurnCaptions : public GameFixture {
protected:
    static MatchCaption& caption() {
        GameObject* o = named("MatchCaption");
        EXPECT_NE(o, nullptr);
        return *o->getComponent<MatchCaption>();
    }
    static bool ringOn(GameObject& u) {
        ObjectRef ring;
        if (auto* pc = u.getComponent<playerController>()) ring = pc->selectionCircle;
        if (auto* oc = u.getComponent<OpponentUnitController>()) ring = oc->selectionCircle;
        GameObject* r = ring.get();
        return r && r->getComponent<Renderer>()->enabled();
    }
    static int ringsOn(const char* side) {
        int n = 0;
        for (GameObject* u : GameObject::findGameObjectsWithTag(side)) n += ringOn(*u) ? 1 : 0;
        return n;
    }
    // A flick of the first side's keeper up its own end, away from the ball and every other piece.
    void flickKeeper() {
        GameObject& keeper = *PlayerAI::playerTeam.at(0).get();
        const glm::vec3 at = keeper.transform().position();
        h.drag(h.screenOf(at), h.screenOf(at - glm::vec3(0, 2.0f, 0)), 6);
    }
    static bool barShown(const char* name) { return shown(name); }
    static float barScale(const char* name) { return named(name)->transform().localScale().x; }
};

TEST_F(TurnCaptions, EachHandOverSaysWhoseTurnAndAShotTakesTheRingsAndTheMoversBarOff) {
    set(key::GameMode, 0);
    open();
    h.step();
    EXPECT_TRUE(caption().shown());
    EXPECT_EQ(caption().titleText(), "YOUR TURN");
    EXPECT_EQ(caption().subtitleText(), "Kick-off: no goal before a team-mate's touch");
    h.stepSeconds(1.6);
    EXPECT_FALSE(caption().shown()) << "the caption is short";

    ASSERT_TRUE(G::playersTurn);
    EXPECT_EQ(ringsOn(tag::Player), 5);
    flickKeeper();
    ASSERT_EQ(G::playerShoots + G::playerPasses, 1);
    // The frame the flick was let go in: no rings, the mover's bar off, the other's still there.
    EXPECT_EQ(ringsOn(tag::Player), 0);
    EXPECT_FALSE(barShown("p1TimeBar"));
    EXPECT_TRUE(barShown("p2TimeBar"));
    EXPECT_TRUE(G::playersTurn) << "the turn itself passes at the hand-over";

    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 5));
    h.step();  // the pieces read the turn in their next update
    EXPECT_TRUE(caption().shown());
    EXPECT_EQ(caption().titleText(), "CPU'S TURN");
    EXPECT_TRUE(barShown("p1TimeBar"));
    EXPECT_FLOAT_EQ(barScale("p1TimeBar"), 1.0f);
    EXPECT_EQ(ringsOn(tag::Opponent), 5);

    // The computer's shot comes a second into its turn and takes its rings and bar off too.
    ASSERT_TRUE(h.stepUntil([] { return G::opponentShoots + G::opponentPasses > 0; }, 60 * 3));
    h.step();
    EXPECT_EQ(ringsOn(tag::Opponent), 0);
    EXPECT_FALSE(barShown("p2TimeBar"));
    ASSERT_TRUE(h.stepUntil([] { return G::playersTurn || G::goalHappened; }, 60 * 5));
    if (!G::goalHappened) {
        EXPECT_EQ(caption().titleText(), "YOUR TURN");
        EXPECT_TRUE(barShown("p2TimeBar"));
    }
}

TEST_F(TurnCaptions, AShotClockThatRunsOutSaysTimesUpAndWhoseTurnItIsNow) {
    struct Case {
        int gameMode;
        std::vector<std::string> next;  // the turn named under TIME'S UP at each run-out, in order
    };
    for (const Case& c : {Case{0, {"CPU'S TURN"}}, Case{1, {"PLAYER 2'S TURN", "PLAYER 1'S TURN"}}}) {
        set(key::GameMode, c.gameMode);
        set(key::PlayerFlag, 4);   // bonus 3: an 18-second clock
        set(key::Player2Flag, 4);
        open();
        h.step();
        for (size_t i = 0; i < c.next.size(); ++i) {
            const bool firstSide = i % 2 == 0;
            h.stepSeconds(i == 0 ? 17.5 : 17.5 - 2.1);
            ASSERT_EQ(G::playersTurn, firstSide) << "mode " << c.gameMode;
            EXPECT_FALSE(caption().shown());
            ASSERT_TRUE(h.stepUntil([&] { return G::playersTurn != firstSide; }, 60)) << "mode " << c.gameMode;
            EXPECT_TRUE(caption().shown());
            EXPECT_EQ(caption().titleText(), "TIME'S UP") << "mode " << c.gameMode;
            EXPECT_EQ(caption().subtitleText(), c.next[i]) << "mode " << c.gameMode;
            h.stepSeconds(1.9);
            EXPECT_TRUE(caption().shown()) << "TIME'S UP stays a little longer";
            h.stepSeconds(0.2);
            EXPECT_FALSE(caption().shown());
            if (c.gameMode == 0) break;  // the computer shoots before its clock can run out
        }
    }
}

TEST_F(TurnCaptions, BetweenTwoPeopleTheCaptionNamesThePlayer) {
    set(key::GameMode, 1);
    open();
    h.step();
    EXPECT_EQ(caption().titleText(), "PLAYER 1'S TURN");
    h.stepSeconds(1.1);  // into formation
    flickKeeper();
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 5));
    EXPECT_EQ(caption().titleText(), "PLAYER 2'S TURN");
    // The keeper's flick left the ball on its spot: the kick-off is still to be played.
    EXPECT_EQ(caption().subtitleText(), "Kick-off: no goal before a team-mate's touch");
}

}  // namespace
}  // namespace fb::test
