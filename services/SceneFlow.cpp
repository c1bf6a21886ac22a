/*
 * Starts a scene load held back, remembers it weakly in asyncOperation, then releases it through
 * allowSceneActivation().
 */
#include "services/SceneFlow.h"

#include "platform/core/Engine.h"

namespace fb {

std::shared_ptr<AsyncOperation> SceneFlow::PreloadScene(const std::string& scenename) {
    std::shared_ptr<AsyncOperation> started;
    if (!isPreloading) {
        isPreloading = true;
        started = SceneManager::loadSceneAsync(scenename);
        if (started) started->allowSceneActivation = false;
        asyncOperation = started;
    }
    isPreloading = false;
    allowSceneActivation();
    return started;
}

void SceneFlow::allowSceneActivation() {
    // Once the load has been destroyed the weak pointer gives null and the call does nothing.
    if (auto op = asyncOperation.lock()) op->allowSceneActivation = true;
}

}  // namespace fb
