/*
 * Sizes a line of text in pixels from its object's scale, skips lines that are too small or fully
 * clear, and sends the rest to the backend, plain or styled.
 */
#include "platform/render/TextMesh.h"

#include <cmath>

namespace fb {

void TextMesh::draw(RenderContext& ctx) {
    if (text.empty() || characterSize <= 0.0f) return;
    const float pixelHeight = characterSize * std::abs(ctx.objectScale().y) * ctx.pixelsPerUnit();
    if (pixelHeight < 1.0f) return;
    const Color c = color * material.color;
    if (c.a <= 0.0f) return;
    if (!bold && !shadowColor) {
        ctx.backend().drawText(text, pixelHeight, c, ctx.objectToPixels().origin, alignment, ctx.objectAngleDegrees());
        return;
    }
    TextStyle style;
    style.bold = bold;
    if (shadowColor) {
        // Pixels in the line's own frame, y down.
        const float perUnit = pixelHeight / characterSize;
        style.shadow = shadowColor->withAlpha(shadowColor->a * c.a);
        // Negated because world y points up and pixel y down: an offset of -0.05 at 36 pixels per
        // unit lands 1.8 pixels below the letters.
        style.shadowOffset = {shadowOffset.x * perUnit, -shadowOffset.y * perUnit};
    }
    ctx.backend().drawStyledText(text, pixelHeight, c, style, ctx.objectToPixels().origin, alignment,
                                 ctx.objectAngleDegrees());
}

}  // namespace fb
