#pragma once
// The pieces as they are shown on the table, painted at the size they are drawn: unit faces
// marked with their side, the ball, and the soft shadow under every piece.
#include "platform/render/Texture.h"

namespace fb {

/// Sides of a match: 0 the first (home, left) side, 1 the other (a second player or the computer).
/// The side's colour (light red, dark blue), as the match display uses it.
Color sideColour(int side);

/// A unit of `side` wearing `flag` (may be null), `pixels` across: the flag in the middle and a
/// bold band round it that tells the side by colour, brightness and pattern (plain for the first
/// side, notched with white for the other), so the sides differ even in grey. Cached per
/// flag, side and size.
TexturePtr unitFace(const TexturePtr& flag, int side, int pixels);
/// The ball, `pixels` across: white with black patches, so its spin shows as it turns.
TexturePtr ballFace(int pixels);
/// 64 x 64 round shadow: black, its alpha falling off smoothly to the edge.
TexturePtr softShadow();

}  // namespace fb
