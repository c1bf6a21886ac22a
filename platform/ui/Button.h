#pragma once
// A pressable image. A click is a press and a release over the same button while it is
// interactable at both moments. A button that is not interactable still blocks the pointer.
// Its text is usually a child Label; presses on children that do not handle pointers reach it.
#include <functional>
#include <vector>

#include "platform/ui/Image.h"

namespace fb {

class Button : public Image {
public:
    FB_CLONEABLE(Button)

    enum class State { Normal, Highlighted, Pressed, Disabled };

    /// Tints multiplied with `color` for each state.
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool interactable = true;

    /// Adds a callback run on every click, after those added before it.
    void addOnClick(std::function<void()> callback) { onClick_.push_back(std::move(callback)); }
    void clearOnClick() { onClick_.clear(); }
    /// Runs the click callbacks as if the button had been clicked.
    void click();

    /// Look of the button now: pressed while held with the pointer over it, highlighted on hover.
    State state() const;

protected:
    Color drawColor() const override;
    bool handlesPointer() const override { return true; }
    void uiPointerDown(const glm::vec2& p) override;
    void uiPointerUp(const glm::vec2& p, bool overSelf) override;

private:
    std::vector<std::function<void()>> onClick_;
    bool armed_ = false;  // pressed while interactable
};

}  // namespace fb
