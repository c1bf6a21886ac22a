// The first match's tutorial as a new player meets it: each step waits for the player's own
// action, the shot clock waits with it, SKIP ends it, and it never comes again unless asked for.
#include <string>

#include "match/FirstMatchTutorial.h"
#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/input/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using Step = FirstMatchTutorial::Step;

class Tutorial : public GameFixture {
protected:
    // A match against the computer on a save that has the tutorial due.
    void begin(int mode = 0, int due = 1) {
        set(key::FirstMatchTutorial, due);
        set(key::GameMode, mode);
        set(key::PlayerFlag, 1);
        open();
        h.stepSeconds(1.1);
    }
    static FirstMatchTutorial& tutorial() {
        return *GameObject::findIncludingInactive(object::TutorialController)->getComponent<FirstMatchTutorial>();
    }
    static Step step() { return tutorial().step(); }
    static bool cardShown() { return shown(object::TutorialCard); }
    static std::string title() { return named("TutorialCard title")->getComponent<Label>()->text; }
    static std::string body() { return named("TutorialCard body")->getComponent<Label>()->text; }
    static G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    void tapWidget(const char* name) {
        ASSERT_TRUE(shown(name)) << name;
        h.tap(h.screenOfCanvas(named(name)->getComponent<Widget>()->canvasCenter()));
    }
    static GameObject& unit() { return *GameObject::findGameObjectsWithTag(tag::Player).at(1); }
    static glm::vec2 at(GameObject& o) { return glm::vec2(o.transform().position()); }
    // The pointer `pull` units from the unit, towards the top left (a shot away from the ball's
    // side of the table does not matter here).
    glm::vec2 pulled(float pull) { return at(unit()) + glm::normalize(glm::vec2(-1, 1)) * pull; }
    void down() {
        h.pointerDown(h.screenOf({at(unit()), -0.5f}));
        h.step();
    }
    void pullTo(float pull) {
        h.pointerMove(h.screenOf({pulled(pull), -0.5f}));
        h.step();
    }
    void release(float pull) {
        h.pointerUp(h.screenOf({pulled(pull), -0.5f}));
        h.step();
    }
};

TEST_F(Tutorial, EachStepWaitsForThePlayersOwnAction) {
    begin();
    EXPECT_EQ(get(key::FirstMatchTutorial), 0) << "marked shown as it opens";
    ASSERT_TRUE(G::playersTurn);
    EXPECT_EQ(step(), Step::Press);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(title(), FirstMatchTutorial::titleOf(Step::Press));
    EXPECT_FALSE(shown(object::TutorialGotIt)) << "a step the player does has no button";

    // Waiting longer than any shot clock: nothing moves on, the turn stays, the clock stands.
    h.stepSeconds(30.0);
    EXPECT_EQ(step(), Step::Press);
    EXPECT_TRUE(G::playersTurn);
    EXPECT_FLOAT_EQ(controller().p1TimeBarCurrentScale, controller().p1TimeBarInitScale);
    h.tap(h.screenOf({0.0f, 5.0f, -0.5f}));  // a press on the empty pitch is no press on a disc
    EXPECT_EQ(step(), Step::Press);

    down();
    EXPECT_EQ(step(), Step::Pull);
    pullTo(0.5f);  // too short to aim
    EXPECT_EQ(step(), Step::Pull);
    pullTo(1.2f);
    EXPECT_EQ(step(), Step::Power);
    EXPECT_EQ(body().find("dots"), std::string::npos) << "at NORMAL there is no aim guide to tell of";
    pullTo(1.8f);
    EXPECT_EQ(step(), Step::Power) << "the power step asks for a longer pull";
    pullTo(2.2f);
    EXPECT_EQ(step(), Step::Release);
    h.step(60);
    EXPECT_EQ(step(), Step::Release) << "holding is not letting go";

    // Let go too short to shoot: no shot, so back to the start of it.
    pullTo(0.5f);
    release(0.5f);
    EXPECT_EQ(G::playerShoots + G::playerPasses, 0);
    EXPECT_EQ(step(), Step::Press);

    down();
    for (float pull : {1.0f, 2.0f, 2.6f}) pullTo(pull);
    EXPECT_EQ(step(), Step::Release);
    release(2.6f);
    EXPECT_EQ(G::playerShoots, 1);
    EXPECT_EQ(step(), Step::Turns);
    EXPECT_TRUE(shown(object::TutorialGotIt));
    EXPECT_TRUE(shown("TutorialClockPointer"));
    EXPECT_FALSE(G::shotClockHeld) << "the clock runs again once the player has shot";

    // The computer's turn and the next of the player's pass by: the step waits for GOT IT.
    ASSERT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 600));
    ASSERT_TRUE(h.stepUntil([] { return G::playersTurn && !G::shootHappened; }, 900));
    EXPECT_EQ(step(), Step::Turns);
    const float before = controller().p1TimeBarCurrentScale;
    h.stepSeconds(1.0);
    EXPECT_LT(controller().p1TimeBarCurrentScale, before) << "this turn's clock runs";

    tapWidget(object::TutorialGotIt);
    EXPECT_EQ(step(), Step::Goal);
    EXPECT_EQ(title(), FirstMatchTutorial::titleOf(Step::Goal));
    EXPECT_TRUE(shown("TutorialGoalPointer"));
    EXPECT_FALSE(shown("TutorialClockPointer"));
    tapWidget(object::TutorialGotIt);
    EXPECT_EQ(step(), Step::Done);
    EXPECT_FALSE(cardShown());

    // The next match, and the same one restarted: no tutorial.
    h.pressKey(Key::R);
    h.stepSeconds(1.2);
    EXPECT_EQ(step(), Step::Done);
    EXPECT_FALSE(cardShown());
}

