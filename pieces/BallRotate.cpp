/*
 * Turns the referenced object by elapsed time times speed, whatever the frame rate.
 */
#include "pieces/BallRotate.h"

#include "platform/core/Time.h"

namespace fb {

void BallRotate::update() {
    if (GameObject* b = ball.get()) b->transform().rotate({0.0f, 0.0f, -(Time::deltaTime() * static_cast<float>(speedRotate))});
}

}  // namespace fb
