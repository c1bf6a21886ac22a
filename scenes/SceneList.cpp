#include "scenes/SceneList.h"

#include "names/SceneNames.h"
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
    SceneRegistry::add(scene::Sandbox, buildSandbox);
    screen(scene::Game, buildGameScene);
    screen(scene::Loading, buildLoadingScene);
    screen(scene::Menu, buildMenuScene);
    screen(scene::Config, buildConfigScene);
    screen(scene::Shop, buildShopScene);
    screen(scene::ShopTeam, buildShopTeamScene);
    screen(scene::ShopFormation, buildShopFormationScene);
    screen(scene::BuyCoinPack, buildBuyCoinPackScene);
    screen(scene::Penalty, buildPenaltyScene);
    screen(scene::Tournament, buildTournamentScene);
    screen(scene::Settings, buildSettingsScene);
    screen(scene::Online, buildOnlineScene);
}

const char* firstSceneName() { return scene::Loading; }

void prepareScene(std::string_view name) {
    if (!Texture::makeAheadEnabled()) return;
    if (name == scene::Loading) prepareLoadingScene();
    if (name == scene::Menu) prepareMenuScene();
}

}  // namespace fb
