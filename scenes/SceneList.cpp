#include "scenes/SceneList.h"

#include "platform/core/Engine.h"
#include "scenes/GameScene.h"
#include "scenes/Sandbox.h"

namespace fb {

void registerGameScenes() {
    SceneRegistry::add("Sandbox", buildSandbox);
    SceneRegistry::add("Game-c#", buildGameScene);
}

const char* firstSceneName() { return "Sandbox"; }

}  // namespace fb
