#pragma once
// A 5x7 pixel font of our own for text baked into textures (result badges, banners):
// A-Z (lower case drawn as upper case), 0-9, space and ! ? . , - + : ' / = ( ).
#include <string>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"

namespace fb::PixelFont {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
/// Font pixels between characters, and between lines.
constexpr int kCharGap = 1;
constexpr int kLineGap = 2;

/// True when `c` has its own glyph (others are drawn as '?').
bool hasGlyph(char c);
/// Size in texture pixels of `text` at `scale` (texture pixels per font pixel, usually 2-12); '\n' starts a line.
glm::ivec2 measure(const std::string& text, int scale);
/// Draws `text` with its top-left corner at (x, y), blended over what is there; `bold` widens each
/// stroke by that many texture pixels to the right (0..scale/2 keeps letters apart).
void drawText(Texture& tex, int x, int y, const std::string& text, int scale, const Color& color, int bold = 0);

}  // namespace fb::PixelFont
