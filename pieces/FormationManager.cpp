/*
 * Answers formation lookups from constant tables indexed by formation and unit. Position, info and
 * name lookups each handle a bad id with their own fallback, while storedFormation clamps a saved
 * id to the nearest end.
 */
#include "pieces/FormationManager.h"

#include <array>

namespace fb {
namespace {
constexpr int kFormations = 5;
constexpr int kUnits = 5;

// (x, dy) per unit on the first side's half; unit 0 is the goalkeeper.
constexpr std::array<std::array<glm::vec2, kUnits>, kFormations> kSpots{{
    {{{-15, 0}, {-10, 5}, {-10, -5}, {-4.5f, 2}, {-4.5f, -2}}},       // 1-2-2
    {{{-14, 0}, {-9.5f, 0}, {-7, 3.5f}, {-7, -3.5f}, {-3, 0}}},       // 1-3-1
    {{{-15, 0}, {-11, 3.5f}, {-11, -3.5f}, {-6, 0}, {-3, 0}}},        // 1-2-1-1
    {{{-14, 0}, {-11, 5.5f}, {-11, 2}, {-11, -2}, {-11, -5.5f}}},     // 1-4-0
    {{{-15, 0}, {-12.5f, 2.5f}, {-9, 4.5f}, {-5, 5.5f}, {-1.5f, 5.5f}}},  // 1-1-1-1-1
}};

// (x, free flag, 0, 0) per formation.
constexpr std::array<glm::vec4, kFormations> kInfo{{
    {100, 1, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}, {200, 0, 0, 0}, {300, 0, 0, 0},
}};
constexpr glm::vec4 kUnknownInfo{300, 0, 0, 0};
}  // namespace

glm::vec3 FormationManager::getPositionInFormation(int _formationIndex, int _UnitIndex) {
    if (_formationIndex < 0 || _formationIndex >= kFormations || _UnitIndex < 0 || _UnitIndex >= kUnits)
        return {0, 0, 0};
    const glm::vec2 spot = kSpots[_formationIndex][_UnitIndex];
    // Formation 1, unit 2 is stored as (-7, 3.5) and comes back as (-7, 2.75, -0.5).
    return {spot.x, spot.y + yFixer, fixedZ};
}

glm::vec4 FormationManager::getFormationInfo(int _formationID) {
    // A negative id wraps to a huge unsigned value, so the single size comparison rejects both
    // ends.
    const auto id = static_cast<unsigned>(_formationID);
    return id < kInfo.size() ? kInfo[id] : kUnknownInfo;
}

std::string FormationManager::getFormationString(int _formationID) {
    switch (_formationID) {
        case 1: return "1-3-1";
        case 2: return "1-2-1-1";
        case 3: return "1-4-0";
        case 4: return "1-1-1-1-1";
        default: return "1-2-2";
    }
}

int FormationManager::storedFormation(int value) {
    if (value < 0) return 0;
    // With formations at 5, a stored 7 becomes 4. Keep formations equal to kFormations: a larger
    // count would let through ids that getPositionInFormation answers with (0, 0, 0).
    return value >= formations ? formations - 1 : value;
}

}  // namespace fb
