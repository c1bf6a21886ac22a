#include "scenes/SceneList.h"

#include "platform/core/Engine.h"
#include "scenes/Sandbox.h"

namespace fb {

void registerGameScenes() {
    SceneRegistry::add("Sandbox", buildSandbox);
}

const char* firstSceneName() { return "Sandbox"; }

}  // namespace fb
