#pragma once
// What the renderers and widgets ask of a drawing backend. Coordinates are output
// pixels with the origin at the top left, y down.
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/Texture.h"

namespace fb {

struct Vertex {
    glm::vec2 position;  // output pixels, y down
    Color color;
    glm::vec2 uv;        // 0..1 over the texture
};

enum class TextAlign { Left, Center, Right };

/// How a line of text is dressed. Lengths are output pixels in the text's own frame (x along
/// the line, y down), so they turn with it.
struct TextStyle {
    bool bold = false;
    std::optional<Color> outline;
    float outlineWidth = 0.0f;
    std::optional<Color> shadow;
    glm::vec2 shadowOffset{0.0f};
    bool operator==(const TextStyle&) const = default;
};

/// A line of text a frame is about to draw (see RenderBackend::prepareText).
struct TextLine {
    std::string_view text;
    float pixelHeight = 0.0f;
    Color color;
    const TextStyle* style = nullptr;  // null: drawn plain with drawText
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// Size of the drawing surface in pixels (1280 x 720 for the null backend).
    virtual glm::ivec2 outputSize() const = 0;
    virtual void beginFrame(const Color& clear) = 0;
    /// Clips further drawing to a rectangle in pixels (x, y, w, h); w <= 0 turns clipping off.
    virtual void setClip(const glm::ivec4& rect) = 0;
    /// Draws indexed triangles; texture may be null (plain colour).
    virtual void drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                               const Texture* texture) = 0;
    /// Draws one line of text whose box has its `align` edge (or centre) at `anchor`, vertically centred,
    /// `pixelHeight` tall, rotated by `rotationDegrees` counter-clockwise about the anchor.
    virtual void drawText(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor,
                          TextAlign align, float rotationDegrees) = 0;
    /// drawText with an outline under the letters, a drop shadow between and a heavier weight.
    /// This default draws each layer as its own pass (bold as a second pass shifted sideways);
    /// a backend that can keeps the dressed line as one picture and copies it once.
    virtual void drawStyledText(const std::string& text, float pixelHeight, const Color& color, const TextStyle& style,
                                glm::vec2 anchor, TextAlign align, float rotationDegrees);
    /// Told before a frame is drawn which lines it draws, a backend may make their pictures
    /// together rather than one by one as they come.
    virtual void prepareText(const std::vector<TextLine>& /*lines*/) {}
    /// The frame that told prepareText its lines is drawn: whatever of them is still being made
    /// is waited for.
    virtual void endPreparedText() {}
    /// Width and height in pixels of a line of text drawn at `pixelHeight`.
    virtual glm::vec2 measureText(const std::string& text, float pixelHeight) = 0;
    virtual void endFrame() = 0;
    /// Writes the last finished frame as a PNG; false (with a log line) when it cannot.
    virtual bool saveScreenshot(const std::string& path) = 0;
    /// True when a presented frame's pixels stay until the next one, so a frame may repaint part only.
    virtual bool keepsPresentedFrame() const { return false; }
    /// True once after what was shown was lost (a resize, an uncovered window): draw the next frame whole.
    virtual bool takeShownFrameLost() { return false; }
    /// The next frame (set before beginFrame) changes only this area, x, y, w, h in pixels; w <= 0 is all.
    /// A backend keeping its pixels clears, clips to and presents only the area.
    virtual void setRepaintArea(const glm::ivec4& /*area*/) {}
    /// True when keepUnderlay and drawUnderlay work here.
    virtual bool keepsUnderlays() const { return false; }
    /// Inside a frame: keeps a copy of the pixels now in `rect` (x, y, w, h) as picture `slot`
    /// (0..kUnderlaySlots-1), or forgets the slot when w <= 0; false when this backend cannot.
    virtual bool keepUnderlay(int /*slot*/, const glm::ivec4& /*rect*/) { return false; }
    /// Inside a frame: puts back the part `rect` of picture `slot`, which must lie inside the kept
    /// rectangle; false when there is no such picture.
    virtual bool drawUnderlay(int /*slot*/, const glm::ivec4& /*rect*/) { return false; }
    static constexpr int kUnderlaySlots = 16;
    /// Called after the last area of a frame drawn in parts (setRepaintArea), so a backend may
    /// present the areas together.
    virtual void presentAreas() {}
    /// Called instead of a frame when nothing changed (caches age by drawn frames only).
    virtual void idleFrame() {}
    /// A new scene starts: what the backend keeps for drawing (labels, copies of pictures) that
    /// this scene does not draw is let go at sceneShown(), after its first frame, not when it ages.
    virtual void sceneStarted() {}
    virtual void sceneShown() {}
    /// False when nothing would ever be seen (a headless run): the render system then skips the frame.
    virtual bool wantsFrames() const { return true; }
    /// Draw calls issued in the last frame (for tests and benchmarks).
    virtual int drawCallsLastFrame() const = 0;
};

}  // namespace fb
