#pragma once
// Base of the screen widgets. A widget is a rectangle of `size` canvas units centred on its
// object's world position (x, y), scaled by the object's lossy scale and turned by its world z angle.
// It takes part in drawing and pointer picking while it is enabled on an active object.
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/render/Color.h"

namespace fb {

class RenderBackend;
class Texture;
class UISystem;
struct InputSnapshot;

/// Maps canvas units to backend pixels (top-left origin, y down) for one draw pass.
struct CanvasView {
    glm::vec4 viewport{0.0f, 0.0f, 1280.0f, 720.0f};  // x, y, w, h in backend pixels

    /// Backend pixel of a canvas point (canvas origin at the centre, y up).
    glm::vec2 toPixels(const glm::vec2& canvas) const;
    /// Backend pixels per canvas unit vertically. 1 at 1280 x 720.
    float pixelsPerUnit() const;
};

class Widget : public Component {
public:
    Widget() = default;
    Widget(const Widget& other);
    ~Widget() override;

    /// Width and height in canvas units before the object's scale. Usually a few tens to hundreds.
    glm::vec2 size{100.0f, 100.0f};
    /// Whether the widget catches the pointer (and hides what is under it from the world).
    bool raycastTarget = true;
    /// Widgets with a higher order are drawn over (and picked before) lower ones; equal orders
    /// follow the hierarchy. Usually 0; overlays that outlive scenes use more.
    int sortingOrder = 0;
    /// While shown, the keyboard belongs to the widgets: the game behind reads no keys (a
    /// full-screen advert or form over the game). Pointer presses are kept by raycastTarget.
    bool modal = false;

    /// Centre in canvas units: the object's world x, y.
    glm::vec2 canvasCenter() const;
    /// Size in canvas units after the object's lossy scale (absolute values).
    glm::vec2 canvasSize() const;
    /// World z rotation in degrees, counter-clockwise.
    float canvasRotationDegrees() const;
    /// True when the canvas point lies inside the scaled, turned rectangle (edges included).
    bool containsCanvasPoint(const glm::vec2& p) const;

    /// Canvas point of a point in the widget's own units (centre origin, before scale and turn).
    glm::vec2 localToCanvas(const glm::vec2& local) const { return canvasPose().toCanvas(local); }
    /// Inverse of localToCanvas; the centre when the scale is zero.
    glm::vec2 canvasToLocal(const glm::vec2& canvas) const { return canvasPose().toLocal(canvas); }

    /// Whether the widget is registered with a UI system (enabled on an active object).
    bool registeredWithUI() const { return ui_ != nullptr; }

protected:
    friend class UISystem;

    /// The object's place, scale and turn on the canvas, worked out once for several points.
    struct CanvasPose {
        glm::vec2 centre{0.0f}, scale{1.0f};
        float degrees = 0.0f, cos = 1.0f, sin = 0.0f;
        glm::vec2 toCanvas(const glm::vec2& local) const {
            const glm::vec2 v{local.x * scale.x, local.y * scale.y};
            return centre + glm::vec2{v.x * cos - v.y * sin, v.x * sin + v.y * cos};
        }
        glm::vec2 toLocal(const glm::vec2& canvas) const {
            const glm::vec2 d = canvas - centre;
            const glm::vec2 v{d.x * cos + d.y * sin, -d.x * sin + d.y * cos};
            return {scale.x != 0.0f ? v.x / scale.x : 0.0f, scale.y != 0.0f ? v.y / scale.y : 0.0f};
        }
    };
    CanvasPose canvasPose() const;

    void onEnable() override;
    void onDisable() override;

    /// Draws the widget; called in hierarchy order with the view of this pass.
    virtual void drawWidget(RenderBackend& backend, const CanvasView& view) const;

    /// Pointer hooks, given to the widget that handles a press (the picked widget or its
    /// nearest ancestor that handles pointers). Positions are canvas units.
    virtual bool handlesPointer() const { return false; }
    virtual void uiPointerDown(const glm::vec2&) {}
    /// Every frame the pointer is held after a press on this widget, wherever it is.
    virtual void uiPointerDrag(const glm::vec2&) {}
    /// The press ended; `overSelf` tells whether the pointer was released over this widget.
    virtual void uiPointerUp(const glm::vec2&, bool /*overSelf*/) {}

    /// Keyboard focus (text fields).
    virtual bool takesFocus() const { return false; }
    virtual void uiFocusGained() {}
    /// Focus moved away (a press elsewhere or Return); not called when the widget is disabled.
    virtual void uiFocusLost() {}
    /// This frame's typed text and keys, while focused.
    virtual void uiKeyboard(const InputSnapshot&) {}

    /// Fills the quad of a local rectangle (widget units, centre origin). uv rows go down the texture.
    void drawLocalRect(RenderBackend& backend, const CanvasView& view, const glm::vec2& localMin,
                       const glm::vec2& localMax, const Color& color, const Texture* texture,
                       const glm::vec2& uvMin = {0.0f, 0.0f}, const glm::vec2& uvMax = {1.0f, 1.0f}) const;

    /// The UI system this widget is registered with, or null.
    UISystem* ui() const { return ui_; }

private:
    UISystem* ui_ = nullptr;
};

}  // namespace fb
