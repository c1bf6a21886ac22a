#pragma once
// Team flags drawn in code, one distinct pattern per team id, readable inside the inscribed
// circle because units show them on a round disc.
#include <string>

#include "platform/render/Texture.h"

namespace fb {

/// Flags exist for team ids 0..teamFlagCount-1.
constexpr int teamFlagCount = 33;
/// Side of the square flag textures in pixels.
constexpr int flagSize = 128;

/// The flag of team 0..32, drawn on first use and shared afterwards; nullptr for other ids.
TexturePtr teamFlag(int teamId);
/// Plain grey flag with a faint pattern, for unknown teams.
TexturePtr neutralFlag();
/// teamFlag(id), or neutralFlag() when the id has no flag.
TexturePtr flagOrNeutral(int teamId);
/// Short invented team name, e.g. "Red Foxes"; "Guests" for ids without a flag.
std::string teamName(int teamId);

}  // namespace fb
