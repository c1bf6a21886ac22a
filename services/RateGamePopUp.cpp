/*
 * Turns a tap on the popup into a stored launch count, an analytics event and a delayed close. The
 * three button handlers share answer(), which sets answered_ and starts WaitTime(); that sequence
 * clears the flag again as it hides the popup, so the next showing takes an answer.
 */
#include "services/RateGamePopUp.h"

#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "services/AppStoreConfigSelector.h"

namespace fb {

void RateGamePopUp::start() { DisableMenuButtons(); }

void RateGamePopUp::DisableMenuButtons() { buttons.disable(); }
void RateGamePopUp::EnableMenuButtons() { buttons.enable(&gameObject()); }

void RateGamePopUp::RateApp() {
    if (answered_) return;
    if (AppStoreConfigSelector* store = AppStoreConfigSelector::instance) {
        const std::string url = store->GetRateAppUrl();
        AppStoreConfigSelector::openStorePage(url);
        Log::info(url);
    }
    answer(76, "BUTTON_RateApp_YES");
}

void RateGamePopUp::NoRateSelected() {
    if (!answered_) answer(85, "BUTTON_RateApp_NO");
}

void RateGamePopUp::LaterRateSelected() {
    if (!answered_) answer(98, "BUTTON_RateApp_LATER");
}

void RateGamePopUp::answer(int timesPlayed, const char* event) {
    // One answer per showing: a second tap in the half second before it closes is ignored.
    answered_ = true;
    // TimesManager shows a popup when this count equals its remindRating. Counting up to the
    // default 103, yes (76) leaves 27 steps, no (85) leaves 18 and later (98) leaves 5.
    Engine::current().settings().setInt(key::TimesPlayedCount, timesPlayed);
    startSequence(WaitTime());
    Analytics::logEvent(event);
    Log::info(event);
}

Sequence RateGamePopUp::WaitTime() {
    co_await waitSeconds(0.5);
    EnableMenuButtons();
    answered_ = false;
    gameObject().setActive(false);
}

}  // namespace fb
