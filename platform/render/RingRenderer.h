#pragma once
// A flat ring in the object's x-y plane (selection and aim markers).
#include "platform/render/Renderer.h"

namespace fb {

class RingRenderer : public Renderer {
public:
    FB_CLONEABLE(RingRenderer)
    /// Radii in local units before scale. Usually 0.55 and 0.65 around a 0.5 disc.
    float innerRadius = 0.4f;
    float outerRadius = 0.5f;
    int segments = 48;

    void draw(RenderContext& ctx) override;
};

}  // namespace fb
