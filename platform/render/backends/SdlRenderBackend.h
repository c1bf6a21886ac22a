#pragma once
// Draws with SDL_Renderer: into a window (accelerated or software), or offscreen into a
// software surface that needs no display (headless screenshots, tests).
// Textures are uploaded on first use and again only when their version changes; text is
// rendered once per (string, size bucket, weight) and reused, tinted by colour modulation.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderBackend.h"
#include "platform/render/backends/SdlTextCache.h"

namespace fb {

struct SdlRenderOptions {
    /// Window only: use SDL's software renderer instead of an accelerated one.
    bool software = false;
    /// Window only: wait for the display's refresh when presenting.
    bool vsync = true;
    /// Window only: treat an OpenGL driver that draws on the CPU (Mesa llvmpipe) as no GPU;
    /// it costs ~15 ms a frame where the software renderer with our rasterizer costs ~1 ms.
    bool skipCpuOpenGl = true;
    /// Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf.
    std::string fontDir = FLICKBALL_FONT_DIR;
    /// Software renderers: fill triangles with our span rasterizer (10x faster than SDL's).
    bool directRaster = true;
};

class SdlRenderBackend : public RenderBackend {
public:
    /// Draws into `window` (owned by the caller, which must outlive this backend).
    /// Falls back to the software renderer when an accelerated one cannot be made.
    explicit SdlRenderBackend(SDL_Window* window, const SdlRenderOptions& options = {});
    /// Draws offscreen into a software surface of `size` pixels; needs no display.
    explicit SdlRenderBackend(glm::ivec2 size, const SdlRenderOptions& options = {});
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    /// False when no renderer could be created (then every call does nothing).
    bool ok() const { return renderer_ != nullptr; }
    /// True when drawing into the offscreen surface rather than a window.
    bool offscreen() const { return surface_ != nullptr; }
    /// The underlying renderer (input uses it to map window points to output pixels).
    SDL_Renderer* sdlRenderer() const { return renderer_; }

    glm::ivec2 outputSize() const override;
    void beginFrame(const Color& clear) override;
    void setClip(const glm::ivec4& rect) override;
    void drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                       const Texture* texture) override;
    void drawText(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor, TextAlign align,
                  float rotationDegrees) override {
        drawTextStyled(text, pixelHeight, color, anchor, align, rotationDegrees, false);
    }
    glm::vec2 measureText(const std::string& text, float pixelHeight) override {
        return measureTextStyled(text, pixelHeight, false);
    }
    /// One copy per line: the outline, shadow and letters are composed once into one picture,
    /// kept while it is drawn, in the bold face when bold.
    void drawStyledText(const std::string& text, float pixelHeight, const Color& color, const TextStyle& style,
                        glm::vec2 anchor, TextAlign align, float rotationDegrees) override;
    /// The lines not made yet are made side by side on the worker pool (a new screen has a
    /// dozen or more); their pictures are the same as those made one by one where drawn.
    void prepareText(const std::vector<TextLine>& lines) override;
    void endPreparedText() override;
    /// drawText in the regular or the bold face.
    void drawTextStyled(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor,
                        TextAlign align, float rotationDegrees, bool bold);
    glm::vec2 measureTextStyled(const std::string& text, float pixelHeight, bool bold);
    void endFrame() override;
    /// Offscreen and the software renderer in a window keep their pixels; GPU back buffers do not.
    bool keepsPresentedFrame() const override { return renderer_ && (surface_ || software_); }
    bool takeShownFrameLost() override;
    /// Frees the uploads of textures that no longer exist now and then.
    void idleFrame() override;
    void sceneStarted() override;
    void sceneShown() override;
    void setRepaintArea(const glm::ivec4& area) override { repaint_ = area; }
    /// Kept in memory as plain pixels where the rasterizer draws (the software renderer, offscreen).
    /// The software renderer shows a frame's areas in one go (one round trip to the X server).
    void presentAreas() override;
    bool keepsUnderlays() const override { return renderer_ && software_ && options_.directRaster; }
    bool keepUnderlay(int slot, const glm::ivec4& rect) override;
    bool drawUnderlay(int slot, const glm::ivec4& rect) override;
    /// Offscreen: writes the last finished frame now. Window: writes the frame kept by
    /// setKeepLastFrame(true), else writes the next frame just before it is presented
    /// (true means queued; a failure then is only logged).
    bool saveScreenshot(const std::string& path) override;
    int drawCallsLastFrame() const override { return lastDrawCalls_; }

    /// Window: copy every finished frame before presenting, so saveScreenshot and readPixels
    /// work at once (costs a full-frame read per frame; for --screenshot runs only).
    void setKeepLastFrame(bool on) {
        keepLastFrame_ = on;
        shownLost_ = shownLost_ || on;  // the frame to keep is drawn even if nothing changed
    }
    /// The last finished frame as 0xAARRGGBB, row 0 at the top; false when it is not available.
    bool readPixels(std::vector<uint32_t>& argb, glm::ivec2& size);

    /// Strings rendered to textures since creation (a steady label renders once).
    uint64_t textRendersTotal() const;
    /// Fonts this backend keeps open for measuring and plain lines.
    size_t fontsKept() const;
    size_t textCacheSize() const;
    /// Texture versions taken in (uploaded to SDL or scanned for the rasterizer) since creation.
    uint64_t textureUploadsTotal() const { return textureUploads_; }
    /// Scaled copies of pictures made for the rasterizer since creation (a steady picture scales once).
    uint64_t scaledCopiesTotal() const { return scaledCopies_; }
    /// Dressed lines blended into the frame here rather than copied by SDL, since creation.
    uint64_t textBlendsTotal() const { return textBlends_; }
    /// Pictures that gave their pixels back once copied at their shown size, since creation.
    uint64_t sourcesReleasedTotal() const { return sourcesReleased_; }
    size_t textureCacheSize() const { return textures_.size(); }
    /// False once a font failed to load; text is then not drawn.
    bool textAvailable() const;
    /// True when triangles go to our rasterizer rather than SDL_RenderGeometry.
    bool directRaster() const { return direct_; }

