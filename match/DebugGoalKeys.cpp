/*
 * On a key press, moves the ball into one of the goals and starts the controller's post-goal
 * sequence directly, naming the side that scores there.
 */
#include "match/DebugGoalKeys.h"

#include "match/GlobalGameManager.h"
#include "names/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"

namespace fb {

void DebugGoalKeys::update() {
    const bool first = Input::getKeyDown(Key::G), second = Input::getKeyDown(Key::H);
    if (!first && !second) return;
    // While either flag is set the keys do nothing, so no further post-goal sequence starts from
    // here.
    if (GlobalGameManager::goalHappened || GlobalGameManager::gameIsFinished) return;
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    // If both keys go down in the same frame, G wins.
    GameObject* goal = GameObject::findWithTag(first ? tag::OpponentGoalTrigger : tag::PlayerGoalTrigger);
    GameObject* controller = GameObject::findWithTag(tag::GameController);
    if (!ball || !goal || !controller) return;
    if (auto* rb = ball->getComponent<RigidBody>()) rb->setVelocity({0, 0, 0});
    glm::vec3 p = goal->transform().position();
    // Only x and y come from the goal; the ball keeps its own depth.
    p.z = ball->transform().position().z;
    ball->transform().setPosition(p);
    if (auto* ggm = controller->getComponent<GlobalGameManager>())
        ggm->startSequence(ggm->managePostGoal(first ? tag::Player : tag::Opponent));
}

}  // namespace fb
