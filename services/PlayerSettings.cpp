/*
 * Guards the player's volumes and name both when they are written and when they are read back.
 * Volumes are clamped on the way in; names are trimmed, then decoded and checked one code point at
 * a time. Setting a volume only stores it: applyVolumes() has to run afterwards for the audio
 * groups to follow.
 */
#include "services/PlayerSettings.h"

#include <algorithm>
#include <optional>

#include "names/SettingsKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/store/SettingsStore.h"

namespace fb::PlayerSettings {
namespace {

int volumeAt(const SettingsStore& store, const char* key) {
    // A text value reads as the default too: getInt gives `def` for it.
    const int v = store.getInt(key, kFullVolume);
    // Out of range means the default, not the nearest limit: a stored -5 reads as 100, although
    // setMusicVolume() would turn -5 into 0.
    return v >= 0 && v <= kFullVolume ? v : kFullVolume;
}

// The next code point of strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF),
// advancing `at`; none for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view s, size_t& at) {
    // The caller guarantees at < s.size(). On failure `at` stays where it was.
    const unsigned char lead = static_cast<unsigned char>(s[at]);
    int extra = 0;
    // `least` is the smallest value that needs the sequence's length, which exposes overlong
    // forms: C0 80 decodes to 0, below 0x80, and is refused. C3 A9 gives (3 << 6) | 0x29 = 0xE9
    // and passes.
    char32_t cp = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
        // A stray continuation byte (80 to BF) or a lead of F8 and above.
        return std::nullopt;
    }
    if (at + extra >= s.size()) return std::nullopt;  // cut short
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[at + i]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    at += static_cast<size_t>(extra) + 1;
    return cp;
}

// Strips U+0020 only; a no-break space at an end stays and counts as a character.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

int musicVolume(const SettingsStore& store) { return volumeAt(store, key::MusicVolume); }
int soundVolume(const SettingsStore& store) { return volumeAt(store, key::SoundVolume); }

void setMusicVolume(SettingsStore& store, int percent) {
    store.setInt(key::MusicVolume, std::clamp(percent, 0, kFullVolume));
}

void setSoundVolume(SettingsStore& store, int percent) {
    store.setInt(key::SoundVolume, std::clamp(percent, 0, kFullVolume));
}

void applyVolumes(const SettingsStore& store, AudioSystem& audio) {
    // Dividing by a float matters: 40 becomes 0.4, where whole-number division would give 0 for
    // everything below 100.
    audio.setGroupVolume(AudioGroup::Music, musicVolume(store) / static_cast<float>(kFullVolume));
    audio.setGroupVolume(AudioGroup::Effects, soundVolume(store) / static_cast<float>(kFullVolume));
}

bool allowedInName(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
    if (c == 0x2028 || c == 0x2029) return false;             // line and paragraph separators
    // Bidirectional marks, embeddings, overrides and isolates.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return false;
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool validName(std::string_view name) {
    // A name of spaces alone trims to nothing, so it differs from its trimmed form and fails here.
    if (name.empty() || name != trimSpaces(name)) return false;
    int count = 0;
    for (size_t at = 0; at < name.size();) {
        const std::optional<char32_t> c = nextCodePoint(name, at);
        // The limit counts code points, not bytes: sixteen three-byte characters take 48 bytes and
        // pass. The test of `c` must come first, as the others read its value.
        if (!c || !allowedInName(*c) || ++count > kNameLength) return false;
    }
    return true;
}

std::string playerName(const SettingsStore& store) {
    std::string name = store.getString(key::PlayerName, "");
    return validName(name) ? name : std::string();
}

bool setPlayerName(SettingsStore& store, std::string_view name) {
    const std::string_view trimmed = trimSpaces(name);
    if (trimmed.empty()) {
        // Removing the key makes playerName() return its empty default; clearing the name counts
        // as success.
        store.deleteKey(key::PlayerName);
        return true;
    }
    if (!validName(trimmed)) return false;
    store.setString(key::PlayerName, trimmed);
    return true;
}

}  // namespace fb::PlayerSettings
