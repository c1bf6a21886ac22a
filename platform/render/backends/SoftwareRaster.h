#pragma once
// Fills triangles straight into a 32-bit 0xAARRGGBB pixel buffer. SDL's software renderer
// spends ~25 ns per textured pixel and tests every pixel of each triangle's bounding box;
// this walks scanline spans instead and costs 1-3 ns per pixel, which keeps a full match
// frame inside its budget on machines without a GPU.
#include <cstddef>
#include <cstdint>
#include <vector>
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
    // About the picture's middle, in texels: no texel past `outerRadius` and none nearer than
    // `innerRadius` is visible (a disc's corners, a ring's middle), so a turned picture's spans
    // skip them. 0 and a huge outer radius when unknown.
    float innerRadius = 0.0f, outerRadius = 1e30f;
    // Per row, the first and the end texel of its longest run of opaque texels (see opaqueRuns),
    // which an upright picture copies without blending; null when unknown.
    const int32_t* opaqueRuns = nullptr;
    // The alpha of every texel, when all texels share one colour `rgb` (a white ring): turned, it
    // is sampled from these bytes, a quarter of the memory, with the same results.
    const uint8_t* alpha = nullptr;
    uint32_t rgb = 0;
};

/// For each row of a picture, the first and the end (exclusive) of its longest run of texels
/// with alpha 255, two per row; an empty run (0, 0) where the row has none.
void opaqueRuns(const uint32_t* argb, glm::ivec2 size, std::vector<int32_t>& runs);

/// The radii of RasterTexture for a picture of `size` texels: the circle round the middle holding
/// every texel that is not clear, and the clear circle in the middle.
void visibleRadii(const uint32_t* argb, glm::ivec2 size, float& inner, float& outer);

/// Draws indexed triangles (or consecutive vertex triples when indices is null) with
/// per-vertex colour, nearest texture sampling and source-over blending. Pixel centres are
/// at +0.5; shared edges are owned by one triangle, so fans and strips never blend twice.
void rasterTriangles(const RasterTarget& target, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount, const RasterTexture* texture);

/// Texels per output pixel along x and y when the mesh shows a texture of `textureSize` upright
/// (its rows stay rows, only stretched); (0, 0) when the picture is turned or the mesh is degenerate.
glm::vec2 uprightTexelsPerPixel(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                                glm::ivec2 textureSize);

/// Scales a picture to `dstSize` with a tent filter as wide as the scale (an area average when
/// shrinking, bilinear when growing), in premultiplied alpha so transparent texels add no fringe.
void resamplePicture(const uint32_t* src, glm::ivec2 srcSize, uint32_t* dst, glm::ivec2 dstSize);

/// True when every pixel of `argb` has the same colour, whatever its alpha: then `rgb` is that
/// colour and `alpha` holds each pixel's alpha.
bool alphaOnly(const uint32_t* argb, size_t count, uint32_t& rgb, std::vector<uint8_t>& alpha);

/// Blends `count` straight-alpha pixels of `src` over `dst` with the sums of SDL's software blitter
/// for a per-pixel-alpha picture (s * a / 256 + d * (255 - a) / 256 per channel, each rounded
/// down; 255 for the alpha channel's own source factor; clear pixels leave `dst`, opaque ones
/// replace it), so a line drawn here equals one SDL draws.
void blendRowLikeSdl(uint32_t* dst, const uint32_t* src, int count);

/// True when every pixel of `argb` has alpha 255.
bool allOpaque(const uint32_t* argb, size_t count);

}  // namespace fb
