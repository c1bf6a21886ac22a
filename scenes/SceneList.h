#pragma once

namespace fb {
/// Registers every scene of the game with the scene registry. Safe to call more than once.
void registerGameScenes();
/// The scene the game opens with.
const char* firstSceneName();
}  // namespace fb
