#include "platform/ui/Label.h"

#include <cmath>
#include <vector>

namespace fb {

void Label::drawWidget(RenderBackend& backend, const CanvasView& view) const {
    if (text.empty() || fontSize <= 0.0f) return;
    const float pixelHeight = fontSize * std::abs(transform().lossyScale().y) * view.pixelsPerUnit();
    if (pixelHeight < 1.0f) return;
    const float rotation = canvasRotationDegrees();

    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    const float anchorX = alignment == TextAlign::Left ? -size.x * 0.5f : alignment == TextAlign::Right ? size.x * 0.5f : 0.0f;
    const float lineStep = fontSize * 1.2f;
    const float bolden = fontSize * 0.05f;
    const float firstY = (static_cast<float>(lines.size()) - 1.0f) * 0.5f * lineStep;

    auto pass = [&](const glm::vec2& offset, const Color& c) {
        if (c.a <= 0.0f) return;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const glm::vec2 local{anchorX, firstY - static_cast<float>(i) * lineStep};
            const glm::vec2 anchor = view.toPixels(localToCanvas(local + offset));
            backend.drawText(lines[i], pixelHeight, c, anchor, alignment, rotation);
            if (bold) {
                const glm::vec2 shifted = view.toPixels(localToCanvas(local + offset + glm::vec2{bolden, 0.0f}));
                backend.drawText(lines[i], pixelHeight, c, shifted, alignment, rotation);
            }
        }
    };

    if (outlineColor) {
        const float o = outlineWidth;
        for (const glm::vec2 d : {glm::vec2{-o, -o}, glm::vec2{o, -o}, glm::vec2{-o, o}, glm::vec2{o, o}})
            pass(d, *outlineColor);
    }
    if (shadowColor) pass(shadowOffset, *shadowColor);
    pass({0.0f, 0.0f}, color);
}

}  // namespace fb
