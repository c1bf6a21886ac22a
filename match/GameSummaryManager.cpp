/*
 * Copies the match counters and both teams' flags into the objects of the end panel. The counters
 * come from GlobalGameManager's static state, the flags from team indices in the settings store,
 * where a tournament keeps the second side's under a different key.
 */
#include "match/GameSummaryManager.h"

#include "match/GlobalGameManager.h"
#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {
// An unset reference or an object without a TextMesh is skipped, leaving the other figures
// unaffected.
void setText(const ObjectRef& r, int value) {
    if (GameObject* o = r.get())
        if (auto* t = o->getComponent<TextMesh>()) t->text = std::to_string(value);
}
}  // namespace

void GameSummaryManager::showSummary() {
    if (shown_) return;
    shown_ = true;
    SettingsStore& store = Engine::current().settings();
    // The index comes from the store, so both bounds are checked: with 8 flags, 7 gives the last
    // one, while 8 or -1 gives neutralFlag.
    auto flag = [this](int index) {
        return index >= 0 && index < static_cast<int>(availableFlags.size()) ? availableFlags[index] : neutralFlag;
    };
    auto setFlag = [](const ObjectRef& r, const TexturePtr& tex) {
        if (GameObject* o = r.get())
            if (auto* rend = o->getComponent<Renderer>()) rend->material.mainTexture = tex;
    };
    setFlag(uiP1Flag, flag(store.getInt(key::PlayerFlag, 0)));
    // Absent keys show the flag the units wear: team 1 for the other side.
    setFlag(uiP2Flag, flag(store.getInt(key::IsTournament, 0) != 0 ? store.getInt(key::OpponentFlag, 1)
                                                                 : store.getInt(key::Player2Flag, 1)));
    // Each text is made from the counter's value now and does not follow later changes.
    setText(uiP1Goals, GlobalGameManager::playerGoals);
    setText(uiP2Goals, GlobalGameManager::opponentGoals);
    setText(uiP1Pass, GlobalGameManager::playerPasses);
    setText(uiP2Pass, GlobalGameManager::opponentPasses);
    setText(uiP1Shoots, GlobalGameManager::playerShoots);
    setText(uiP2Shoots, GlobalGameManager::opponentShoots);
    setText(uiP1ShootsToGate, GlobalGameManager::playerShootToGate);
    setText(uiP2ShootsToGate, GlobalGameManager::opponentShootToGate);
}

}  // namespace fb
