/*
 * Adds one to the stored open count, with or without a dialog set, and passes the new total on.
 */
#include "services/RateManager.h"

#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "services/RateGame.h"

namespace fb {

void RateManager::Init() {
    SettingsStore& s = Engine::current().settings();
    const int n = s.addInt(key::GameOpenCounter, 1);
    if (RateGame* dialog = rateGame.get()) dialog->Init(n);
}

}  // namespace fb
