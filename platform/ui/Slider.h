#pragma once
// A horizontal value bar: a track, a fill from the left up to the handle, and a handle that
// follows the pointer while dragged. The handle's centre travels between the rectangle's ends
// inset by half the handle's width, so the handle stays inside the widget.
#include <functional>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/Widget.h"

namespace fb {

class Slider : public Widget {
public:
    FB_CLONEABLE(Slider)

    float minValue = 0.0f;
    float maxValue = 1.0f;
    /// Rounds every value to an integer (team attributes are shown this way).
    bool wholeNumbers = false;
    bool interactable = true;

    Color trackColor = Color::rgb8(60, 60, 60);
    Color fillColor = Color::rgb8(90, 200, 90);
    Color handleColor = Color::white();
    TexturePtr handleTexture;
    /// Track height as a share of the widget's height. Usually 0.35.
    float trackThickness = 0.35f;
    /// Handle width in canvas units; 0 makes it as wide as the widget is high.
    float handleWidth = 0.0f;

    float value() const { return value_; }
    /// Clamps to [minValue, maxValue], rounds for whole numbers, and tells listeners when it changed.
    void setValue(float v);
    /// The same without telling listeners (loading saved settings into the screen).
    void setValueWithoutNotify(float v);
    /// Position of the value between minValue (0) and maxValue (1).
    float normalizedValue() const;

    /// Adds a callback given the new value after each change.
    void addOnValueChanged(std::function<void(float)> callback) { onValueChanged_.push_back(std::move(callback)); }
    void clearOnValueChanged() { onValueChanged_.clear(); }

protected:
    void drawWidget(RenderBackend& backend, const CanvasView& view) const override;
    bool handlesPointer() const override { return true; }
    void uiPointerDown(const glm::vec2& p) override;
    void uiPointerDrag(const glm::vec2& p) override;
    void uiPointerUp(const glm::vec2& p, bool overSelf) override;

private:
    float constrain(float v) const;
    float handleHalfWidth() const;
    void setFromPointer(const glm::vec2& canvas);

    float value_ = 0.0f;
    bool dragging_ = false;
    std::vector<std::function<void(float)>> onValueChanged_;
};

}  // namespace fb
