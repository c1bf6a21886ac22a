#include "scenes/SceneList.h"

#include "platform/core/Engine.h"
#include "platform/render/Texture.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScenes.h"
#include "online/Online.h"
#include "scenes/OnlineScene.h"
#include "scenes/PenaltyScene.h"
#include "scenes/Sandbox.h"
#include "scenes/SceneKit.h"
#include "scenes/ShopScenes.h"

namespace fb {
namespace {

// A screen of the game: the single instances come first, so a run that starts on any screen
// has its advert manager (the win reward), music and clicks.
void screen(const std::string& name, void (*build)()) {
    SceneRegistry::add(name, [build] {
        kit::singleInstances();
        build();
    });
}

}  // namespace

void registerGameScenes() {
    SceneRegistry::add("Sandbox", buildSandbox);
    screen("Game-c#", buildGameScene);
    screen("Loading", buildLoadingScene);
    screen("Menu-c#", buildMenuScene);
    screen("Config-c#", buildConfigScene);
    screen("Shop-c#", buildShopScene);
    screen("ShopTeam-c#", buildShopTeamScene);
    screen("ShopFormation-c#", buildShopFormationScene);
    screen("BuyCoinPack-c#", buildBuyCoinPackScene);
    screen("Penalty-c#", buildPenaltyScene);
    screen("Tournament-c#", buildTournamentScene);
    screen(online::names::kOnlineScene, buildOnlineScene);
}

const char* firstSceneName() { return "Loading"; }

void prepareScene(std::string_view name) {
    if (!Texture::makeAheadEnabled()) return;
    if (name == "Loading") prepareLoadingScene();
    if (name == "Menu-c#") prepareMenuScene();
}

}  // namespace fb
