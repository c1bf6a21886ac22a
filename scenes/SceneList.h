#pragma once
#include <string_view>

namespace fb {
/// Registers every scene of the game with the scene registry. Safe to call more than once.
void registerGameScenes();
/// The scene the game opens with.
const char* firstSceneName();
/// Starts painting the pictures scene `name` shows first on worker threads, where that scene
/// says which (nothing while Texture::makeAheadEnabled() is off, as in a run that draws nothing).
void prepareScene(std::string_view name);
}  // namespace fb
