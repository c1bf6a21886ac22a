#pragma once
// The shoot-out's goalkeeper: on the unit that keeps goal for the current kick, it swings up
// and down the goal line on its own, each trip to a new random point on the other side of the
// goal's centre line. One instance sits on every unit that may keep goal; it does nothing
// outside penalty mode.
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace fb {

class GoalKeeperController : public Component {
public:
    FB_CLONEABLE(GoalKeeperController)
    /// This unit keeps goal for the kick being taken; recomputed every frame.
    bool isGoalkeeper = false;
    /// Trips per second, 0.7 to 2. Usually 1.2 (a trip of about 0.83 s).
    float moveSpeed = 1.2f;
    /// A new trip may start.
    bool canMove = false;
    /// Seconds of game time after the scene starts before the first trip. Usually 3.
    float startDelay = 3.0f;

    /// x of the goal line the keeper swings on, and the farthest it goes from the centre line.
    float lineX = 13.0f;
    float reach = 4.0f;

    /// Whether this unit keeps goal now: the computer's (or second player's) unit on odd kicks,
    /// the first side's on even ones.
    void checkIsGoalKeeper();
    /// One trip from where the unit stands to getNewDestination of it, eased, at moveSpeed.
    Sequence moveGoalkeeper();
    /// A point on the keeper's line on the other side of y = 0 from `p` (y = 0 counts as not below),
    /// at most `reach` from it; keeps p.z.
    glm::vec3 getNewDestination(glm::vec3 p);

protected:
    void start() override;
    void update() override;

private:
    Sequence waitForKickOff();
};

}  // namespace fb
