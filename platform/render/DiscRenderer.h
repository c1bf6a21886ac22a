#pragma once
// A flat disc in the object's x-y plane (pieces, the ball). The main texture is mapped over
// the disc's bounding square, so a square flag shows as a round badge. Its edge fades out
// across one output pixel, so it is smooth on every backend.
#include <functional>

#include "platform/render/Renderer.h"

namespace fb {

class DiscRenderer : public Renderer {
public:
    FB_CLONEABLE(DiscRenderer)
    /// Paints the disc's whole picture for `mainTexture` (may be null) at `pixels` across:
    /// a square texture whose round content carries its own soft edge.
    using FacePainter = std::function<TexturePtr(const TexturePtr& mainTexture, int pixels)>;

    /// Radius in local units before scale. Usually 0.5 (a disc one unit across).
    float radius = 0.5f;
    /// Edge segments; 48 looks round up to a few hundred pixels across.
    int segments = 48;
    /// Optional: the disc then shows the painted face texel for pixel, turned with the object,
    /// and asks for a new one only when the main texture or the size on screen changes.
    FacePainter face;

    void draw(RenderContext& ctx) override;

    /// The face shown in the last frame drawn (null without a painter).
    const TexturePtr& shownFace() const { return face_; }

private:
    void drawFace(RenderContext& ctx);

    TexturePtr face_;
    uint64_t faceOf_ = 0;      // main texture id the face was painted for (0: none)
    uint32_t faceVersion_ = 0;
    int facePixels_ = 0;
};

}  // namespace fb
