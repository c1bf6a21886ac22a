/*
 * Lays out text line by line in the label's own space and hands each non-empty line to the backend
 * with a pixel anchor. Sizes are scaled to output pixels first, so outline and shadow grow with
 * the letters.
 */
#include "platform/ui/Label.h"

#include <cmath>
#include <vector>

namespace fb {

void Label::drawWidget(RenderBackend& backend, const CanvasView& view) const {
    if (text.empty() || fontSize <= 0.0f) return;
    const CanvasPose pose = canvasPose();
    const float pixelHeight = fontSize * std::abs(pose.scale.y) * view.pixelsPerUnit();
    if (pixelHeight < 1.0f) return;
    const float rotation = pose.degrees;

    // Most labels are one line: drawn from the text itself, with nothing copied.
    std::vector<std::string> split;
    if (text.find('\n') != std::string::npos)
        for (size_t start = 0;;) {
            const size_t nl = text.find('\n', start);
            // A trailing newline adds an empty last line, which still counts towards the block's
            // height.
            split.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    const size_t lineCount = split.empty() ? 1 : split.size();
    auto line = [&](size_t i) -> const std::string& { return split.empty() ? text : split[i]; };

    const float anchorX = alignment == TextAlign::Left ? -size.x * 0.5f : alignment == TextAlign::Right ? size.x * 0.5f : 0.0f;
    const float lineStep = fontSize * 1.2f;
    // Centres the block on y = 0: three lines at fontSize 10 step by 12 and sit at 12, 0 and -12.
    const float firstY = (static_cast<float>(lineCount) - 1.0f) * 0.5f * lineStep;
    // Canvas units of this label to output pixels; pixel offsets have y down.
    const float k = pixelHeight / fontSize;
    TextStyle style;
    style.bold = bold;
    style.outline = outlineColor;
    style.outlineWidth = outlineWidth * k;
    style.shadow = shadowColor;
    style.shadowOffset = {shadowOffset.x * k, -shadowOffset.y * k};
    for (size_t i = 0; i < lineCount; ++i) {
        // Skips only the drawing; the line keeps its slot because positions come from i.
        if (line(i).empty()) continue;
        const glm::vec2 anchor = view.toPixels(pose.toCanvas({anchorX, firstY - static_cast<float>(i) * lineStep}));
        backend.drawStyledText(line(i), pixelHeight, color, style, anchor, alignment, rotation);
    }
}

}  // namespace fb
