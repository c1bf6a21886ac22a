/*
 * Edits a single line of UTF-8 text from the input snapshots that UISystem hands to the focused
 * widget, and draws it with a blinking caret. UISystem holds the focus: focus() and endEdit() ask
 * it for a change, and it answers through uiFocusGained and uiFocusLost, the latter running the
 * end-edit callbacks. Typing and Backspace both work at the end of the string, so no caret
 * position is stored. Input and drawing share focusedAt_, the moment the blink counts from.
 */
#include "platform/ui/TextInputField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UISystem.h"

namespace fb {
namespace {
// UTF-8 continuation bytes have the top bits 10: in the pair C3 A9, A9 & C0 is 80, while C3 & C0
// is C0.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t codePointCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuationByte(c)) ++n;
    return n;
}

// The code point of a lead byte and its continuation bytes (SDL hands over valid UTF-8).
char32_t decode(std::string_view bytes) {
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80 || bytes.size() == 1) return lead;
    // The mask drops the length bits of the lead byte. For C3 A9 it is FF >> 3 = 1F, leaving 3,
    // and the loop makes (3 << 6) | 29 = E9.
    char32_t cp = lead & (0xFF >> (bytes.size() + 1));
    for (size_t i = 1; i < bytes.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return cp;
}

// Removes trailing continuation bytes, then their lead byte, so the string never ends in half a
// character.
void popCodePoint(std::string& s) {
    while (!s.empty() && isContinuationByte(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// Rounds the edges and takes the size from them: 10.4 to 20.6 gives 10 and a width of 11. Crossed
// edges give a size of 0, not a negative one.
glm::ivec4 pixelRect(float x0, float y0, float x1, float y1) {
    const int l = static_cast<int>(std::lround(x0)), t = static_cast<int>(std::lround(y0));
    return {l, t, std::max(0, static_cast<int>(std::lround(x1)) - l), std::max(0, static_cast<int>(std::lround(y1)) - t)};
}

double realNow() { return Engine::exists() ? Engine::current().time().realtimeSinceStartup() : 0.0; }
}  // namespace

bool TextInputField::isFocused() const { return ui() && ui()->focusedWidget() == this; }

// UISystem refuses the request while interactable is false, because takesFocus() returns it.
void TextInputField::focus() {
    if (ui()) ui()->setFocus(this);
}

// UISystem clears its focus before it calls uiFocusLost, so an end-edit callback sees isFocused()
// false, and calling endEdit() again there does nothing.
void TextInputField::endEdit() {
    if (isFocused()) ui()->setFocus(nullptr);
}

void TextInputField::notify(const std::vector<std::function<void(const std::string&)>>& callbacks) {
    // Copies, so a callback may change the field's text or its callbacks.
    const auto copy = callbacks;
    const std::string value = text;
    for (const auto& cb : copy)
        if (cb) cb(value);
}

void TextInputField::uiFocusGained() { focusedAt_ = realNow(); }

void TextInputField::uiFocusLost() { notify(onEndEdit_); }

void TextInputField::uiKeyboard(const InputSnapshot& in) {
    // A field disabled in the middle of an edit gives up the keyboard and drops this frame's
    // input.
    if (!interactable) {
        endEdit();
        return;
    }
    bool changed = false;
    // Whole code points only; control characters (tabs, newlines) do not belong in one line.
    for (size_t i = 0; i < in.text.size();) {
        const unsigned char lead = static_cast<unsigned char>(in.text[i]);
        size_t len = 1;
        while (i + len < in.text.size() && isContinuationByte(static_cast<unsigned char>(in.text[i + len]))) ++len;
        // The length is counted again for each character, as text grows inside the loop. With
        // maxLength 3 and "ab" in the field, typing "cd" takes the c and drops the d.
        if (lead >= 0x20 && lead != 0x7F && !isContinuationByte(lead) &&
            (!accepts || accepts(decode(std::string_view(in.text).substr(i, len)))) &&
            (maxLength <= 0 || codePointCount(text) < static_cast<size_t>(maxLength))) {
            text.append(in.text, i, len);
            changed = true;
        }
        i += len;
    }
    // Runs after the typed text, so a Backspace in the same snapshot removes the character just
    // added.
    if (in.keysDown.count(Key::Backspace) && !text.empty()) {
        popCodePoint(text);
        changed = true;
    }
    // Listeners hear once per snapshot, however many characters came, and before any end-edit
    // callback below.
    if (changed) {
        focusedAt_ = realNow();  // the caret stays lit while typing
        notify(onValueChanged_);
    }
    // The back key puts the keyboard away, as on a phone; the screen behind never sees it.
    if (in.keysDown.count(Key::Return) || in.keysDown.count(SDLK_KP_ENTER) || in.keysDown.count(Key::Escape) ||
        in.keysDown.count(Key::Back))
        endEdit();
}

void TextInputField::drawWidget(RenderBackend& backend, const CanvasView& view) const {
    const glm::vec2 half = size * 0.5f;
    drawLocalRect(backend, view, -half, half, backgroundColor, backgroundTexture.get());

    const float scaleY = std::abs(transform().lossyScale().y);
    const float pixelHeight = fontSize * scaleY * view.pixelsPerUnit();
    // Also returns before the division by pixelsPerLocal when the scale is zero.
    if (pixelHeight < 1.0f) return;
    const float pixelsPerLocal = view.pixelsPerUnit() * scaleY;
    const bool showPlaceholder = text.empty() && !placeholder.empty();
    const std::string& shown = showPlaceholder ? placeholder : text;
    const float inner = size.x - 2.0f * padding;
    const float textWidth = shown.empty() ? 0.0f : backend.measureText(shown, pixelHeight).x / pixelsPerLocal;

    // A text longer than the box keeps its end in view; the clip hides the start.
    const bool overflow = textWidth > inner;
    const float left = -half.x + padding, right = half.x - padding;
    // With size.x 200 and padding 10, the text area runs from -90 to 90. A text 240 wide starts at
    // -150, so its end lands on 90.
    const float textLeft = overflow ? right - textWidth : left;

    if (overflow) {
        // Pixel y runs down while local y runs up, so the corners are sorted with min and max,
        // then cut to the view to keep the text out of the letterbox bars.
        const glm::vec2 a = view.toPixels(localToCanvas({left, half.y}));
        const glm::vec2 b = view.toPixels(localToCanvas({right, -half.y}));
        const glm::vec4& v = view.viewport;
        backend.setClip(pixelRect(std::max(std::min(a.x, b.x), v.x), std::max(std::min(a.y, b.y), v.y),
                                  std::min(std::max(a.x, b.x), v.x + v.z), std::min(std::max(a.y, b.y), v.y + v.w)));
    }
    if (!shown.empty())
        backend.drawText(shown, pixelHeight, showPlaceholder ? placeholderColor : textColor,
                         view.toPixels(localToCanvas({textLeft, 0.0f})), TextAlign::Left, canvasRotationDegrees());
    if (overflow) {
        // Back to the view, which is what the world was clipped to.
        const glm::vec4& v = view.viewport;
        backend.setClip(pixelRect(v.x, v.y, v.x + v.z, v.y + v.w));
    }

    if (isFocused() && caretBlinkSeconds > 0.0f) {
        // Lit for the first half of each period. At 0.53 the period is 1.06 s: 0.6 s after
        // focusedAt_ the caret is off, and at 1.2 s the remainder 0.14 lights it again.
        const bool on = std::fmod(realNow() - focusedAt_, 2.0 * caretBlinkSeconds) < caretBlinkSeconds;
        if (on) {
            const float x = std::min(textLeft + (showPlaceholder ? 0.0f : textWidth), right);
            const float caretHalfHeight = fontSize * 0.55f;
            drawLocalRect(backend, view, {x, -caretHalfHeight}, {x + std::max(2.0f, fontSize * 0.07f), caretHalfHeight},
                          caretColor, nullptr);
        }
    }
}

}  // namespace fb
