#pragma once
// How well the computer plays: EASY (the rule of its shot with an error on aim and strength),
// NORMAL (the rule as it is) and HARD (a search over simulated shots, see ShotSearch.h).
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace fb {

class RandomSource;
class SettingsStore;

enum class CpuLevel { Easy = 0, Normal = 1, Hard = 2 };

/// The level stored under "CpuLevel": 0 EASY, 1 NORMAL, 2 HARD (or one of those names, as
/// `--set CpuLevel=HARD` stores it). Absent or anything else is NORMAL.
CpuLevel storedCpuLevel(const SettingsStore& store);
/// The level of the current match: the stored one, and in a tournament one level harder for each
/// round already played ("TorunamentLevel"), up to HARD.
CpuLevel matchCpuLevel(const SettingsStore& store);
/// "EASY", "NORMAL" or "HARD".
const char* cpuLevelName(CpuLevel level);
/// The level named (any letter case), if it is one.
std::optional<CpuLevel> parseCpuLevel(std::string_view name);

/// EASY's error: the aim turned by up to `kEasyAimError` degrees either way and the strength
/// scaled by kEasyStrengthLow..1, both drawn from `rng` (aim first).
constexpr float kEasyAimError = 30.0f;
constexpr float kEasyStrengthLow = 0.4f;
glm::vec3 withEasyError(const glm::vec3& impulse, RandomSource& rng);

}  // namespace fb
