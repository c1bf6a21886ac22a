#pragma once
// A one-line text box. A press on it gives it the keyboard; typed text is appended, Backspace
// removes the last character, Return, Escape (the back key) or a press elsewhere ends the edit.
// While it is being edited, UISystem::wantsTextInput() is true so the app turns on the
// platform's text input, and the keys are the field's alone: the game reads none of them.
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/Widget.h"

namespace fb {

class TextInputField : public Widget {
public:
    FB_CLONEABLE(TextInputField)

    /// Current text, UTF-8.
    std::string text;
    /// Shown greyed out while the text is empty.
    std::string placeholder;
    /// Longest text in characters (code points); 0 means no limit.
    int maxLength = 0;
    /// Which typed characters (code points) the field takes; the others are dropped. Null takes
    /// every character but the control characters, which no one-line field takes.
    std::function<bool(char32_t)> accepts;
    bool interactable = true;

    /// Letter height in canvas units. Usually 28.
    float fontSize = 28.0f;
    /// Space between the box's left and right edges and the text, in canvas units.
    float padding = 10.0f;
    Color backgroundColor = Color::white();
    TexturePtr backgroundTexture;
    Color textColor = Color::rgb8(30, 30, 30);
    Color placeholderColor = Color::rgb8(30, 30, 30, 128);
    Color caretColor = Color::rgb8(30, 30, 30);
    /// Caret on and off time in seconds of real time. Usually 0.53.
    float caretBlinkSeconds = 0.53f;

    bool isFocused() const;
    /// Takes the keyboard, as a press on the field does.
    void focus();
    /// Ends the edit (callbacks run) if the field is being edited.
    void endEdit();

    /// Adds a callback given the text after each change made by typing.
    void addOnValueChanged(std::function<void(const std::string&)> cb) { onValueChanged_.push_back(std::move(cb)); }
    /// Adds a callback given the text when an edit ends.
    void addOnEndEdit(std::function<void(const std::string&)> cb) { onEndEdit_.push_back(std::move(cb)); }
    void clearOnValueChanged() { onValueChanged_.clear(); }
    void clearOnEndEdit() { onEndEdit_.clear(); }

protected:
    void drawWidget(RenderBackend& backend, const CanvasView& view) const override;
    bool handlesPointer() const override { return true; }
    bool takesFocus() const override { return interactable; }
    void uiFocusGained() override;
    void uiFocusLost() override;
    void uiKeyboard(const InputSnapshot& input) override;

private:
    void notify(const std::vector<std::function<void(const std::string&)>>& callbacks);

    double focusedAt_ = 0.0;  // real time, restarts the caret blink
    std::vector<std::function<void(const std::string&)>> onValueChanged_;
    std::vector<std::function<void(const std::string&)>> onEndEdit_;
};

}  // namespace fb
