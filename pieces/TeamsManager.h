#pragma once
// The constant table of teams: shot power, shot-time bonus, aim-arrow size, free flag, and name.
#include <string>

#include <glm/glm.hpp>

namespace fb {

class TeamsManager {
public:
    static constexpr int teams = 11;
    /// Rows in the table (ids 0..32).
    static constexpr int tableSize = 33;
    /// (x power 3..9, y shot-time bonus s, z aim size, w free flag); ids outside 0..32 give (3, 3, 0, 1).
    static glm::vec4 getTeamSettings(int _teamID);
    /// The team's short name, e.g. "Blue Herons" for 1, shown under its flag; "Guests" for ids outside 0..32.
    static std::string teamName(int _teamID);
};

}  // namespace fb
