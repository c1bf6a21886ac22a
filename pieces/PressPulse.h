#pragma once
// The press pulse of the set-up screen, the coin-pack screen and the item shops: the tapped object swells to 1.1
// times its scale and back once, and its owner takes no taps meanwhile.
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace fb {

/// Sets `canTap` false, grows `target` (x and y only) to 1.1 times in about 1 / `speed` seconds
/// of game time, shrinks it back as long again, then sets `canTap` true. `canTap` belongs to the
/// component that runs the sequence, so it outlives it. Speed usually 9.
Sequence pressPulse(ObjectRef target, float speed, bool& canTap);

}  // namespace fb
