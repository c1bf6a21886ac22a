#pragma once
// Base of the components that draw into the world. Renderers are drawn far to near by
// world z (the camera looks along +z), then by sortingOrder, then by creation order.
#include "platform/core/Component.h"
#include "platform/render/Color.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Texture.h"

namespace fb {

struct Material {
    Color color = Color::white();
    /// Multiplied by color; null draws plain colour.
    TexturePtr mainTexture;
};

class Renderer : public Component {
public:
    Material material;
    /// Tie-break among renderers at the same z: higher draws later (on top). Usually 0.
    int sortingOrder = 0;

    /// Draws this renderer's shape; called once per frame between the backend's begin and end.
    virtual void draw(RenderContext& ctx) = 0;

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace fb
