#pragma once
// A coloured or textured rectangle; with fillAmount below 1 it shows only its left part (bars).
#include "platform/render/Texture.h"
#include "platform/ui/Widget.h"

namespace fb {

class Image : public Widget {
public:
    FB_CLONEABLE(Image)

    /// Tint multiplied with the texture (or the plain colour without one).
    Color color = Color::white();
    /// Optional picture stretched over the rectangle.
    TexturePtr texture;
    /// Shown part from the left edge, 0..1. Usually 1.
    float fillAmount = 1.0f;
    /// Fits the texture inside the rectangle keeping its width-to-height ratio.
    bool preserveAspect = false;

protected:
    void drawWidget(RenderBackend& backend, const CanvasView& view) const override;
    /// Colour actually drawn (buttons tint it by their state).
    virtual Color drawColor() const { return color; }
};

}  // namespace fb
