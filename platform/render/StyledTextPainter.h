#pragma once
// The picture of a dressed line of text (an outline, a drop shadow, or both, under its letters)
// in straight ARGB, painted on the CPU from the letters' own coverage, so any thread may paint one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Color.h"

namespace fb {

// A dressed line in whole pixels at the rendered size, so near sizes share one picture.
struct StyledSpec {
    int points = 1;
    bool bold = false;
    Color color;
    int radius = 0;  // outline width; 0 for none
    Color outline;
    bool shadow = false;
    Color shadowColor;
    int sx = 0, sy = 0;
};

// The picture of a dressed line as straight ARGB; any thread may make one.
struct StyledPicture {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    int textWidth = 0, textHeight = 0;
    int padLeft = 0, padTop = 0;
};

/// Paints `text` as `spec` says, in the faces of `fontDir` (fonts borrowed from FontLease). False
/// when the face cannot be opened; an empty picture when the line draws nothing. Any thread.
bool paintStyled(const std::string& text, const StyledSpec& spec, const std::string& fontDir, StyledPicture& out);

}  // namespace fb
