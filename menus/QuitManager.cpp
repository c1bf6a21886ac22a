#include "menus/QuitManager.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
// Escape on desktops, the back key on devices; space for players who reach for it.
bool backPressed() {
    return Input::getKeyDown(Key::Escape) || Input::getKeyDown(Key::Back) || Input::getKeyDown(Key::Space);
}
}  // namespace

void QuitManager::update() {
    const bool pressed = backPressed();
    if (isQuiting && pressed) {
        Log::info("Escape pressed times 02");
        Application::quit();
    }
    if (pressed) {
        Log::info("Escape pressed times 01");
        isQuiting = true;
        startSequence(disarmLater());
    }
}

Sequence QuitManager::disarmLater() {
    co_await waitSeconds(2.0);
    isQuiting = false;
    Log::info("No response!");
}

}  // namespace fb
