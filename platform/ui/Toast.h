#pragma once
// A short message at the bottom of the screen that fades away after a few seconds of real time.
#include <string>

#include "platform/core/Component.h"

namespace fb {

class Toast : public Component {
public:
    FB_CLONEABLE(Toast)
    /// Shows `text` over the current scene for `seconds` of real time. Usually 2.5.
    static GameObject& show(const std::string& text, float seconds = 2.5f);

private:
    Sequence fadeAndGo(float seconds);
};

}  // namespace fb
