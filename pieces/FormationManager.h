#pragma once
// The constant table of formations: a spot per unit, a display name and a free-or-locked record.
#include <string>

#include <glm/glm.hpp>

namespace fb {

class FormationManager {
public:
    static inline int formations = 5;
    static inline float fixedZ = -0.5f;
    static inline float yFixer = -0.75f;

    /// Spot (x, dy + yFixer, fixedZ) on the first side's half; (0, 0, 0) when either index is outside 0..4.
    static glm::vec3 getPositionInFormation(int _formationIndex, int _UnitIndex);
    /// (x, y free flag, 0, 0); ids outside 0..4 give (300, 0, 0, 0).
    static glm::vec4 getFormationInfo(int _formationID);
    /// "1-2-2", "1-3-1", "1-2-1-1", "1-4-0", "1-1-1-1-1"; any other id gives "1-2-2".
    static std::string getFormationString(int _formationID);
    /// A formation id read from the store, brought into 0..formations-1 (the nearest formation), so a
    /// damaged value never stacks a whole side on one spot.
    static int storedFormation(int value);
};

}  // namespace fb
