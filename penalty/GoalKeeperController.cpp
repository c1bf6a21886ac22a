/*
 * Swings a goalkeeping unit between random heights on either side of y = 0. start() launches the
 * opening delay, which ends by setting canMove; update() then works out each frame whether the
 * unit keeps goal and starts a trip when it may. canMove links the two: a trip clears it first and
 * sets it again at the end, holding back further trips meanwhile.
 */
#include "penalty/GoalKeeperController.h"

#include <cmath>

#include "match/GlobalGameManager.h"
#include "names/Tags.h"
#include "penalty/PenaltyController.h"
#include "pieces/UnitMoves.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/Random.h"

namespace fb {

void GoalKeeperController::start() { startSequence(waitForKickOff()); }

Sequence GoalKeeperController::waitForKickOff() {
    // Outside a shoot-out the keeper takes no per-frame calls at all.
    if (!GlobalGameManager::isPenaltyKick) setEnabled(false);
    co_await waitSeconds(startDelay);
    canMove = true;
}

void GoalKeeperController::update() {
    checkIsGoalKeeper();
    if (isGoalkeeper && canMove && !GlobalGameManager::goalHappened && !GlobalGameManager::gameIsFinished)
        startSequence(moveGoalkeeper());
}

void GoalKeeperController::checkIsGoalKeeper() {
    const GameObject& o = gameObject();
    // Rounds count from 1, so kicks 1, 3 and 5 put an Opponent or Player2 unit in goal, and even
    // kicks a Player unit.
    if (PenaltyController::penaltyRound % 2 == 1)
        isGoalkeeper = o.compareTag(tag::Opponent) || o.compareTag(tag::Player2);
    else
        isGoalkeeper = o.compareTag(tag::Player);
}

glm::vec3 GoalKeeperController::getNewDestination(glm::vec3 p) {
    const float a = std::abs(Random::range(-reach, reach));
    // abs folds the draw into 0 to reach and the sign picks the other half: a draw of -3 leads to
    // 3 from y = -2, but to -3 from y = 2.
    return {lineX, p.y < 0 ? a : -a, p.z};
}

Sequence GoalKeeperController::moveGoalkeeper() {
    // A trip runs to its end even if the unit stops keeping goal; only a new trip is held back.
    canMove = false;
    const glm::vec3 start = transform().position();
    const glm::vec3 destination = getNewDestination(start);
    float t = 0.0f;
    while (true) {
        t += Time::deltaTime() * moveSpeed;
        const float h = smoothedProgress(t);
        transform().setPosition({lineX, start.y * (1.0f - h) + destination.y * h, start.z});
        co_await nextFrame();
        // Tested after the move, so the step on which t reaches 1 is still applied before the trip
        // ends.
        if (t >= 1.0f) break;
    }
    canMove = true;
}

}  // namespace fb
