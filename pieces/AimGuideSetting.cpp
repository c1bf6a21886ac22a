/*
 * Reads and writes the aim guide choice as an integer, and decides from it and the kind of match
 * whether the guide shows.
 */
#include "pieces/AimGuideSetting.h"

#include "names/SettingsKeys.h"
#include "platform/store/SettingsStore.h"

namespace fb {

AimGuideChoice storedAimGuide(const SettingsStore& store) {
    const int v = store.getInt(key::AimGuide, static_cast<int>(AimGuideChoice::AgainstEasy));
    // Only 0 to 2 are cast; a stored 7 or -1 falls through to the default.
    if (v >= static_cast<int>(AimGuideChoice::Never) && v <= static_cast<int>(AimGuideChoice::AgainstEasy))
        return static_cast<AimGuideChoice>(v);
    return AimGuideChoice::AgainstEasy;
}

void storeAimGuide(SettingsStore& store, AimGuideChoice choice) { store.setInt(key::AimGuide, static_cast<int>(choice)); }

bool aimGuideShown(AimGuideChoice mine, bool againstComputer, bool easyComputer, std::optional<AimGuideChoice> peer) {
    // Once a peer's choice is given, againstComputer and easyComputer no longer matter.
    if (peer) return mine == AimGuideChoice::Always && *peer == AimGuideChoice::Always;
    if (!againstComputer) return mine == AimGuideChoice::Always;
    return mine == AimGuideChoice::Always || (mine == AimGuideChoice::AgainstEasy && easyComputer);
}

}  // namespace fb
