#pragma once
// The saved game as a whole: what a fresh data folder starts with, and the reset of the settings
// screen, which deletes the player's progress and settings but keeps what belongs to the install.
#include <span>
#include <string_view>

namespace fb {

class SettingsStore;

namespace SavedGame {

/// The keys a reset keeps. Not progress but the install's own records: the answer to the advert
/// consent form (asked once, and a legal answer, not a game choice), the store selector's one-time
/// clean-up markers (it would clean again), the launch statistics already sent (they would be sent
/// twice), the rating prompts' state (a player who rated or declined is not asked again) and the
/// time of the last advert (the spacing between adverts holds across a reset).
std::span<const std::string_view> keptByReset();

/// Deletes every other setting in one commit (coins, wins, bought teams and formations, the
/// tournament, the match choices, the volumes, the aim guide and the name) and makes the
/// tutorial due again, as on a fresh data folder.
void reset(SettingsStore& store);

/// On a store that holds nothing (a fresh data folder), marks the first match's tutorial due.
/// True when it did.
bool markFresh(SettingsStore& store);

}  // namespace SavedGame
}  // namespace fb
