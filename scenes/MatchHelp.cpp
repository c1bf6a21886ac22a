#include "scenes/MatchHelp.h"

#include "ai/CpuLevel.h"
#include "names/ObjectNames.h"
#include "pieces/AimGuide.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "scenes/TableLayout.h"

namespace fb::matchkit {

void aimGuide() {
    auto& o = GameObject::create(object::BallPathGuide);
    // Over the table, the shadows and the power circle; under the arrows and the pieces.
    o.transform().setPosition({0.0f, table::centreY, table::pieceZ + 0.04f});
    auto& guide = o.addComponent<AimGuide>();
    guide.material.color = Color(1.0f, 1.0f, 1.0f, 0.9f);
    // The level the computer plays this match at (a tournament's round included).
    guide.easyComputer = matchCpuLevel(Engine::current().settings()) == CpuLevel::Easy;
}

}  // namespace fb::matchkit