TEST_F(Tutorial, SkipEndsItAtOnceAndForGood) {
    set(key::CpuLevel, 0);
    begin();
    ASSERT_EQ(step(), Step::Press);
    down();
    pullTo(1.2f);
    ASSERT_EQ(step(), Step::Power);
    EXPECT_NE(body().find("dots"), std::string::npos) << "at EASY the card tells of the aim guide";
    release(1.2f);  // a pass: a shot all the same, the tutorial moves on to the turns
    ASSERT_EQ(step(), Step::Turns);
    tapWidget(object::TutorialSkip);
    EXPECT_EQ(step(), Step::Done);
    EXPECT_FALSE(cardShown());
    open();
    h.stepSeconds(1.1);
    EXPECT_EQ(step(), Step::Done);

    // Skipped at its first step, the player's clock runs at once.
    set(key::FirstMatchTutorial, 1);
    open();
    h.stepSeconds(1.1);
    ASSERT_EQ(step(), Step::Press);
    tapWidget(object::TutorialSkip);
    const float full = controller().p1TimeBarCurrentScale;
    h.stepSeconds(1.0);
    EXPECT_LT(controller().p1TimeBarCurrentScale, full);
}

// Two people, or the shoot-out: the tutorial stays due for the first match against the computer.
TEST_F(Tutorial, WaitsForAMatchAgainstTheComputer) {
    begin(1);
    EXPECT_EQ(step(), Step::Done);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(get(key::FirstMatchTutorial), 1);

    set(key::GameMode, 0);
    set(key::IsPenalty, 1);
    h.loadScene(scene::Penalty);
    h.stepSeconds(1.1);
    EXPECT_EQ(get(key::FirstMatchTutorial), 1) << "the shoot-out has no tutorial";

    set(key::IsPenalty, 0);
    begin(0);
    EXPECT_EQ(step(), Step::Press);
    EXPECT_EQ(get(key::FirstMatchTutorial), 0);
}

TEST_F(Tutorial, NotDueNothingShows) {
    begin(0, 0);
    EXPECT_EQ(step(), Step::Done);
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(h.stepUntil([] { return G::opponentsTurn; }, 60 * 25)) << "the shot clock runs as always";
}

TEST_F(Tutorial, HiddenUnderThePausePanel) {
    begin();
    ASSERT_TRUE(cardShown());
    h.pressKey(Key::P);
    EXPECT_FALSE(cardShown());
    h.pressKey(Key::P);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(step(), Step::Press);
}

}  // namespace
}  // namespace fb::test
