#pragma once
// Draws nothing, for headless runs and game-rule tests; keeps counts of what would be drawn
// and the texts of the last frame with where they stand, so tests can check what a label shows
// and where.
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"

namespace fb {

class NullRenderBackend : public RenderBackend {
public:
    /// Output size in pixels. Usually 1280 x 720.
    explicit NullRenderBackend(glm::ivec2 size = {1280, 720});

    /// Changes the reported output size in pixels (a resized window).
    void setOutputSize(glm::ivec2 size) { size_ = size; }
    /// Off: frames are not built at all (headless runs); on: each frame is recorded for tests.
    void setRecording(bool on) { recording_ = on; }
    bool wantsFrames() const override { return recording_; }
    glm::ivec2 outputSize() const override { return size_; }
    void beginFrame(const Color& clear) override;
    void setClip(const glm::ivec4& rect) override { clip_ = rect; }
    void drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                       const Texture* texture) override;
    void drawText(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor, TextAlign align,
                  float rotationDegrees) override;
    /// Kept as one placed line (its passes still reach drawText).
    void drawStyledText(const std::string& text, float pixelHeight, const Color& color, const TextStyle& style,
                        glm::vec2 anchor, TextAlign align, float rotationDegrees) override;
    /// 0.55 * pixelHeight per byte of text by pixelHeight.
    glm::vec2 measureText(const std::string& text, float pixelHeight) override;
    void endFrame() override;
    bool saveScreenshot(const std::string& path) override;
    int drawCallsLastFrame() const override { return last_.drawCalls; }

    /// Triangles of the last finished frame.
    int trianglesLastFrame() const { return last_.triangles; }
    /// Texts of the last finished frame, in drawing order.
    const std::vector<std::string>& textsLastFrame() const { return last_.texts; }
    /// A line of text as placed on the output (pixels, top-left origin), for layout tests.
    struct PlacedText {
        std::string text;
        float pixelHeight = 0.0f;
        glm::vec2 anchor{0.0f};
        TextAlign align = TextAlign::Center;
        float rotationDegrees = 0.0f;
        bool bold = false;
    };
    /// Lines of the last finished frame: one per label line or world text, its outline and shadow passes left out.
    const std::vector<PlacedText>& placedTextsLastFrame() const { return last_.placed; }
    /// True when the last finished frame drew exactly this text.
    bool lastFrameHasText(const std::string& text) const;
    /// Clear colour of the last finished frame.
    Color clearColorLastFrame() const { return last_.clear; }
    /// Frames finished since creation.
    uint64_t framesDrawn() const { return frames_; }
    /// The clip rectangle last set (x, y, w, h in pixels; w <= 0 is off).
    const glm::ivec4& clip() const { return clip_; }

private:
    struct FrameRecord {
        int drawCalls = 0;
        int triangles = 0;
        Color clear = Color::black();
        std::vector<std::string> texts;
        size_t textCount = 0;  // texts in use; the strings beyond are kept for reuse
        std::vector<PlacedText> placed;
        size_t placedCount = 0;
    };
    void place(const std::string& text, float pixelHeight, glm::vec2 anchor, TextAlign align, float rotationDegrees,
               bool bold);
    bool inStyledText_ = false;
    glm::ivec2 size_;
    bool recording_ = true;
    glm::ivec4 clip_{0, 0, 0, 0};
    FrameRecord current_, last_;
    uint64_t frames_ = 0;
};

}  // namespace fb
