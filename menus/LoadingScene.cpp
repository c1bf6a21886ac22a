#include "menus/LoadingScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/core/Time.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace fb {

void LoadingScene::awake() {
    // Players never see the diagnostic log; --log keeps it on for us.
    Log::setEnabled(false);
}

void LoadingScene::start() {
    Engine::current().settings().setInt(key::GameNewLoad, 1);
    startSequence(loadMenu());
}

Sequence LoadingScene::loadMenu() {
    co_await waitSeconds(4.0);
    async = SceneManager::loadSceneAsync(scene::Menu);
    if (!async) co_return;
    async->allowSceneActivation = false;
    while (!async->isDone) {
        co_await waitSeconds(3.0);
        if (async->progress == 0.9f) {
            co_await waitSeconds(3.0);
            async->allowSceneActivation = true;
        }
        co_await nextFrame();
    }
}

void LoadingScene::update() {
    // The real load is instant, so the bar follows the splash's own clock.
    const float shown = static_cast<float>(std::clamp(Time::timeSinceLevelLoad() / kSplashSeconds, 0.0, 1.0));
    if (progressBar) progressBar->fillAmount = shown;
    if (progressText) progressText->text = "LOADING " + std::to_string(static_cast<int>(std::floor(shown * 100.0f))) + "%";
}

}  // namespace fb
