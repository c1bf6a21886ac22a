#pragma once
// The player's choice for the aim guide (the dotted line of the ball's path while aiming), as the
// settings screen stores it under "AimGuide".
#include <optional>

namespace fb {

class SettingsStore;

enum class AimGuideChoice {
    Never = 0,        ///< no guide
    Always = 1,       ///< in every match (in a two-player or online match only when both chose it)
    AgainstEasy = 2,  ///< against the computer at EASY only: the default
};

/// The stored choice; absent or anything else reads as AgainstEasy.
AimGuideChoice storedAimGuide(const SettingsStore& store);
void storeAimGuide(SettingsStore& store, AimGuideChoice choice);

/// Whether a match shows the guide. Against the computer: Always, or AgainstEasy when the
/// computer plays at EASY. Two people on one machine share its one choice, so it shows only on
/// Always; in an online match both players' choices must be Always (`peer`: the other one's).
bool aimGuideShown(AimGuideChoice mine, bool againstComputer, bool easyComputer,
                   std::optional<AimGuideChoice> peer = std::nullopt);

}  // namespace fb
