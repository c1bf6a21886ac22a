/*
 * Looks up a team's figures and its name by id in two constant arrays. Both lookups accept any int
 * and fall back to a fixed value outside the table, so callers can pass a stored id unchecked.
 * playerController takes x for shot strength and z for the size of the aiming arrow.
 */
#include "pieces/TeamsManager.h"

#include <array>

namespace fb {
namespace {
// Rows by team id: shot power, shot-time bonus, aim-arrow size, free flag.
constexpr std::array<glm::vec4, TeamsManager::tableSize> kTeams{{
    {7, 5, 3, 0},  {5, 6, 5, 1},  {4, 8, 2, 0},  {9, 7, 8, 0},  {9, 3, 2, 1},  {3, 10, 3, 1}, {5, 7, 4, 0},
    {4, 9, 5, 1},  {8, 3, 7, 1},  {5, 6, 2, 0},  {3, 9, 5, 0},  {5, 6, 2, 0},  {4, 8, 4, 1},  {3, 6, 6, 1},
    {9, 3, 2, 0},  {3, 10, 3, 1}, {5, 7, 4, 1},  {4, 9, 5, 1},  {8, 3, 7, 1},  {5, 6, 2, 1},  {3, 9, 5, 1},
    {5, 6, 2, 0},  {4, 8, 4, 1},  {3, 6, 6, 1},  {9, 3, 2, 1},  {3, 10, 3, 1}, {5, 7, 4, 1},  {4, 9, 5, 0},
    {8, 3, 7, 1},  {5, 6, 2, 0},  {3, 9, 5, 1},  {4, 3, 5, 0},  {5, 6, 4, 1},
}};
// In playerController, x = 3 multiplies the power by 1 + 3/35, about 1.09, and z = 0 gives an
// arrow size of 0 / 2.5 + 1.5 = 1.5.
constexpr glm::vec4 kUnknownTeam{3, 3, 0, 1};

// Keep the order in step with kTeams, since one id indexes both; a list that is too short would
// still compile, leaving null pointers at the end.
constexpr std::array<const char*, TeamsManager::tableSize> kNames = {
    "Red Foxes",     "Blue Herons",   "Golden Suns",  "Hornets",      "Sea Eagles",  "Sunset Riders",
    "Red Stars",     "Checkmates",    "Meadow Runners", "Harlequins", "Forest Arrows", "Sky Larks",
    "Royal Stags",   "Northmen",      "Pine Bears",   "Crown Owls",   "Zebras",      "Lightning",
    "Tide Runners",  "Lanterns",      "Black Comets", "Flamingos",    "River Otters", "Night Owls",
    "Crossbows",     "Star Sailors",  "Magpies",      "Tigers",       "Scarlet Knights", "Plum Dragons",
    "Road Runners",  "Thunder Bolts", "Lilac Swifts",
};
}  // namespace

glm::vec4 TeamsManager::getTeamSettings(int _teamID) {
    // Unsigned test: negative ids wrap to huge values and fall out of range too.
    const auto id = static_cast<unsigned>(_teamID);
    // Id 32 reads the last row; 33 and -1 both give kUnknownTeam.
    return id < kTeams.size() ? kTeams[id] : kUnknownTeam;
}

std::string TeamsManager::teamName(int _teamID) {
    const auto id = static_cast<unsigned>(_teamID);
    return id < kNames.size() ? kNames[id] : "Guests";
}

}  // namespace fb
