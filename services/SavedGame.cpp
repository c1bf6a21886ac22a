/*
 * Clears the store by exclusion: reset() deletes each key that kKept does not name, so a newly
 * added setting is wiped unless it is listed there.
 */
#include "services/SavedGame.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "names/SettingsKeys.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/store/SettingsStore.h"

namespace fb::SavedGame {
namespace {
constexpr std::array<std::string_view, 12> kKept = {
    kAdsConsentKey,
    key::DataWasCleaned,
    key::DataWasCleaned1,
    key::DataWasCleaned2,
    key::FirstOpenDate,
    key::RetentionDay,
    key::LogTimesPlayed,
    key::TimesPlayedCount,
    key::GameOpenCounter,
    key::RemindRating,
    key::IsAppRated,
    key::LastAdViewedDateTime,
};
}  // namespace

std::span<const std::string_view> keptByReset() { return kKept; }

void reset(SettingsStore& store) {
    // The keys are collected before the loop, so deleting does not disturb the list being walked.
    const std::vector<std::string> keys = store.keys();
    store.transaction([&] {
        for (const std::string& k : keys)
            if (std::find(kKept.begin(), kKept.end(), k) == kKept.end()) store.deleteKey(k);
        // Has to follow the loop: this key is not in kKept, so an earlier write would be deleted.
        store.setInt(key::FirstMatchTutorial, 1);
    });
}

bool markFresh(SettingsStore& store) {
    if (!store.keys().empty()) return false;
    store.setInt(key::FirstMatchTutorial, 1);
    return true;
}

}  // namespace fb::SavedGame
