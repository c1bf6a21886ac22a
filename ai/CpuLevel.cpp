/*
 * Reads the computer's level from the settings, raises it for tournament matches, converts levels
 * to and from names and applies EASY's shot error. matchCpuLevel() builds on storedCpuLevel(),
 * which tries parseCpuLevel() before the number, and the parser compares with cpuLevelName() so
 * the names are spelled in one place.
 */
#include "ai/CpuLevel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "names/SettingsKeys.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"

namespace fb {

CpuLevel storedCpuLevel(const SettingsStore& store) {
    // A text value reads as empty through getInt's default, so look for a name first.
    if (std::optional<CpuLevel> named = parseCpuLevel(store.getString(key::CpuLevel))) return *named;
    const int n = store.getInt(key::CpuLevel, static_cast<int>(CpuLevel::Normal));
    if (n >= static_cast<int>(CpuLevel::Easy) && n <= static_cast<int>(CpuLevel::Hard)) return static_cast<CpuLevel>(n);
    return CpuLevel::Normal;
}

CpuLevel matchCpuLevel(const SettingsStore& store) {
    const int base = static_cast<int>(storedCpuLevel(store));
    if (store.getInt(key::IsTournament, 0) != 1) return static_cast<CpuLevel>(base);
    const int rounds = std::clamp(store.getInt(key::TournamentLevel, 0), 0, 2);
    // EASY (0) after two rounds gives 2, HARD; NORMAL (1) after two gives 3, capped to HARD.
    return static_cast<CpuLevel>(std::min(base + rounds, static_cast<int>(CpuLevel::Hard)));
}

const char* cpuLevelName(CpuLevel level) {
    switch (level) {
        case CpuLevel::Easy: return "EASY";
        case CpuLevel::Hard: return "HARD";
        case CpuLevel::Normal: break;
    }
    return "NORMAL";
}

std::optional<CpuLevel> parseCpuLevel(std::string_view name) {
    std::string upper(name);
    // toupper is undefined for negative char values, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (CpuLevel l : {CpuLevel::Easy, CpuLevel::Normal, CpuLevel::Hard})
        if (upper == cpuLevelName(l)) return l;
    return std::nullopt;
}

glm::vec3 withEasyError(const glm::vec3& impulse, RandomSource& rng) {
    const float a = glm::radians(rng.range(-kEasyAimError, kEasyAimError));
    const float k = rng.range(kEasyStrengthLow, 1.0f);
    const float c = std::cos(a), s = std::sin(a);
    // Turns x and y about the z axis; z is not turned, and all three are scaled by k.
    return glm::vec3(impulse.x * c - impulse.y * s, impulse.x * s + impulse.y * c, impulse.z) * k;
}

}  // namespace fb
