#pragma once

namespace fb {
/// The shoot-out screen "Penalty-c#": the table with the goal the kicks go toward, one unit a
/// side that may keep goal, the ball on its spot, the two rows of result lamps and the match display.
void buildPenaltyScene();
}  // namespace fb
