#pragma once
// Lines of text in the game's type (DejaVu Sans through SDL2_ttf) as coverage masks, for
// pictures made in code that carry words (result badges, the goal banner), and the fonts
// behind them, opened once and shared by every picture of text.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

typedef struct _TTF_Font TTF_Font;

namespace fb {

namespace late {
struct Ttf;
}

/// One line of text: alpha coverage 0..255, one byte a pixel, row 0 at the top.
struct TextCoverage {
    glm::ivec2 size{0, 0};
    std::vector<uint8_t> alpha;
    uint8_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= size.x || y >= size.y ? 0 : alpha[static_cast<size_t>(y) * size.x + x];
    }
};

/// The face at `points`, bold or regular, its letters grown by `outline` pixels when > 0,
/// borrowed for one thread's use. Fonts are opened the first time they are asked for and kept
/// while screens use them (closeUnused), so opening the file and reading its tables is paid once
/// per face and outline however many sizes and lines use it: an idle font of another size is
/// set to this one (SDL_ttf then renders as from a font opened at it); threads asking at the
/// same time get fonts of their own. With `regularIfNoBold` a bold face that cannot be opened gives
/// the regular one. Null (with a log line) when SDL2_ttf or the font cannot be loaded.
class FontLease {
public:
    FontLease(int points, bool bold, int outline = 0, const std::string& fontDir = FLICKBALL_FONT_DIR,
              bool regularIfNoBold = false);
    ~FontLease();
    FontLease(const FontLease&) = delete;
    FontLease& operator=(const FontLease&) = delete;
    TTF_Font* get() const { return font_; }
    /// SDL2_ttf's functions; valid while get() is not null.
    const late::Ttf& lib() const { return *ttf_; }

    /// Fonts opened since the process started.
    static int fontsOpened();
    /// Fonts open now (in use or idle).
    static int fontsOpen();
    /// A new scene's lines start: the fonts they borrow from now on are its fonts.
    static void beginScene();
    /// Once a scene's lines are made, fonts it did not borrow are closed, and of those it did one
    /// of each is kept (the rest were for workers making lines side by side); they open again
    /// when asked for.
    static void closeUnused();

private:
    const late::Ttf* ttf_ = nullptr;
    TTF_Font* font_ = nullptr;
    std::string key_;  // face and outline
    int points_ = 0;
};

/// Renders `text` at `points` in DejaVu Sans, bold or regular. With `outline` > 0 the letters are
/// grown by that many pixels all round (FreeType's stroker), in a box that much larger each side,
/// so it lies centred under the plain line. Empty (with a log line) when the font cannot be opened.
TextCoverage rasterizeText(const std::string& text, int points, bool bold, int outline = 0,
                           const std::string& fontDir = FLICKBALL_FONT_DIR);

/// Width and line height in pixels of `text` at `points`; (0, 0) when the font cannot be opened.
glm::ivec2 measureTextLine(const std::string& text, int points, bool bold, const std::string& fontDir = FLICKBALL_FONT_DIR);

}  // namespace fb
