#pragma once
// The short code a host shows and a joiner types: six characters from digits and capitals
// with the look-alikes left out (no 0 or O, no 1, I or L), so a code read off a screen is
// typed right.
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/Random.h"

namespace fb::online {

constexpr std::string_view kMatchCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr size_t kMatchCodeLength = 6;

/// A new code, every character equally likely, drawn from `random`.
std::string newMatchCode(RandomSource& random);
/// A new code drawn from the system's entropy (what a real host uses).
std::string newMatchCode();

/// Whether `code` is a code exactly as newMatchCode makes them.
bool isMatchCode(std::string_view code);

struct TypedCode {
    std::optional<std::string> code;  ///< in its canonical form
    std::string error;                ///< one line for the player otherwise
};
/// Reads a code as a player typed it: spaces and dashes are ignored, small letters count as
/// capitals; anything else outside the alphabet is refused with the reason.
TypedCode readMatchCode(std::string_view typed);

}  // namespace fb::online
