// The in-match formation panel through the real "Game-c#" scene.
#include <algorithm>
#include <string>

#include "match/GlobalGameManager.h"
#include "match/PauseManager.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/IngameFormation.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// The fixture saves both sides' choices, opens a two-player match and drives the panel by taps at
// points projected from world positions. A choice is then checked in places that must agree: the
// saved settings, the tick's position and, in some tests, the panel's own fields.
class FormationPanel : public GameFixture {
protected:
    // The formations the tests pick are bought unless `bought` is false (only the first is free).
    void begin(int player1, int player2, bool bought = true) {
        // The shop keys are written before open(), so the match starts with formations 1 to 4
        // already bought. With `bought` false, the shop keys a test has set itself are left as
        // they are.
        if (bought)
            for (int f = 1; f < 5; ++f) set(key::shopFormation(f), 1);
        set(key::GameMode, 1);
        set(key::PlayerFormation, player1);
        set(key::Player2Formation, player2);
        open();
        h.stepSeconds(1.0);
    }
    static IngameFormation& panel() { return *named(object::FormationPlane)->getComponent<IngameFormation>(); }
    // Formations count from 0 but button names count from 1, so button(2) finds the object named
    // by formationButton(3).
    static GameObject& button(int formation) { return *named(object::formationButton(formation + 1)); }
    static GameObject& tick() { return *named("tickGo"); }
    static bool tickShown() { return tick().getComponent<Renderer>()->enabled(); }
    // The tick stands on the chosen button, one unit lower in z, so its position tells which
    // formation is marked. Visibility is checked as well, because a hidden tick still has a
    // position.
    static void expectTickOn(int formation) {
        EXPECT_TRUE(tickShown());
        const glm::vec3 want = button(formation).transform().position() + glm::vec3(0, 0, -1);
        const glm::vec3 got = tick().transform().position();
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
    glm::vec2 screenOf(GameObject& o) { return h.screenOf(o.transform().position()); }
    void tapOn(GameObject& o) { h.tap(screenOf(o)); }
};

// The sides start on different formations, 3 and 1, so reading or writing the wrong side would
// show in the fields, the settings or the tick. A time scale of 1 with the panel open means the
// match keeps running behind it.
TEST_F(FormationPanel, SecondSideChoosesWithoutPausingOrTouchingTheFirstSide) {
    begin(3, 1);
    ASSERT_FALSE(shown(object::FormationPlane));
    tapOn(*named(object::P2NewFormationButton));
    EXPECT_EQ(IngameFormation::formationChangeRequestID, 2);
    EXPECT_TRUE(shown(object::FormationPlane));
    EXPECT_TRUE(shown(object::GrayBorders));
    EXPECT_FALSE(shown("pausePlane"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(textOf("requestByLabel"), "(Player 2)");
    EXPECT_EQ(panel().player1Formation, 3);
    EXPECT_EQ(panel().player2Formation, 1);
    expectTickOn(1);

    tapOn(button(2));
    EXPECT_EQ(get(key::Player2Formation), 2);
    EXPECT_EQ(get(key::PlayerFormation), 3);
    expectTickOn(2);
    // hitInfo still holds what the last tap struck. Formation 2 was chosen, so the name is the
    // one-based formationButton(3).
    ASSERT_TRUE(panel().hitInfo.has_value());
    EXPECT_EQ(panel().hitInfo->gameObject().name(), object::formationButton(3));

    tapOn(*named(object::BtnDone));
    EXPECT_FALSE(shown(object::FormationPlane));
    EXPECT_FALSE(shown(object::GrayBorders));
    EXPECT_EQ(get(key::Player2Formation), 2);
}

// Each side sees the drawings as it plays: its keeper (the gold spot) at its own goal, on the
// left for the first side and on the right for the second.
TEST_F(FormationPanel, DiagramsAreDrawnFromTheChoosingSidesEnd) {
    begin(0, 0);
    // Averages the x of the gold pixels and returns -1 when the average lies in the left half of
    // the drawing, 1 otherwise. In a drawing 100 pixels wide, an average of 20 is below 50 and
    // gives -1.
    auto keeperSide = [](int formation) {
        GameObject* d = nullptr;
        for (Transform* c : button(formation).transform().children())
            if (c->gameObject().name() == "formation diagram") d = &c->gameObject();
        const Texture& t = *d->getComponent<Renderer>()->material.mainTexture;
        float sum = 0;
        int n = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const Color p = t.pixel(x, y);
                // The limit on blue keeps white pixels out, the one on green keeps pure red out,
                // and the one on alpha drops faint edge pixels.
                if (p.a > 0.9f && p.r > 0.9f && p.g > 0.75f && p.b < 0.5f) sum += static_cast<float>(x), ++n;
            }
        // A few stray pixels could give a misleading average, so more than 20 are required. With
        // none, the max below avoids dividing by zero, but the -1 returned would mean nothing.
        EXPECT_GT(n, 20);
        return sum / static_cast<float>(std::max(1, n)) < t.width() * 0.5f ? -1 : 1;
    };
    tapOn(*named(object::P2NewFormationButton));
    h.step();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(keeperSide(f), 1) << f;
    // The second opening happens in the same match, so drawings left over from the other side
    // would fail the next loop.
    tapOn(*named(object::BtnDone));
    tapOn(*named(object::P1NewFormationButton));
    h.step();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(keeperSide(f), -1) << f;
}

// Choosing formation 0 while the first side stands on 4 makes the write visible, and the second
// side's 0 must stay untouched.
TEST_F(FormationPanel, FirstSideButtonOpensItForPlayerOneOnItsFormation) {
    begin(4, 0);
    tapOn(*named(object::P1NewFormationButton));
    EXPECT_EQ(IngameFormation::formationChangeRequestID, 1);
    EXPECT_EQ(textOf("requestByLabel"), "(Player 1)");
    expectTickOn(4);
    tapOn(button(0));
    EXPECT_EQ(get(key::PlayerFormation), 0);
    EXPECT_EQ(get(key::Player2Formation), 0);
    expectTickOn(0);
}

// One panel serves both sides, so the tick has to move to the asking side's saved formation at
// each opening: 4 for the second side, 0 for the first, then 4 again.
TEST_F(FormationPanel, ReopeningReadsTheSavedChoice) {
    begin(0, 0);
    tapOn(*named(object::P2NewFormationButton));
    tapOn(button(4));
    tapOn(*named(object::BtnDone));
    tapOn(*named(object::P1NewFormationButton));
    expectTickOn(0);
    tapOn(*named(object::BtnDone));
    tapOn(*named(object::P2NewFormationButton));
    expectTickOn(4);
}

// The finger rests on button 4 for 20 frames and the saved value stays 0; it becomes 4 only in the
// frame after the finger lifts.
TEST_F(FormationPanel, OnlyTheEndOfATouchChooses) {
    begin(0, 0);
    tapOn(*named(object::P2NewFormationButton));
    const glm::vec2 at = screenOf(button(4));
    h.touchDown(0, at);
    h.step(20);
    EXPECT_EQ(get(key::Player2Formation), 0);
    expectTickOn(0);
    h.touchUp(0, at);
    h.step();
    EXPECT_EQ(get(key::Player2Formation), 4);
    expectTickOn(4);
}

// The second side starts on 2, so a tap wrongly taken as the first button would change the saved
// value.
TEST_F(FormationPanel, TapsBesideTheButtonsChangeNothing) {
    begin(0, 2);
    tapOn(*named(object::P2NewFormationButton));
    const GameObject& plate = *named(object::FormationPlane);
    // The plate between the label and the buttons, and the frame outside the plate.
    for (glm::vec3 at : {plate.transform().position() + glm::vec3(0, 4.3f, 0), glm::vec3(0, -11.5f, -3.6f),
                         glm::vec3(-19.0f, 0, -3.6f)}) {
        h.tap(h.screenOf(at));
        EXPECT_EQ(get(key::Player2Formation), 2);
        EXPECT_EQ(get(key::PlayerFormation), 0);
        expectTickOn(2);
        EXPECT_TRUE(shown(object::FormationPlane));
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);  // the pause button under the frame was not reached
    }
}

// Only formations 0 to 4 have buttons. A stored 9 is kept in the panel's field and hides the tick,
// and the next valid choice must show it again.
TEST_F(FormationPanel, AStoredFormationWithNoButtonLeavesTheTickAlone) {
    begin(0, 9);
    tapOn(*named(object::P2NewFormationButton));
    EXPECT_EQ(panel().player2Formation, 9);
    EXPECT_FALSE(tickShown());
    tapOn(button(1));
    EXPECT_EQ(get(key::Player2Formation), 1);
    expectTickOn(1);
}

TEST_F(FormationPanel, LockedFormationsShowTheLockAndAreRefused) {
    set(key::shopFormation(2), 1);  // bought; 1, 3 and 4 are neither free nor bought
    // Passing false keeps begin() from buying the rest, which leaves formation 0 free, 2 bought
    // and the others locked.
    begin(0, 0, false);
    tapOn(*named(object::P1NewFormationButton));
    for (int f = 0; f < 5; ++f) {
        GameObject* lock = nullptr;
        for (Transform* c : button(f).transform().children())
            if (c->gameObject().name() == "formation lock") lock = &c->gameObject();
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->activeInHierarchy(), f == 1 || f == 3 || f == 4) << f;
    }
    tapOn(button(4));
    EXPECT_EQ(get(key::PlayerFormation), 0);
    expectTickOn(0);
    tapOn(button(2));
    EXPECT_EQ(get(key::PlayerFormation), 2);
    expectTickOn(2);
}

