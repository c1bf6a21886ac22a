/*
 * Runs the shoot-out's bookkeeping: the current kick, each side's results, the lamps that show
 * them and which goal trigger is live. awake() resets all of it and hooks updateResultArray to the
 * game manager's penaltyResult callback. Each report advances penaltyRound, whose parity tells who
 * kicks, and update() sets the triggers from it every frame. After the last kick the match is
 * marked finished and handed to manageGameFinishState.
 */
#include "penalty/PenaltyController.h"

#include "match/GlobalGameManager.h"
#include "names/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
void paint(const ObjectRef& lamp, const Material& look) {
    if (GameObject* o = lamp.get())
        if (auto* r = o->getComponent<Renderer>()) r->material = look;
}

void setTriggerOn(const ObjectRef& trigger, bool on) {
    if (GameObject* o = trigger.get())
        if (auto* box = o->getComponent<BoxCollider>()) box->setEnabled(on);
}
}  // namespace

void PenaltyController::awake() {
    penaltyRound = 1;
    Log::info("Penalty Round: " + std::to_string(penaltyRound));
    p1ResultArray.clear();
    p2ResultArray.clear();
    for (size_t i = 0; i < player1Lights.size(); ++i) {
        paint(player1Lights[i], resultMat[0]);
        if (i < player2Lights.size()) paint(player2Lights[i], resultMat[0]);
    }
    // A trigger that is already set is kept; the lookup by tag only fills an empty one.
    if (!playerGoalTrigger) playerGoalTrigger = GameObject::findWithTag(tag::PlayerGoalTrigger);
    if (!opponentGoalTrigger) opponentGoalTrigger = GameObject::findWithTag(tag::OpponentGoalTrigger);
    // Closed before the first physics step, not only from the first frame on.
    openTriggerOfKicker();

    // The aftermath of each kick reports its result here.
    if (auto* ggm = getComponent<GlobalGameManager>()) {
        // The callback holds a Ref and resolves it at each call, so a report that finds no
        // controller does nothing.
        const Ref<PenaltyController> self(this);
        ggm->penaltyResult = [self](GlobalGameManager&, const std::string& side, int result) {
            if (PenaltyController* pc = self.get()) pc->startSequence(pc->updateResultArray(side, result));
        };
    }
}

void PenaltyController::update() { openTriggerOfKicker(); }

void PenaltyController::openTriggerOfKicker() {
    // While the first side kicks only its goal can count, and the other way round.
    const bool firstSideKicks = penaltyRound % 2 == 1;
    setTriggerOn(playerGoalTrigger, !firstSideKicks);
    setTriggerOn(opponentGoalTrigger, firstSideKicks);
}

void PenaltyController::paintLights() {
    // Results fill the lamps in order: 1 then 0 paints lamp 0 with resultMat[1] and lamp 1 with
    // resultMat[2]. Lamps with no result yet are not touched, and results beyond the last lamp are
    // not shown.
    for (size_t i = 0; i < p1ResultArray.size() && i < player1Lights.size(); ++i)
        paint(player1Lights[i], resultMat[p1ResultArray[i] == 1 ? 1 : 2]);
    for (size_t i = 0; i < p2ResultArray.size() && i < player2Lights.size(); ++i)
        paint(player2Lights[i], resultMat[p2ResultArray[i] == 1 ? 1 : 2]);
}

// The name is taken by value so the sequence owns its copy; the callback's reference need not
// outlive the call.
Sequence PenaltyController::updateResultArray(std::string player, int result) {
    // A shoot-out has ten kicks; anything reported after them (a ball still rolling) is not one.
    if (penaltyRound > kicks) co_return;
    // Advances before the side is looked at, so a report uses up a kick even when its name matches
    // no tag or that side's list is full.
    ++penaltyRound;
    Log::info("Penalty Round: " + std::to_string(penaltyRound));
    constexpr size_t perSide = kicks / 2;
    if (player == tag::Player) {
        if (p1ResultArray.size() < perSide) p1ResultArray.push_back(result);
    } else if (player == tag::Player2 || player == tag::Opponent) {
        if (p2ResultArray.size() < perSide) p2ResultArray.push_back(result);
    }
    paintLights();

    // With ten kicks, the tenth report raises the round from 10 to 11 and goes on; the nine before
    // it stop here.
    if (penaltyRound <= kicks) co_return;
    // The round is already past the last kick, so a report arriving during this wait returns at
    // the top and cannot finish the match twice.
    co_await waitSeconds(0.2);
    GlobalGameManager::gameIsFinished = true;
    if (auto* ggm = getComponent<GlobalGameManager>()) ggm->manageGameFinishState();
}

}  // namespace fb
