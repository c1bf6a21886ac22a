/*
 * Clears the process-wide match values one by one; link, goalLimit and the tuning values are not
 * touched, so they carry over into the next match.
 */
#include "pieces/MatchState.h"

namespace fb {

void MatchState::reset() {
    playerDestination = AIDestination = glm::vec3(0.0f);
    gameMode = 0;
    isPenaltyKick = false;
    round = 0;
    playersTurn = opponentsTurn = false;
    goalHappened = shootHappened = gameIsFinished = false;
    gameTimer = 0.0f;
    playerGoals = opponentGoals = 0;
    playerPasses = playerShoots = playerShootToGate = 0;
    opponentPasses = opponentShoots = opponentShootToGate = 0;
    shotToGateArmed = 0;
    leadsToBracket = false;
    shotClockHeld = false;
    kickOff = KickOff{};
}

}  // namespace fb
