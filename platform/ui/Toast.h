#pragma once
// A short message low on the screen that fades away after a few seconds of real time. It stands
// in the band between the menu's mode panel and its bottom row of buttons (their tops at y -269),
// the screen that raises toasts, so it hides none of them; and it lets the pointer through.
#include <string>

#include "platform/core/Component.h"

namespace fb {

class Toast : public Component {
public:
    FB_CLONEABLE(Toast)
    /// Shows `text` over the current scene for `seconds` of real time. Usually 2.5.
    static GameObject& show(const std::string& text, float seconds = 2.5f);

    /// Where the toast stands, in canvas units: its centre's height and its height.
    static constexpr float kCentreY = -245.0f, kHeight = 40.0f;

private:
    Sequence fadeAndGo(float seconds);
};

}  // namespace fb
