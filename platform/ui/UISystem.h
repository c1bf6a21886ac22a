#pragma once
// Screen-space widgets, drawn on top of the world and given pointer events first.
// Widget coordinates are canvas units: a 1280 x 720 reference canvas, origin at its centre,
// x right, y up, letterboxed into the same 16:9 view as the main camera. A widget's centre is
// its object's world position (x, y), so parents move their children and scale applies.
#include <glm/glm.hpp>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace fb {

class Widget;
class RenderBackend;
struct InputSnapshot;

class UISystem {
public:
    UISystem();
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    void addWidget(Widget& w);
    void removeWidget(Widget& w);

    /// Routes this frame's pointer and typed text to the widgets. Returns true when the pointer
    /// belongs to a widget this frame (pressed on one or captured by one), so colliders get nothing.
    bool handleInput(const InputSnapshot& input);
    /// Takes out of `game` (a copy of `input`) what the widgets own this frame, before they
    /// handle it: a press on a widget with its drag and release, a release over one, touches
    /// likewise, and every key and typed text while a text field or a modal widget has the
    /// keyboard (with the release of a key pressed then). The engine calls it once a frame.
    void withholdFromGame(const InputSnapshot& input, InputSnapshot& game);
    /// True while a modal widget is shown.
    bool modalShown() const;
    /// Draws the active widgets in hierarchy order (parents before children, siblings in order).
    void draw(RenderBackend& backend, const glm::vec4& viewportPixels);

    /// Canvas units from window pixels (bottom-left origin), and back.
    glm::vec2 screenToCanvas(const glm::vec2& screen) const;
    glm::vec2 canvasToScreen(const glm::vec2& canvas) const;

    /// The letterboxed 16:9 view in window pixels: x, y (bottom-left origin), width, height.
    glm::vec4 viewRect() const;

    /// The registered widgets in drawing order (parents first, siblings and roots by creation).
    /// Kept between calls while no widget comes or goes, moves in the hierarchy or changes its order.
    const std::vector<Widget*>& drawOrder() const;
    /// Top-most registered widget with raycastTarget containing the canvas point, or null.
    Widget* raycast(const glm::vec2& canvas) const;

    /// True while the pointer was pressed on a widget and is not yet released.
    bool pointerCaptured() const { return pointerCaptured_; }
    /// The widget handling the current press (a button, slider or text field), or null.
    Widget* pressedWidget() const { return pressed_; }
    /// The pointer-handling widget under the pointer at the last handleInput, or null.
    Widget* hoveredWidget() const { return hovered_; }

    /// The text field being edited, or null.
    Widget* focusedWidget() const { return focused_; }
    /// Moves keyboard focus (null clears it); the widget losing focus ends its edit.
    void setFocus(Widget* w);
    /// True while a text field is being edited: the app should turn on the platform's text input.
    bool wantsTextInput() const { return focused_ != nullptr; }

    static constexpr float kCanvasWidth = 1280.0f;
    static constexpr float kCanvasHeight = 720.0f;

private:
    Widget* handlerFor(Widget* hit) const;
    void pressAt(const glm::vec2& canvas);
    void releaseAt(const glm::vec2& canvas);

    bool orderStillHolds() const;

    std::vector<Widget*> widgets_;
    // The last drawing order, and what it was worked out from: for each widget of widgets_ its
    // sorting order, then the ids of its objects up to the root, then kOrderEnd.
    mutable std::vector<Widget*> order_;
    mutable std::vector<uint64_t> orderFrom_;
    mutable bool orderKnown_ = false;
    std::vector<Widget*> drawing_;  // the order drawn this frame, reused
    Widget* pressed_ = nullptr;   // handler of the current press
    Widget* hovered_ = nullptr;
    Widget* focused_ = nullptr;
    bool pointerCaptured_ = false;  // stays set for the press even if its widget goes away
    std::unordered_set<int> touchesTaken_;  // fingers that went down on a widget
    std::unordered_set<int> keysTaken_;     // keys pressed while the widgets had the keyboard
};

}  // namespace fb
