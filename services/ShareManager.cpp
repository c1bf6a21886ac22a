/*
 * Handles the share and other-games buttons: each plays the click, then picks its link by the
 * store of this build. ShareGame() composes the message and leaves the sharing to a sequence,
 * while OpenMoreGames() opens its page at once.
 */
#include "services/ShareManager.h"

#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "services/AppStoreConfigSelector.h"
#include "services/SoundController.h"

namespace fb {

void ShareManager::ShareGame() {
    SoundController::click();
    const std::string url = AppStoreConfigSelector::shareUrlFor(AppStoreConfigSelector::currentStore());
    // Must be set before the sequence starts, because TakeSSAndShare() takes no argument and reads
    // this field when its wait is over.
    ShareMessage = "I love this game!\nDownload for free:\n" + url + "\n";
    Log::info("ShareGameMethod");
    Log::info(ShareMessage);
    startSequence(TakeSSAndShare());
    Analytics::logEvent("KQ_ShareGame_Pressed");
}

Sequence ShareManager::TakeSSAndShare() {
    co_await endOfFrame();
    co_await waitSeconds(1.0);
    NativeShare::share(ShareMessage);
    Log::info("TakeSSAndShare");
}

void MoreGamesManager::OpenMoreGames() {
    SoundController::click();
    const std::string url = AppStoreConfigSelector::moreGamesUrlFor(AppStoreConfigSelector::currentStore());
    // Only web links leave the game (the opener refuses any other scheme).
    AppStoreConfigSelector::openStorePage(url);
}

}  // namespace fb
