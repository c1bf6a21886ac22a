#pragma once
// Draws the scene each frame: world renderers far to near by z through the main camera,
// then the screen widgets on top.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"
#include "platform/render/RenderContext.h"

namespace fb {

class Camera;
class Renderer;

class RenderSystem {
public:
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
    ~RenderSystem();

    RenderBackend& backend() { return *backend_; }
    /// Drawing surface size in pixels.
    glm::ivec2 outputSize() const { return backend_->outputSize(); }

    void addCamera(Camera& c);
    void removeCamera(Camera& c);
    Camera* mainCamera() const;

    void addRenderer(Renderer& r);
    void removeRenderer(Renderer& r);

    /// Draws one frame (world, then widgets via the UI system) and presents it.
    void draw();
    /// Saves the last drawn frame as PNG.
    bool saveScreenshot(const std::string& path) { return backend_->saveScreenshot(path); }

    /// Active, enabled world renderers handed the last frame (each may still cull itself).
    int renderersDrawnLastFrame() const { return drawnLastFrame_; }
    /// The view the camera letterboxes into, top-left origin: x, y, width, height in pixels.
    glm::vec4 viewportPixelsTopLeft() const;

private:
    struct DrawItem {
        float z;
        int sortingOrder;
        uint64_t id;
        Renderer* renderer;
        glm::vec3 position;
        float angleDegrees;
        glm::vec2 scale;
    };
    void drawWorld(const Camera& camera, const glm::ivec4& clip);

    std::unique_ptr<RenderBackend> backend_;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<DrawItem> drawList_;  // reused every frame
    RenderContext context_;
    int drawnLastFrame_ = 0;
};

/// Facade for the window size.
class Screen {
public:
    static int width();
    static int height();
};

}  // namespace fb
