#include "scenes/SceneList.h"

#include "platform/core/Engine.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScenes.h"
#include "scenes/Sandbox.h"
#include "scenes/ShopScenes.h"

namespace fb {

void registerGameScenes() {
    SceneRegistry::add("Sandbox", buildSandbox);
    SceneRegistry::add("Game-c#", buildGameScene);
    SceneRegistry::add("Loading", buildLoadingScene);
    SceneRegistry::add("Menu-c#", buildMenuScene);
    SceneRegistry::add("Config-c#", buildConfigScene);
    SceneRegistry::add("Shop-c#", buildShopScene);
    SceneRegistry::add("ShopTeam-c#", buildShopTeamScene);
    SceneRegistry::add("ShopFormation-c#", buildShopFormationScene);
    SceneRegistry::add("BuyCoinPack-c#", buildBuyCoinPackScene);
}

const char* firstSceneName() { return "Loading"; }

}  // namespace fb
