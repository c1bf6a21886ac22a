#pragma once
// A flat disc in the object's x-y plane (pieces, the ball). The main texture is mapped over
// the disc's bounding square, so a square flag shows as a round badge.
#include "platform/render/Renderer.h"

namespace fb {

class DiscRenderer : public Renderer {
public:
    FB_CLONEABLE(DiscRenderer)
    /// Radius in local units before scale. Usually 0.5 (a disc one unit across).
    float radius = 0.5f;
    /// Edge segments; 48 looks round up to a few hundred pixels across.
    int segments = 48;

    void draw(RenderContext& ctx) override;
};

}  // namespace fb
