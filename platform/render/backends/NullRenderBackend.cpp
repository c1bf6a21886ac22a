/*
 * Counts draw calls and triangles and records text instead of drawing anything. Calls between
 * beginFrame() and endFrame() fill the current record; endFrame() swaps it into the last one,
 * which lastFrameHasText() reads. The two records trade places each frame, and beginFrame() resets
 * the counts but keeps the strings, so their storage is reused.
 */
#include "platform/render/backends/NullRenderBackend.h"

#include <algorithm>

#include "platform/services/Log.h"

namespace fb {

NullRenderBackend::NullRenderBackend(glm::ivec2 size) : size_(size) {}

void NullRenderBackend::beginFrame(const Color& clear) {
    current_.drawCalls = 0;
    current_.triangles = 0;
    current_.clear = clear;
    current_.textCount = 0;
    current_.placedCount = 0;
    clip_ = {0, 0, 0, 0};
}

void NullRenderBackend::drawTriangles(const Vertex*, int vertexCount, const int*, int indexCount, const Texture*) {
    if (vertexCount <= 0) return;
    ++current_.drawCalls;
    // Six indices make 2 triangles; without indices, six vertices do.
    current_.triangles += (indexCount > 0 ? indexCount : vertexCount) / 3;
}

void NullRenderBackend::place(const std::string& text, float pixelHeight, glm::vec2 anchor, TextAlign align,
                              float rotationDegrees, bool bold) {
    if (current_.placedCount == current_.placed.size()) current_.placed.emplace_back();
    PlacedText& p = current_.placed[current_.placedCount++];
    p.text.assign(text);
    p.pixelHeight = pixelHeight;
    p.anchor = anchor;
    p.align = align;
    p.rotationDegrees = rotationDegrees;
    p.bold = bold;
}

void NullRenderBackend::drawStyledText(const std::string& text, float pixelHeight, const Color& color,
                                       const TextStyle& style, glm::vec2 anchor, TextAlign align, float rotationDegrees) {
    if (!text.empty()) place(text, pixelHeight, anchor, align, rotationDegrees, style.bold);
    // While this is set, drawText() still counts the call and its text but adds no placement, as
    // the line was placed above with its bold flag.
    inStyledText_ = true;
    RenderBackend::drawStyledText(text, pixelHeight, color, style, anchor, align, rotationDegrees);
    inStyledText_ = false;
}

void NullRenderBackend::drawText(const std::string& text, float pixelHeight, const Color&, glm::vec2 anchor,
                                 TextAlign align, float rotationDegrees) {
    if (text.empty()) return;
    if (!inStyledText_) place(text, pixelHeight, anchor, align, rotationDegrees, false);
    ++current_.drawCalls;
    // Reuse the strings of earlier frames so steady frames do not allocate.
    if (current_.textCount < current_.texts.size())
        current_.texts[current_.textCount].assign(text);
    else
        current_.texts.push_back(text);
    ++current_.textCount;
}

glm::vec2 NullRenderBackend::measureText(const std::string& text, float pixelHeight) {
    // A fixed estimate of width, by bytes rather than letters: 4 ASCII letters at height 20
    // measure 44 x 20, and a two-byte UTF-8 letter counts twice.
    return {0.55f * pixelHeight * static_cast<float>(text.size()), pixelHeight};
}

void NullRenderBackend::endFrame() {
    std::swap(current_, last_);
    // Slots past the count can still hold strings from an earlier, longer frame;
    // lastFrameHasText() would find them if they stayed.
    last_.texts.resize(last_.textCount);
    last_.placed.resize(last_.placedCount);
    ++frames_;
}

bool NullRenderBackend::lastFrameHasText(const std::string& text) const {
    return std::find(last_.texts.begin(), last_.texts.end(), text) != last_.texts.end();
}

bool NullRenderBackend::saveScreenshot(const std::string& path) {
    Log::warning("screenshot not saved (nothing is drawn without a display backend): " + path);
    return false;
}

}  // namespace fb
