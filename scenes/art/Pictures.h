#pragma once
// Pictures drawn in code: match-result badges, the goal banner, grass, and small white
// shapes (tick, lock, arrow, ring, circle) meant to be tinted by the material colour.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"

namespace fb {

/// Match results, in the order resultPicture() takes them.
enum class MatchResultPicture { YouWin = 0, YouLose = 1, PlayerOneWins = 2, PlayerTwoWins = 3, Draw = 4 };
constexpr int resultPictureCount = 5;

/// The words on a picture, in the game's bold type (rasterizeText at `points`): each line and
/// the top-left of its plain letters' box in the picture, and the letters' colour.
struct PictureWords {
    struct Line {
        std::string text;
        glm::ivec2 at{0, 0};
    };
    std::vector<Line> lines;
    int points = 0;
    Color fill;
};

/// 768x192 badge: 0 "YOU WIN", 1 "YOU LOSE", 2 "PLAYER 1 WINS", 3 "PLAYER 2 WINS", 4 "DRAW" (the
/// two-player ones on two lines); other indices give DRAW. Drawn on first use, shared after.
TexturePtr resultPicture(int index);
PictureWords resultPictureWords(int index);
/// 1024x256 ribbon with "GOAL!".
TexturePtr goalBanner();
PictureWords goalBannerWords();
/// 512x256 mown grass, ten stripes across the width, no markings (the scene draws those).
TexturePtr pitchTexture();
/// 64x64 green tick with a white rim.
TexturePtr tickMark();
/// 64x64 padlock, gold body and grey shackle.
TexturePtr lockIcon();
/// 256x64 white arrow pointing +x (tail at x=0), soft edges, fading towards the tail.
TexturePtr arrowTexture();
/// 128x128 white ring, outer radius 62 px, 10 px wide.
TexturePtr ringTexture();
/// 128x128 white filled circle whose last 8 px fade out.
TexturePtr circleTexture();

}  // namespace fb
