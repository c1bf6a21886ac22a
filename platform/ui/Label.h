#pragma once
// One or more lines of text inside the widget's rectangle, aligned left, centred or right and
// centred vertically. The backend renders and caches each dressed line (outline, shadow, weight)
// as one picture; the label only says where.
#include <optional>
#include <string>

#include "platform/render/RenderBackend.h"
#include "platform/ui/Widget.h"

namespace fb {

class Label : public Widget {
public:
    FB_CLONEABLE(Label)
    /// Labels let the pointer through unless asked otherwise, so a score over the pitch does not block flicks.
    Label() { raycastTarget = false; }

    /// Text to show; '\n' starts a new line.
    std::string text;
    /// Letter height in canvas units (pixels at 1280 x 720). Usually 24 to 64.
    float fontSize = 32.0f;
    Color color = Color::white();
    TextAlign alignment = TextAlign::Center;
    /// Thicker strokes: the bold face where the backend has one.
    bool bold = false;
    /// Drop shadow behind the text, offset in canvas units (x right, y up).
    std::optional<Color> shadowColor;
    glm::vec2 shadowOffset{2.0f, -2.0f};
    /// Outline around the text for busy backgrounds, `outlineWidth` canvas units thick.
    std::optional<Color> outlineColor;
    float outlineWidth = 2.0f;

protected:
    void drawWidget(RenderBackend& backend, const CanvasView& view) const override;
};

}  // namespace fb
