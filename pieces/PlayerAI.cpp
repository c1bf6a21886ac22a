/*
 * Prepares the human sides when the scene starts: start() calls init(), which reads the stored
 * formation and flag and fills the static team lists, then starts the slides that work on those
 * lists. The second side is handled only when gameMode is 1; otherwise its static values keep
 * whatever they held before. The moves themselves come from UnitMoves.
 */
#include "pieces/PlayerAI.h"

#include <string>
#include <utility>

#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/MatchState.h"
#include "pieces/UnitMoves.h"
#include "pieces/playerController.h"
#include "pieces/FormationManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/store/SettingsStore.h"

namespace fb {

std::vector<ObjectRef> PlayerAI::numberSide(const char* tag, const char* namePrefix, int flagId) const {
    std::vector<ObjectRef> side;
    const TexturePtr flag = flagFor(availableFlags, flagId, neutralFlag);
    int k = 0;
    for (GameObject* unit : GameObject::findGameObjectsWithTag(tag)) {
        // Unit numbers start at 1, while the list position, which picks the formation slot, starts
        // at 0; playerController subtracts 1 again when it reports a release to the link.
        ++k;
        unit->setName(namePrefix + std::to_string(k));
        if (auto* pc = unit->getComponent<playerController>()) pc->unitIndex = k;
        wearFlag(*unit, flag);
        side.emplace_back(unit);
    }
    return side;
}

void PlayerAI::init() {
    const SettingsStore& store = Engine::current().settings();
    playerFormation = FormationManager::storedFormation(store.getInt(key::PlayerFormation, 0));
    playerFlag = store.getInt(key::PlayerFlag, 0);
    playerTeam = numberSide(tag::Player, "PlayerUnit-", playerFlag);

    if (MatchState::gameMode != 1) return;
    player2Formation = FormationManager::storedFormation(store.getInt(key::Player2Formation, 0));
    player2Flag = store.getInt(key::Player2Flag, 1);
    player2Team = numberSide(tag::Player2, "Player2Unit-", player2Flag);
}

void PlayerAI::start() {
    // Must come before the slides, because they take their own copies of the lists that init()
    // fills.
    init();
    // goToPosition moves only the first unit of the list, so a penalty start leaves the rest of
    // the side unmoved here.
    if (MatchState::isPenaltyKick)
        startSequence(goToPosition(playerTeam, MatchState::playerDestination, 1));
    else
        startSequence(changeFormation(playerTeam, playerFormation, 1, +1));

    if (MatchState::gameMode != 1) return;
    if (MatchState::isPenaltyKick)
        startSequence(goToPosition(player2Team, MatchState::AIDestination, 1));
    else
        startSequence(changeFormation(player2Team, player2Formation, 1, -1));
}

Sequence PlayerAI::changeFormation(std::vector<ObjectRef> _team, int _formationIndex, float _speed, int _dir) {
    return slideIntoFormation(std::move(_team), _formationIndex, _speed, _dir);
}

Sequence PlayerAI::goToPosition(std::vector<ObjectRef> unit, glm::vec3 pos, float _speed) {
    return slideUnitTo(std::move(unit), pos, _speed);
}

}  // namespace fb
