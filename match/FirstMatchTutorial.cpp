#include "match/FirstMatchTutorial.h"

#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "pieces/AimGuide.h"
#include "pieces/playerController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"
#include "services/SoundController.h"

namespace fb {
namespace {

using G = GlobalGameManager;
using Step = FirstMatchTutorial::Step;

constexpr int kSteps = 6;  // Press to Goal

void showObject(const ObjectRef& r, bool on) {
    if (GameObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}

int humanShots() { return G::playerShoots + G::playerPasses; }

}  // namespace

std::string FirstMatchTutorial::titleOf(Step s) {
    switch (s) {
        case Step::Press: return "PRESS ON ONE OF YOUR DISCS";
        case Step::Pull: return "KEEP HOLDING AND PULL BACK";
        case Step::Power: return "THE POWER AND THE AIM";
        case Step::Release: return "LET GO TO SHOOT";
        case Step::Turns: return "ONE SHOT PER TURN";
        case Step::Goal: return "SCORE IN THE RIGHT-HAND GOAL";
        default: return "";
    }
}

std::string FirstMatchTutorial::bodyOf(Step s, bool withGuide) {
    switch (s) {
        case Step::Press:
            return "Your discs are the red ones with the yellow ring.\nPress on one and hold.";
        case Step::Pull:
            return "Drag away from the disc, the other way from where it should go.";
        case Step::Power:
            return withGuide ? "The farther you pull, the harder the shot. The white arrow shows where\n"
                               "the disc goes, the dots where the ball goes. Pull farther."
                             : "The farther you pull, the harder the shot: the arrow and circle grow.\n"
                               "The white arrow shows where the disc goes. Pull farther.";
        case Step::Release:
            return "The disc is flung away from your finger.";
        case Step::Turns:
            return "Then the computer plays. The bar under your name is your shot clock:\n"
                   "when it runs out, the turn passes.";
        case Step::Goal:
            return "The computer's goal; defend yours on the left. The most goals when\n"
                   "the clock reaches 00 : 00 wins, or the first to 11.";
        default: return "";
    }
}

void FirstMatchTutorial::start() {
    SettingsStore& store = Engine::current().settings();
    grayBorders_ = GameObject::findIncludingInactive(object::GrayBorders);
    // The guide has decided by now: it was made before this and starts first.
    GameObject* guide = GameObject::findIncludingInactive(object::BallPathGuide);
    const AimGuide* g = guide ? guide->getComponent<AimGuide>() : nullptr;
    withGuide_ = g && g->shown;
    const bool due = store.getInt(key::FirstMatchTutorial, 0) == 1 && G::gameMode == 0 && !G::isPenaltyKick;
    step_ = due ? Step::Waiting : Step::Done;
    // Marked as it opens: quitting half-way does not bring it back (the settings screen does).
    if (due) store.setInt(key::FirstMatchTutorial, 0);
    G::shotClockHeld = due;  // before the clock's first step, which may come in this very frame
    shotsSeen_ = humanShots();
    showObject(card, false);
    showObject(clockPointer, false);
    showObject(goalPointer, false);
}

void FirstMatchTutorial::onDestroy() { G::shotClockHeld = false; }

bool FirstMatchTutorial::coveredByPanel() const {
    // The pause and formation panels and the end panel are drawn in the world, under the widgets.
    GameObject* frame = grayBorders_.get();
    return Time::timeScale() == 0.0f || G::gameIsFinished || (frame && frame->activeInHierarchy());
}

void FirstMatchTutorial::show(Step s) {
    step_ = s;
    const int n = static_cast<int>(s) - static_cast<int>(Step::Press) + 1;
    if (counter) counter->text = std::to_string(n) + " / " + std::to_string(kSteps);
    if (title) title->text = titleOf(s);
    if (body) body->text = bodyOf(s, withGuide_);
    showObject(gotIt, s == Step::Turns || s == Step::Goal);
    showObject(clockPointer, s == Step::Turns);
    showObject(goalPointer, s == Step::Goal);
}

void FirstMatchTutorial::finish() {
    step_ = Step::Done;
    G::shotClockHeld = false;
    showObject(card, false);
    showObject(clockPointer, false);
    showObject(goalPointer, false);
}

void FirstMatchTutorial::GotIt() {
    SoundController::click();
    if (step_ == Step::Turns)
        show(Step::Goal);
    else if (step_ == Step::Goal)
        finish();
}

void FirstMatchTutorial::Skip() {
    SoundController::click();
    finish();
}

void FirstMatchTutorial::update() {
    if (step_ == Step::Done) return;
    if (step_ == Step::Waiting) {
        G::shotClockHeld = true;
        if (!G::playersTurn || G::goalHappened) return;
        show(Step::Press);
    }

    const bool firstShot = step_ >= Step::Press && step_ <= Step::Release;
    if (firstShot) {
        const std::optional<playerController::Aim> aim = playerController::aimNow();
        if (humanShots() > shotsSeen_) {
            show(Step::Turns);  // let go with a shot, whatever step it was at
        } else if (!aim) {
            if (step_ != Step::Press) show(Step::Press);  // let go without a shot: press again
        } else if (step_ == Step::Press) {
            show(Step::Pull);
        } else if (step_ == Step::Pull && aim->aiming) {
            show(Step::Power);
        } else if (step_ == Step::Power && aim->pull >= powerPull) {
            show(Step::Release);
        }
    }
    shotsSeen_ = humanShots();
    // The player's clock waits while the first shot is being learnt, from the first frame of
    // their turn (the match's first; the clock's step runs before this one).
    G::shotClockHeld = step_ <= Step::Release;

    const bool visible = !coveredByPanel();
    showObject(card, visible);
    showObject(clockPointer, visible && step_ == Step::Turns);
    showObject(goalPointer, visible && step_ == Step::Goal);
}

}  // namespace fb
