#pragma once
// Draws the scene each frame: world renderers far to near by z through the main camera,
// then the screen widgets on top.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/FrameRecorder.h"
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

    /// Builds one frame (world, then widgets via the UI system) and presents what changed since
    /// the frame shown: nothing when nothing changed, only the changed area when the backend
    /// keeps its pixels.
    void draw();
    /// Frames handed to the backend since creation (unchanged frames are not).
    uint64_t framesPresented() const { return framesPresented_; }
    /// The areas the last draw() repainted, x, y, w, h in pixels; none when it drew nothing.
    const std::vector<glm::ivec4>& lastRepaint() const { return recorder_.lastRepaint(); }
    /// Areas repainted over a kept picture of what lies under an animation, and such pictures
    /// kept, since creation (a steady animation keeps one and draws over it every frame).
    uint64_t underlaysDrawn() const { return recorder_.underlaysDrawn(); }
    uint64_t underlaysKept() const { return recorder_.underlaysKept(); }
    /// Draws the next frame whole, e.g. after the window was uncovered.
    void redrawAll() { recorder_.forgetShown(); }
    /// Saves the last drawn frame as PNG (or, where it cannot be read back, the next one, which is
    /// then drawn even if nothing changed).
    bool saveScreenshot(const std::string& path) {
        recorder_.forgetShown();
        return backend_->saveScreenshot(path);
    }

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
    FrameRecorder recorder_;
    RenderContext context_;
    uint64_t framesPresented_ = 0;
    int drawnLastFrame_ = 0;
};

/// Facade for the window size.
class Screen {
public:
    static int width();
    static int height();
};

}  // namespace fb
