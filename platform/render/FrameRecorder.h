#pragma once
// Takes a frame's drawing as a list of commands instead of drawing it, so the render system can
// compare it with the frame on screen: an unchanged frame is not drawn at all, and a backend that
// keeps its pixels between frames repaints only the area of the commands that changed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"

namespace fb {

class FrameRecorder : public RenderBackend {
public:
    /// `target` answers sizes and measures; the frame goes to it through replay().
    explicit FrameRecorder(RenderBackend& target) : target_(&target) {}

    glm::ivec2 outputSize() const override { return target_->outputSize(); }
    void beginFrame(const Color& clear) override;
    void setClip(const glm::ivec4& rect) override;
    void drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                       const Texture* texture) override;
    void drawText(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor, TextAlign align,
                  float rotationDegrees) override;
    void drawStyledText(const std::string& text, float pixelHeight, const Color& color, const TextStyle& style,
                        glm::vec2 anchor, TextAlign align, float rotationDegrees) override;
    glm::vec2 measureText(const std::string& text, float pixelHeight) override {
        return target_->measureText(text, pixelHeight);
    }
    void endFrame() override {}
    bool saveScreenshot(const std::string& path) override { return target_->saveScreenshot(path); }
    int drawCallsLastFrame() const override { return target_->drawCallsLastFrame(); }

    /// Ends the recorded frame: draws it into the target when it differs from the frame shown,
    /// only the changed area when the target keeps its pixels; true when something was drawn.
    bool finish();
    /// What finish() repaints: nothing, or a few rectangles x, y, w, h round the changes.
    const std::vector<glm::ivec4>& changedAreas();
    /// Forgets the frame shown, so the next one is drawn whole.
    void forgetShown() { shownValid_ = false; }
    /// Areas repainted by the last finish() (x, y, w, h); empty when nothing was drawn.
    const std::vector<glm::ivec4>& lastRepaint() const { return lastRepaint_; }
    /// Areas repainted over a kept picture of what lies under their first changed command.
    uint64_t underlaysDrawn() const { return underlaysDrawn_; }
    /// Pictures of what lies under an area kept since creation (a steady animation keeps one).
    uint64_t underlaysKept() const { return underlaysKept_; }
    /// While on, a command that differs from the one shown only by having moved, turned or grown
    /// less than a pixel is kept as shown, so a slow animation repaints once per pixel it moves.
    void setSettling(bool on) { settling_ = on; }

private:
    enum class Kind { Clip, Triangles, Text, StyledText };
    struct Command {
        Kind kind = Kind::Clip;
        uint64_t hash = 0;
        glm::ivec4 box{0};  // pixels touched, x0, y0, x1, y1; for text filled in when needed
        bool boxKnown = false;
        glm::ivec4 clip{0};
        size_t firstVertex = 0, firstIndex = 0;
        int vertexCount = 0, indexCount = 0;
        const Texture* texture = nullptr;  // valid only while the frame is replayed
        std::string text;
        float pixelHeight = 0;
        Color color;
        glm::vec2 anchor{0};
        TextAlign align = TextAlign::Center;
        float rotation = 0;
        TextStyle style;
        bool settles = false;  // recorded while settling was on
        uint64_t textureKey = 0;  // id and version of the picture drawn, 0 for none
    };
    struct Frame {
        std::vector<Command> commands;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        Color clear;
        glm::ivec2 size{0};
    };
    // What lies under an area that keeps changing: the pixels of the commands before `prefix`
    // that touch `rect`, valid while their signature stays the same.
    struct UnderlayKey {
        glm::ivec4 rect{0};  // x, y, w, h
        size_t prefix = 0;
        uint64_t signature = 0;
        bool valid = false;
        uint64_t lastUsed = 0;
    };
    Command& next(Kind kind);
    /// Draws the frame into `repaint` (w <= 0: all): from command `from` over underlay `slot`, or
    /// from the start, keeping what lies under command `keepAt` as `slot` when keepAt is not 0.
    void replay(const glm::ivec4& repaint, int slot = -1, size_t from = 0, size_t keepAt = 0);
    bool touches(Command& c, const glm::ivec4& rect);
    size_t firstChanged(const glm::ivec4& area);
    uint64_t signature(const glm::ivec4& rect, size_t prefix);
    glm::ivec4 repaintArea(const glm::ivec4& area);
    glm::ivec4 boxOf(Command& c);
    bool withinAPixel(Command& now, const Command& before);
    void settle();

    RenderBackend* target_;
    Frame frame_, shown_;
    size_t count_ = 0, shownCount_ = 0;
    bool shownValid_ = false;
    bool comparable_ = false;  // this frame is compared command by command with the one shown
    bool settling_ = false;
    std::vector<glm::ivec4> areas_, scratch_, lastRepaint_;
    std::vector<size_t> settlingNow_;  // commands within a pixel of the shown ones, this frame
    std::vector<TextLine> textLines_;  // reused for prepareText
    UnderlayKey underlays_[kUnderlaySlots];
    std::vector<std::pair<size_t, uint64_t>> recentFirsts_;  // first changed command of an area, frame seen
    std::vector<uint64_t> changedAt_;  // by command: the frame it last changed in, 0 for none yet
    uint64_t frames_ = 0, underlaysDrawn_ = 0, underlaysKept_ = 0;
};

}  // namespace fb
