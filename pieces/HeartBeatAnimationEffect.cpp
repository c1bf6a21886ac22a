/*
 * Hands Pulse a fixed tuning and adds no behaviour here.
 */
#include "pieces/HeartBeatAnimationEffect.h"

namespace fb {

HeartBeatAnimationEffect::HeartBeatAnimationEffect() : Pulse(Tuning{0.1f, 5.5f, 2.0f, 0.2f}) {}

}  // namespace fb
