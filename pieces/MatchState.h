#pragma once
// The match as the pieces on the table see it: its process-wide state (whose turn, the score, the
// shot counts), and the controller they report each shot and goal to. The controller
// (GlobalGameManager) sits above the pieces and the computer; it is both, so these names read the
// same through it.
#include <string>

#include <glm/glm.hpp>

#include "names/Tags.h"
#include "pieces/KickOff.h"
#include "platform/core/Sequence.h"

namespace fb {

class MatchLink;

struct MatchState {
    // ---- process-wide match state, kept across scene loads ----
    // The names, the penalty spots and the tuning values stay; the rest is the match's own.
    static inline std::string player1Name = "Player_1";
    static inline std::string player2Name = tag::Player2;
    static inline std::string cpuName = "CPU";
    static inline glm::vec3 penaltyKickStartPosition{-4.0f, -1.0f, -0.5f};
    static inline glm::vec3 penaltyKickGKPosition{13.0f, -1.0f, -0.5f};
    static inline glm::vec3 penaltyKickBallPosition{1.0f, -1.0f, -0.5f};
    static inline glm::vec3 playerDestination{0.0f};
    static inline glm::vec3 AIDestination{0.0f};
    static inline int gameMode = 0;          // 0 against the computer, 1 two people
    static inline bool isPenaltyKick = false;
    static inline int round = 0;             // odd: the first side's turn
    static inline float baseShootTime = 15.0f;
    static inline float maxDistance = 3.0f;  // longest aiming drag
    static inline bool playersTurn = false;
    static inline bool opponentsTurn = false;
    static inline float timeStepToAdvanceRound = 3.0f;
    static inline bool goalHappened = false;
    static inline bool shootHappened = false;
    static inline bool gameIsFinished = false;
    static inline int goalLimit = 10;
    static inline float gameTimer = 0.0f;
    static inline int playerGoals = 0;
    static inline int opponentGoals = 0;
    static inline int playerPasses = 0;
    static inline int playerShoots = 0;
    static inline int playerShootToGate = 0;
    static inline int opponentPasses = 0;
    static inline int opponentShoots = 0;
    static inline int opponentShootToGate = 0;
    /// The side whose shot of this turn may still count, once, as a shot on goal: 1 the first side,
    /// 2 the other side, 0 none. Set by a shot (not a pass), cleared by that count and at every hand-over.
    static inline int shotToGateArmed = 0;
    /// Set by the finish step of a tournament match or shoot-out: its result is in the bracket and
    /// the match leads on to it (the end panel's CONTINUE, or the shoot-out a draw starts), so
    /// the whistle does not end the run of play.
    static inline bool leadsToBracket = false;
    /// The other player's machine, in an online match (see pieces/MatchLink.h); null otherwise.
    static inline MatchLink* link = nullptr;
    /// The first side's shot clock stands still (the first match's tutorial, while it waits on
    /// the player's first shot).
    static inline bool shotClockHeld = false;
    /// The kick-off under way, if any (none in a shoot-out): which side kicked off and which of
    /// its discs have touched the ball since; a goal straight from it does not count.
    static inline KickOff kickOff;

    /// Puts the match's own values back to those of a new process: no one's turn, no goal, no shot.
    /// The controller's setup calls it first, where every match starts, so nothing of the last
    /// match is read before the new one hands out its first turn.
    static void reset();
};

/// What a piece tells the match controller, found on the object tagged "GameController".
class MatchEvents {
public:
    /// The turn's shot has been played by `_shootBy` ("Player", "Player_2" or "Opponent").
    virtual Sequence managePostShoot(std::string _shootBy) = 0;
    /// The ball is in a goal: `_goalBy` ("Player" or "Opponent") scored.
    virtual Sequence managePostGoal(std::string _goalBy) = 0;

protected:
    ~MatchEvents() = default;
};

}  // namespace fb
