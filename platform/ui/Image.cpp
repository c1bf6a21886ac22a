/*
 * Draws one tinted rectangle, first shrunk to the texture's shape if asked, then cut on the right
 * by the fill.
 */
#include "platform/ui/Image.h"

#include <algorithm>

namespace fb {

void Image::drawWidget(RenderBackend& backend, const CanvasView& view) const {
    glm::vec2 half = size * 0.5f;
    if (preserveAspect && texture && texture->width() > 0 && texture->height() > 0 && size.y > 0.0f) {
        const float texAspect = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
        // A 200x100 texture in a 100x100 widget has aspect 2, so half.y drops from 50 to 25.
        if (size.x / size.y > texAspect)
            half.x = half.y * texAspect;
        else
            half.y = half.x / texAspect;
    }
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    const glm::vec2 lo = -half;
    const glm::vec2 hi{lo.x + 2.0f * half.x * fill, half.y};
    drawLocalRect(backend, view, lo, hi, drawColor(), texture.get(), {0.0f, 0.0f}, {fill, 1.0f});
}

}  // namespace fb
