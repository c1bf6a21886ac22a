/*
 * Builds dressed text from plain drawText calls, back to front: four outline copies, the shadow,
 * then the letters, each doubled when bold, so one line can take up to twelve calls.
 */
#include "platform/render/RenderBackend.h"

#include <cmath>

namespace fb {

void RenderBackend::drawStyledText(const std::string& text, float pixelHeight, const Color& color,
                                   const TextStyle& style, glm::vec2 anchor, TextAlign align, float rotationDegrees) {
    // At 90 degrees an offset of one pixel along the line becomes (0, -1), which is up on screen.
    const float a = rotationDegrees * 0.0174532925f;
    const float c = std::cos(a), s = std::sin(a);
    // Text frame (x along the line, y down) to screen pixels, turned counter-clockwise.
    auto at = [&](glm::vec2 d) { return anchor + glm::vec2{d.x * c + d.y * s, -d.x * s + d.y * c}; };
    // Text 20 pixels tall gets its bold copy 1 pixel further along the line.
    const float bolden = pixelHeight * 0.05f;
    auto pass = [&](glm::vec2 offset, const Color& col) {
        if (col.a <= 0.0f) return;
        drawText(text, pixelHeight, col, at(offset), align, rotationDegrees);
        if (style.bold) drawText(text, pixelHeight, col, at(offset + glm::vec2{bolden, 0.0f}), align, rotationDegrees);
    };
    if (style.outline) {
        const float o = style.outlineWidth;
        for (const glm::vec2 d : {glm::vec2{-o, o}, glm::vec2{o, o}, glm::vec2{-o, -o}, glm::vec2{o, -o}})
            pass(d, *style.outline);
    }
    if (style.shadow) pass(style.shadowOffset, *style.shadow);
    pass({0.0f, 0.0f}, color);
}

}  // namespace fb
