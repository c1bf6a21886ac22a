#pragma once
// An upright rectangle whose picture is painted by code at the size it is shown, one texel
// per output pixel, and painted again only when that size changes (a window resize). Static
// art then keeps exact, anti-aliased edges at every window size and costs one plain copy a frame.
#include <functional>

#include <glm/glm.hpp>

#include "platform/render/Renderer.h"

namespace fb {

class PaintedQuadRenderer : public Renderer {
public:
    FB_CLONEABLE(PaintedQuadRenderer)
    /// Paints `texture` (already sized): texel (x, y) shows the local point
    /// ((x + 0.5) / pixelsPerUnit - size.x / 2, size.y / 2 - (y + 0.5) / pixelsPerUnit).
    using Painter = std::function<void(Texture& texture, float pixelsPerUnit)>;

    /// Width and height in local units before scale.
    glm::vec2 size{1.0f, 1.0f};
    Painter painter;

    void draw(RenderContext& ctx) override;

    /// The picture of the last frame drawn (null before it, or without a painter).
    const TexturePtr& picture() const { return picture_; }
    /// Times the picture was painted (once, and again on each change of size).
    int paintCount() const { return paints_; }

private:
    TexturePtr picture_;
    float paintedScale_ = 0.0f;
    int paints_ = 0;
};

}  // namespace fb
