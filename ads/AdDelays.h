#pragma once
// Delayed calls of the advert parts, run as sequences of the advert manager, which outlives scene
// loads. Each names its clock: the networks' start-up and the overlay wait in real time, the
// mediation network's retries and the interstitial's 2 s in game time.
#include <functional>

#include "platform/core/Component.h"

namespace fb {

/// Runs `action` on `host` after `seconds` of real time (they run on while the game is paused).
void afterRealSeconds(Component& host, double seconds, std::function<void()> action);
/// Runs `action` on `host` after `seconds` of game time (they stand still while it is paused).
void afterGameSeconds(Component& host, double seconds, std::function<void()> action);

}  // namespace fb
