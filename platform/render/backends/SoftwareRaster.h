#pragma once
// Fills triangles straight into a 32-bit 0xAARRGGBB pixel buffer. SDL's software renderer
// spends ~25 ns per textured pixel and tests every pixel of each triangle's bounding box;
// this walks scanline spans instead and costs 1-3 ns per pixel, which keeps a full match
// frame inside its budget on machines without a GPU.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/render/RenderBackend.h"

namespace fb {

struct RasterTarget {
    uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    glm::ivec4 clip{0, 0, 0, 0};  // x0, y0, x1, y1 (exclusive), already inside the buffer
};

struct RasterTexture {
    const uint32_t* pixels = nullptr;  // row 0 at the top
    int width = 0, height = 0;
    bool opaque = false;  // every alpha is 255
};

/// Draws indexed triangles (or consecutive vertex triples when indices is null) with
/// per-vertex colour, nearest texture sampling and source-over blending. Pixel centres are
/// at +0.5; shared edges are owned by one triangle, so fans and strips never blend twice.
void rasterTriangles(const RasterTarget& target, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount, const RasterTexture* texture);

/// True when every pixel of `argb` has alpha 255.
bool allOpaque(const uint32_t* argb, size_t count);

}  // namespace fb
