#pragma once
// Round shapes with soft edges: the renderers of discs and rings build their meshes from bands
// whose inner and outer edges sit at a local radius plus a number of output pixels, so an
// edge can fade out across exactly one pixel whatever the shape's size, scale or backend.
#include <algorithm>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderContext.h"

namespace fb::circleband {

/// Pixels per local unit along the direction `u` of the unit circle.
inline float pixelsAlong(const PixelTransform& t, glm::vec2 u) { return glm::length(t.axisX * u.x + t.axisY * u.y); }

/// Local radius `radius` moved by `pixels` output pixels along `u` (negative: towards the centre).
inline float radiusPlusPixels(const PixelTransform& t, glm::vec2 u, float radius, float pixels) {
    const float ppu = pixelsAlong(t, u);
    return ppu > 0.0f ? std::max(0.0f, radius + pixels / ppu) : radius;
}

/// Appends a closed band between (`inner` + `innerPixels`) and (`outer` + `outerPixels`), coloured
/// `innerColour` and `outerColour`; texture coordinates span the square of half side `uvRadius`.
void append(MeshBuffer& m, const PixelTransform& t, const std::vector<glm::vec2>& circle, float inner,
            float innerPixels, const Color& innerColour, float outer, float outerPixels, const Color& outerColour,
            float uvRadius);

}  // namespace fb::circleband
