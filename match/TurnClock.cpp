// The match controller's per-frame step: the game clock and its labels, the two shot-clock
// bars and the turn hand-over.
#include <cmath>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "pieces/playerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Format.h"

namespace fb {
namespace {
void setText(const ObjectRef& ref, const std::string& text) {
    if (GameObject* o = ref.get())
        if (auto* mesh = o->getComponent<TextMesh>()) mesh->text = text;
}
void setBarScale(const ObjectRef& bar, float x) {
    if (GameObject* o = bar.get()) {
        const glm::vec3 s = o->transform().localScale();
        o->transform().setLocalScale({x, s.y, s.z});
    }
}
}  // namespace

void GlobalGameManager::update() {
    if (!gameIsFinished) {
        manageGameStatus();
        if (!isPenaltyKick) updateTimeBars();
    }
    // A new chant sequence each frame, of which all but one end at once at the gate: skip
    // starting the ones that would.
    if (canPlayCrowdChants) startSequence(playCrowdChants());
}

void GlobalGameManager::manageGameStatus() {
    const int r = static_cast<int>(std::ceil(gameTimer - Time::timeSinceLevelLoad()));
    seconds = r % 60;
    minutes = r / 60;
    if (isPenaltyKick) {
        seconds = 0;
        minutes = 90;
    } else if (minutes == 0 && seconds == 0) {
        gameIsFinished = true;
        manageGameFinishState();
    }
    remainingTime = padded(minutes) + " : " + padded(seconds);
    setText(timeText, remainingTime);
    setText(playerGoalsText, std::to_string(playerGoals));
    setText(opponentGoalsText, std::to_string(opponentGoals));
    if (gameMode == 0) {
        setText(playerOneName, player1Name);
        setText(playerTwoName, cpuName);
    } else if (gameMode == 1) {
        setText(playerOneName, player1Name);
        setText(playerTwoName, player2Name);
    }
}

void GlobalGameManager::updateTimeBars() {
    if (gameIsFinished || goalHappened || shootHappened) return;
    if (p1TimeBarCurrentScale <= 0) {
        p1TimeBarCurrentScale = 0;
        setNewRound(1);
        return;
    }
    if (p2TimeBarCurrentScale <= 0) {
        p2TimeBarCurrentScale = 0;
        setNewRound(2);
        return;
    }
    if (playersTurn) {
        if (!shotClockHeld) p1TimeBarCurrentScale -= Time::deltaTime() / p1ShootTime;
        setBarScale(p1TimeBar, p1TimeBarCurrentScale);
        fillTimeBar(2);
    } else {
        p2TimeBarCurrentScale -= Time::deltaTime() / p2ShootTime;
        setBarScale(p2TimeBar, p2TimeBarCurrentScale);
        fillTimeBar(1);
    }
}

void GlobalGameManager::fillTimeBar(int _ID) {
    if (_ID == 1) {
        p1TimeBarCurrentScale = p1TimeBarInitScale;
        if (GameObject* o = p1TimeBar.get()) o->transform().setLocalScale({1, 1, 1});
    } else {
        p2TimeBarCurrentScale = p2TimeBarInitScale;
        if (GameObject* o = p2TimeBar.get()) o->transform().setLocalScale({1, 1, 1});
    }
}

void GlobalGameManager::setNewRound(int _ID) {
    if (_ID == 2)
        round = 1;
    else if (_ID == 1)
        round = 2;
    roundTurnManager();
}

void GlobalGameManager::roundTurnManager() {
    if (gameIsFinished || goalHappened) return;
    shootHappened = false;
    shotToGateArmed = 0;  // a new turn: only its own shot can reach the goal
    if (!isPenaltyKick) {
        fillTimeBar(1);
        fillTimeBar(2);
    }
    if (round % 2 == 1) {
        playersTurn = true;
        opponentsTurn = false;
        playerController::canShoot = true;
        OpponentAI::opponentCanShoot = false;
    } else {
        playersTurn = false;
        opponentsTurn = true;
        playerController::canShoot = false;
        OpponentAI::opponentCanShoot = true;
    }
    if (gameMode == 1) playerController::canShoot = true;
}

}  // namespace fb