    /// Frames a cached text or texture may go unused before it is freed.
    static constexpr uint64_t kTextIdleFrames = SdlTextCache::kTextIdleFrames;
    static constexpr uint64_t kTextureIdleFrames = 600;

private:
    // A copy of a picture scaled to the size it is drawn at by our rasterizer, which samples the
    // nearest texel: scaled pictures would otherwise drop or double rows and stair-step their edges.
    struct ScaledCopy {
        glm::ivec2 size{0, 0};
        std::vector<uint32_t> pixels;
        bool opaque = false;
        std::vector<int32_t> runs;  // opaque runs per row, found when first drawn
        uint64_t lastUsed = 0;
    };
    struct TextureEntry {
        std::vector<ScaledCopy> scaled;  // of the current version
        SDL_Texture* texture = nullptr;  // made on first SDL use
        uint32_t version = 0;            // of the pixels seen (opacity, upload)
        uint32_t uploadedVersion = 0;
        int remade = 0;                  // times its given-back pixels were made again for a copy
        int width = 0, height = 0;
        bool opaque = false;
        // Of the current version, found the first time it is drawn turned.
        bool radiiKnown = false;
        float innerRadius = 0.0f, outerRadius = 0.0f;
        std::vector<uint8_t> alpha;  // of a picture of one colour `rgb`, else empty
        uint32_t rgb = 0;
        std::vector<int32_t> runs;  // opaque runs per row, found when first drawn upright
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        uint64_t lastUsed = 0;
    };

    void initCommon();
    static int watchWindow(void* self, SDL_Event* event);
    TextureEntry* textureEntry(const Texture& t);
    ScaledCopy* scaledCopy(const Texture& t, TextureEntry& e, glm::vec2 texelsPerPixel);
    SDL_Texture* sdlTexture(const Texture& t, TextureEntry& e);
    void setDrawBlend(SDL_BlendMode mode);
    bool prepareDirectTarget();
    void flushSdl();
    void clearArea();
    // `readable`: the size of a texture of straight colours that SDL blends unmodulated and can be
    // read back (a dressed line on the software renderer), else 0.
    void copyText(SDL_Texture* texture, glm::vec2 topLeft, glm::vec2 size, glm::vec2 pivot, float rotationDegrees,
                  bool unscaled, glm::ivec2 readable = {0, 0});
    // Draws such a texture into the frame as SDL would; false when SDL must draw it.
    bool blendText(SDL_Texture* texture, glm::ivec2 textureSize, const SDL_FRect& dst);
    void sweepCaches();
    void frameDone();  // after a frame's last area
    // Destroys pictures (and their scaled copies) last drawn before frame `before`, and pictures
    // no longer alive if asked.
    void dropPictures(uint64_t before, bool deadPicturesToo);
    bool underlayTarget();
    bool captureFrame(SDL_Surface*& into);

    SdlRenderOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;    // offscreen target, owned
    SDL_Surface* lastFrame_ = nullptr;  // window: copy of the last frame, owned
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlTextCache> text_;  // destroyed before the renderer

    std::unordered_map<uint64_t, TextureEntry> textures_;  // by Texture id
    std::vector<SDL_Vertex> vertices_;  // reused conversion buffer
    std::vector<uint32_t> stretched_;   // reused: a line stretched to the size it is drawn at
    struct Underlay {
        glm::ivec4 rect{0};  // x, y, w, h
        std::vector<uint32_t> pixels;
    };
    Underlay underlays_[kUnderlaySlots];

    uint64_t frame_ = 0;  // drawn frames, however many areas each was repainted in
    bool areasOpen_ = false;  // a frame's areas are being drawn (frame_ is that frame)
    uint64_t sceneFrame_ = 0;  // the last frame drawn before the scene began
    uint64_t idleFrames_ = 0;
    bool inFrame_ = false;
    bool clipOn_ = false;
    glm::ivec4 clip_{0, 0, 0, 0};  // x, y, w, h; w <= 0 is off
    bool software_ = false;         // the renderer draws on the CPU
    bool direct_ = false;           // triangles go to the span rasterizer this frame
    bool sdlPending_ = false;       // SDL may hold queued commands not yet drawn
    SDL_Surface* target_ = nullptr;  // what the software renderer draws into
    SDL_Surface* shownOn_ = nullptr; // the window surface the last frame went to
    glm::ivec4 repaint_{0, 0, 0, 0}; // this frame's area (x, y, w, h); w <= 0 is all
    std::vector<SDL_Rect> shownAreas_;  // drawn areas not yet presented
    bool partial_ = false;           // this frame repaints repaint_ only
    bool clearPending_ = false;      // repaint_ is still to be cleared
    bool shownLost_ = true;          // the window was uncovered or resized since the last frame
    SDL_BlendMode drawBlend_ = SDL_BLENDMODE_BLEND;
    bool keepLastFrame_ = false;
    std::string pendingScreenshot_;
    int drawCalls_ = 0, lastDrawCalls_ = 0;
    uint64_t textureUploads_ = 0, scaledCopies_ = 0, sourcesReleased_ = 0, textBlends_ = 0;
};

}  // namespace fb
