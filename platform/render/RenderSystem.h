#pragma once
// Draws the scene each frame: world renderers far to near by z through the main camera,
// then the screen widgets on top.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"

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

private:
    std::unique_ptr<RenderBackend> backend_;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
};

/// Facade for the window size.
class Screen {
public:
    static int width();
    static int height();
};

}  // namespace fb