TEST_F(FormationPanel, TheFinalWhistleClosesThePanelAndLaterTapsChooseNothing) {
    begin(0, 0);
    tapOn(*named(object::P2NewFormationButton));
    ASSERT_TRUE(shown(object::FormationPlane));
    // The button's screen point is taken while the panel is open, so the later tap lands exactly
    // where a choice would have been made.
    const glm::vec2 at = screenOf(button(3));
    GlobalGameManager::playerGoals = 1;
    GameObject::findWithTag(tag::GameController)->getComponent<GlobalGameManager>()->manageGameFinishState();
    EXPECT_FALSE(shown(object::FormationPlane));
    EXPECT_FALSE(shown(object::GrayBorders));
    EXPECT_TRUE(shown("gameStatusPlane"));
    h.tap(at);
    EXPECT_EQ(get(key::Player2Formation), 0);
    // Its buttons on the table do not open it again.
    tapOn(*named(object::P2NewFormationButton));
    EXPECT_FALSE(shown(object::FormationPlane));
}

// Pausing leaves the panel up beside the pause plane; it is the second key press, the resume, that
// takes the panel and its gray borders away.
TEST_F(FormationPanel, PausingWhileOpenAndResumingClosesIt) {
    begin(0, 0);
    tapOn(*named(object::P1NewFormationButton));
    h.pressKey(Key::P);
    EXPECT_TRUE(shown("pausePlane"));
    EXPECT_TRUE(shown(object::FormationPlane));
    h.pressKey(Key::P);
    EXPECT_FALSE(shown(object::FormationPlane));
    EXPECT_FALSE(shown(object::GrayBorders));
}

TEST_F(FormationPanel, SaveWithNoSideAskingStoresNothing) {
    begin(1, 1);
    // The panel's buttons set this to 1 or 2, so 0 stands for no side. Saving 3 over two stored 1s
    // would reveal a write to either key.
    IngameFormation::formationChangeRequestID = 0;
    panel().saveNewFormationSetting(3);
    EXPECT_EQ(get(key::PlayerFormation), 1);
    EXPECT_EQ(get(key::Player2Formation), 1);
}

}  // namespace
}  // namespace fb::test
