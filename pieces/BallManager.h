#pragma once
// The ball's own rules on top of the physics: braking when nearly still, the height lock and the
// gentle push back from the edges, the shot-on-goal statistics, the goal report, the post sound.
#include <memory>

#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class BallManager : public Component {
public:
    FB_CLONEABLE(BallManager)
    ObjectRef gameController;
    std::shared_ptr<AudioClip> ballHitPost;
    /// Distance from a goal trigger within which a shot counts as on goal.
    float threshold = 8.0f;
    /// Linear damping per second of the ball past an end line inside a goal mouth: the net stops it.
    float netDrag = 6.0f;
    /// Share of its velocity the ball keeps when it meets the net (a wall tagged "goalNet").
    float netKeeps = 0.1f;
    ObjectRef playerGate, opponentGate;
    float distanceToPlayerGate = 0.0f;
    float distanceToOpponentGate = 0.0f;
    float ballSpeed = 0.0f;

    /// Linear damping of the ball at `speed` (units per second): 2 when nearly still, else 0.9.
    static float dragAt(float speed);
    /// The damping the ball gets at `position`: `netDrag` inside a goal past its line, else dragAt(speed).
    static float dragAt(glm::vec2 position, float speed, float netDrag);
    /// The force (N) that nudges a ball at `position` back into the play area; zero inside it.
    static glm::vec2 borderPush(glm::vec2 position);

protected:
    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onCollisionEnter(const Collision& c) override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace fb
