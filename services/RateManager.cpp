/*
 * Raises the stored open count before passing it on, so the first opening gives 1 and counting
 * goes on even without a dialog.
 */
#include "services/RateManager.h"

#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "services/RateGame.h"

namespace fb {

void RateManager::Init() {
    SettingsStore& s = Engine::current().settings();
    const int n = s.getInt("gameOpenCounter", 0) + 1;
    s.setInt("gameOpenCounter", n);
    if (RateGame* dialog = rateGame.get()) dialog->Init(n);
}

}  // namespace fb
