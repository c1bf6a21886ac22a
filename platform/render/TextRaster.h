#pragma once
// Lines of text in the game's type (DejaVu Sans through SDL2_ttf) as coverage masks, for
// pictures made in code that carry words (result badges, the goal banner).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace fb {

/// One line of text: alpha coverage 0..255, one byte a pixel, row 0 at the top.
struct TextCoverage {
    glm::ivec2 size{0, 0};
    std::vector<uint8_t> alpha;
    uint8_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= size.x || y >= size.y ? 0 : alpha[static_cast<size_t>(y) * size.x + x];
    }
};

/// Renders `text` at `points` in DejaVu Sans, bold or regular. With `outline` > 0 the letters are
/// grown by that many pixels all round (FreeType's stroker), in a box that much larger each side,
/// so it lies centred under the plain line. Empty (with a log line) when the font cannot be opened.
TextCoverage rasterizeText(const std::string& text, int points, bool bold, int outline = 0,
                           const std::string& fontDir = FLICKBALL_FONT_DIR);

/// Width and line height in pixels of `text` at `points`; (0, 0) when the font cannot be opened.
glm::ivec2 measureTextLine(const std::string& text, int points, bool bold, const std::string& fontDir = FLICKBALL_FONT_DIR);

}  // namespace fb
