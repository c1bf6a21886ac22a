#pragma once
// The player's own settings as the settings screen writes them and the game reads them: the music
// and sound volumes and the player's name. A stored value the game would not have written (another
// type, out of range, a name with a control character) reads as the default.
#include <string>
#include <string_view>

namespace fb {

class AudioSystem;
class SettingsStore;

namespace PlayerSettings {

/// Volumes are whole per cents; the default is full volume (the game's own mix).
inline constexpr int kFullVolume = 100;
/// Longest name, in characters (code points), whatever the script.
inline constexpr int kNameLength = 16;

/// The stored music volume, 0 to 100; absent or anything else reads as 100.
int musicVolume(const SettingsStore& store);
/// The stored volume of every other sound (clicks, kicks, whistles, the crowd), 0 to 100.
int soundVolume(const SettingsStore& store);
/// Stores a volume, clamped to 0..100.
void setMusicVolume(SettingsStore& store, int percent);
void setSoundVolume(SettingsStore& store, int percent);
/// Sets the music and sound groups of `audio` from the stored volumes.
void applyVolumes(const SettingsStore& store, AudioSystem& audio);

/// Whether a character may be part of a name: letters and signs of any script, but no control
/// characters (C0, DEL, C1), no line or paragraph separators and none of the bidirectional
/// controls that would turn the text around a name shown to someone else.
bool allowedInName(char32_t c);
/// Valid UTF-8 of 1 to kNameLength characters, all allowed, not only spaces, no space at either end.
bool validName(std::string_view name);
/// The stored name; empty when there is none or it is not a valid name.
std::string playerName(const SettingsStore& store);
/// Stores `name` with the spaces at its ends taken off; an empty one deletes the stored name.
/// False, and nothing stored, when what is left is not a valid name.
bool setPlayerName(SettingsStore& store, std::string_view name);

}  // namespace PlayerSettings
}  // namespace fb
