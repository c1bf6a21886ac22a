#include "pieces/ScaleAnimator.h"

namespace fb {

// Intensity and speed stay at the base's 1.2 and 1.
ScaleAnimator::ScaleAnimator() : Pulse(Tuning{0.01f, 1.5f, 1.5f, 0.01f}) {}

}  // namespace fb
