#pragma once

namespace fb {
/// The match screen "Game-c#": the table, both sides' units, the ball, the match display,
/// the end-of-match panel and the goal banner.
void buildGameScene();
}  // namespace fb
