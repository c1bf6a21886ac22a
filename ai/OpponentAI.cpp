#include "ai/OpponentAI.h"

#include <string>
#include <utility>

#include "match/GlobalGameManager.h"
#include "pieces/OpponentUnitController.h"
#include "pieces/UnitMoves.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/store/SettingsStore.h"

namespace fb {

void OpponentAI::awake() {
    gameController = GameObject::findWithTag("GameController");
    target = GameObject::findWithTag("ball");
    PlayerBasketCenter = GameObject::findWithTag("PlayerBasketCenter");
    isReadyToShoot = false;
    canChangeFormation = true;
    opponentCanShoot = true;

    const SettingsStore& store = Engine::current().settings();
    opponentFormation = store.hasKey("OpponentFormation") ? store.getInt("OpponentFormation", 0) : 0;
    const TexturePtr flag = flagFor(availableFlags, store.getInt("OpponentFlag", 1), neutralFlag);

    myTeam.clear();
    int n = 0;
    for (GameObject* unit : GameObject::findGameObjectsWithTag("Opponent")) {
        ++n;
        unit->setName("Opponent-Player-" + std::to_string(n));
        if (auto* uc = unit->getComponent<OpponentUnitController>()) uc->unitIndex = n;
        wearFlag(*unit, flag);
        myTeam.emplace_back(unit);
    }
}

void OpponentAI::start() {
    if (GlobalGameManager::isPenaltyKick) {
        startSequence(goToPosition(myTeam, GlobalGameManager::AIDestination, 1));
        return;
    }
    canChangeFormation = false;
    startSequence(changeFormation(opponentFormation, 1));
}

void OpponentAI::update() {
    if (GlobalGameManager::opponentsTurn && opponentCanShoot) {
        opponentCanShoot = false;
        ++shotsStarted_;
        startSequence(shoot());
    }
}

Sequence OpponentAI::changeFormation(int formationIndex, float speed) {
    // Other components start this move too, so the owner may be gone by the time it ends.
    const Ref<OpponentAI> self(this);
    co_await slideIntoFormation(myTeam, formationIndex, speed, -1);
    if (self) self->canChangeFormation = true;
}

Sequence OpponentAI::goToPosition(std::vector<ObjectRef> units, glm::vec3 pos, float speed) {
    return slideUnitTo(std::move(units), pos, speed);
}

Sequence OpponentAI::shoot() {
    co_return;  // the shot rule comes with shots; until then the computer's turn times out
}

}  // namespace fb
