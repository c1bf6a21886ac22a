#pragma once
// Kick-off trials on the real game scene: one full-power shot from the kick-off, played out,
// goal or no goal. The first side's shots are flicks through the pointer, as a player makes
// them; the computer's are its own shot at its level, taken when the first side lets its
// opening turn run out. Shared by the kick-off test and bench/kickoff.cpp, which prints the table.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ai/CpuLevel.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/FormationManager.h"
#include "pieces/PlayerAI.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/RigidBody.h"
#include "scenes/SceneList.h"

namespace fb::kickoff {

/// The set-up screen's team for both sides unless a trial says otherwise (Blue Herons, power 5).
constexpr int kDefaultTeam = 1;

/// The first side's most advanced units in a formation: those within half a unit of the
/// foremost, the ones a player takes the kick-off with.
inline std::vector<int> frontUnits(int formation) {
    float front = -1e9f;
    for (int u = 0; u < 5; ++u) front = std::max(front, FormationManager::getPositionInFormation(formation, u).x);
    std::vector<int> units;
    for (int u = 0; u < 5; ++u)
        if (FormationManager::getPositionInFormation(formation, u).x >= front - 0.5f) units.push_back(u);
    return units;
}

/// RuledOut: the ball went in straight from the kick-off and the goal did not count.
enum class Outcome { Goal, OwnGoal, RuledOut, NoGoal };

struct Trial {
    int kickerFormation = 0;
    int defenderFormation = 0;
    int team = kDefaultTeam;  ///< both sides' team
    uint32_t seed = 1;
};

namespace detail {
using G = GlobalGameManager;

inline Harness& open(Harness& h, const Trial& t, bool computerKicks, CpuLevel level) {
    registerGameScenes();
    h.renderer().setRecording(false);
    SettingsStore& s = h.settings();
    s.setInt(key::GameMode, 0);
    s.setInt(key::PlayerFlag, t.team);
    s.setInt(key::Player2Flag, t.team);
    s.setInt(key::OpponentFlag, t.team);
    s.setInt(key::PlayerFormation, computerKicks ? t.defenderFormation : t.kickerFormation);
    s.setInt(key::OpponentFormation, computerKicks ? t.kickerFormation : t.defenderFormation);
    s.setInt(key::CpuLevel, static_cast<int>(level));
    h.loadScene(scene::Game);
    return h;
}

inline bool piecesAtRest() {
    for (GameObject* o : {GameObject::findWithTag(tag::Ball)})
        if (auto* rb = o ? o->getComponent<RigidBody>() : nullptr)
            if (glm::length(rb->velocity()) > 0.05f) return false;
    return true;
}

// Plays the kick-off shot out: until the ball is in a goal, or it has stopped after the
// hand-over, or the next side has shot.
inline Outcome playOut(Harness& h, bool firstSideKicked) {
    auto otherShots = [&] {
        return firstSideKicked ? G::opponentShoots + G::opponentPasses : G::playerShoots + G::playerPasses;
    };
    const int before = otherShots();
    h.stepUntil([&] { return G::goalHappened || (!G::shootHappened && piecesAtRest()) || otherShots() != before; },
                60 * 12);
    if (!G::goalHappened) return Outcome::NoGoal;
    if (G::playerGoals + G::opponentGoals == 0) return Outcome::RuledOut;
    const bool firstSideScored = G::playerGoals > 0;
    return firstSideScored == firstSideKicked ? Outcome::Goal : Outcome::OwnGoal;
}
}  // namespace detail

/// The first side kicks off: unit `unit` of its formation is pressed on its centre and dragged
/// straight away from the ball (turned by `aimDegrees`) past full power, then let go.
inline Outcome humanFlick(const Trial& t, int unit, float aimDegrees) {
    using detail::G;
    HarnessOptions o;
    o.seed = t.seed;
    Harness h(std::move(o));
    detail::open(h, t, false, CpuLevel::Normal);
    // The start sequence hands the first turn over; the side has slid into formation after 1 s.
    h.stepSeconds(1.2);
    if (!G::playersTurn || unit < 0 || unit >= static_cast<int>(PlayerAI::playerTeam.size())) return Outcome::NoGoal;
    GameObject* u = PlayerAI::playerTeam[static_cast<size_t>(unit)].get();
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    if (!u || !ball) return Outcome::NoGoal;
    const glm::vec3 at = u->transform().position();
    glm::vec2 toBall = glm::normalize(glm::vec2(ball->transform().position() - at));
    const float a = glm::radians(aimDegrees);
    toBall = {toBall.x * std::cos(a) - toBall.y * std::sin(a), toBall.x * std::sin(a) + toBall.y * std::cos(a)};
    // Well past the longest drag (3 units): the shot is at full power.
    const glm::vec3 pull = at - glm::vec3(toBall, 0.0f) * (G::maxDistance + 0.5f);
    h.drag(h.screenOf(at), h.screenOf(pull), 10);
    if (G::playerShoots != 1) return Outcome::NoGoal;  // the flick did not go (it should)
    return detail::playOut(h, true);
}

/// The computer kicks off at `level`: the first side lets its opening turn run out, then the
/// computer plays its own shot.
inline Outcome computerShot(const Trial& t, CpuLevel level) {
    using detail::G;
    HarnessOptions o;
    o.seed = t.seed;
    Harness h(std::move(o));
    detail::open(h, t, true, level);
    if (!h.stepUntil([] { return G::opponentsTurn && !G::goalHappened; }, 60 * 40)) return Outcome::NoGoal;
    if (!h.stepUntil([] { return G::opponentShoots + G::opponentPasses > 0; }, 60 * 5)) return Outcome::NoGoal;
    return detail::playOut(h, false);
}

/// Aims of a player's "straight" flick: a hand is never exact, so a spread of a few degrees.
inline const std::vector<float>& straightAims() {
    static const std::vector<float> aims{-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
    return aims;
}

}  // namespace fb::kickoff
