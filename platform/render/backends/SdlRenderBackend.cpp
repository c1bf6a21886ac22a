/*
 * Draws frames with an SDL renderer, into a window or an offscreen surface, and, when that
 * renderer is SDL's software one and the options allow it, writes triangles, kept pictures and
 * dressed text straight into the target's pixels. A frame runs from beginFrame through clips and
 * drawing calls to endFrame; SDL's queued commands and the direct writes share one target, so
 * sdlPending_ and flushSdl keep them in drawing order. With a repaint area set, only that area is
 * redrawn; several areas make up one frame, which presentAreas closes and shows. Pictures and
 * their scaled copies are cached by texture id, text comes from SdlTextCache, and cached pictures
 * age by frame number.
 */
#include "platform/render/backends/SdlRenderBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render/TextureLiveness.h"
#include "platform/render/backends/GpuProbe.h"
#include "platform/render/backends/PngWriter.h"
#include "platform/render/backends/SoftwareRaster.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
// Counted in frames by frameDone and in calls by idleFrame: at 60 a second, one sweep a second.
constexpr uint64_t kSweepEveryFrames = 60;

// Clamped before scaling so the cast stays in range, and rounded to the nearest step: 0.5 gives
// 127.5 + 0.5 = 128.
Uint8 channel8(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

// When there is no window or no renderer can be made, the object still exists; the frame and
// drawing calls test renderer_ and return at once.
SdlRenderBackend::SdlRenderBackend(SDL_Window* window, const SdlRenderOptions& options)
    : options_(options), window_(window), text_(std::make_unique<SdlTextCache>(options.fontDir)) {
    if (!window_) {
        Log::error("renderer not created: no window");
        return;
    }
    renderer_ = createWindowRenderer(window_, options_.software, options_.vsync, options_.skipCpuOpenGl);
    if (!renderer_) return;
    initCommon();
    // Added only once there is a renderer, the same condition under which the destructor removes
    // it. SDL holds the raw `this`, so the two must stay paired.
    SDL_AddEventWatch(&SdlRenderBackend::watchWindow, this);
}

// SDL calls this as an event is queued, before the program polls it. It only raises shownLost_,
// which takeShownFrameLost hands on; SDL ignores what a watch returns.
int SdlRenderBackend::watchWindow(void* self, SDL_Event* event) {
    auto* b = static_cast<SdlRenderBackend*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(b->window_)) return 1;
    switch (event->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            b->shownLost_ = true;  // the window system may have dropped what was shown
            break;
        default:
            break;
    }
    return 1;
}

// Reports a loss once, as reading lowers the flag. With the software renderer the window surface
// is also compared with the one endFrame last showed on, since a replaced surface does not hold
// the old pixels.
bool SdlRenderBackend::takeShownFrameLost() {
    if (window_ && software_ && SDL_GetWindowSurface(window_) != shownOn_) shownLost_ = true;
    const bool lost = shownLost_;
    shownLost_ = false;
    return lost;
}

// Offscreen: SDL's software renderer draws into surface_, which therefore has to outlive it. Sides
// are at least 1, so a size of 0 x 720 becomes 1 x 720.
SdlRenderBackend::SdlRenderBackend(glm::ivec2 size, const SdlRenderOptions& options)
    : options_(options), text_(std::make_unique<SdlTextCache>(options.fontDir)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, size.x), std::max(1, size.y), 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Log::error(std::string("cannot create an offscreen renderer: ") + SDL_GetError());
        return;
    }
    initCommon();
}

// Shared end of both constructors. drawBlend_ has to start equal to the renderer's real mode,
// because setDrawBlend skips the SDL call when the two agree.
void SdlRenderBackend::initCommon() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawBlend_ = SDL_BLENDMODE_BLEND;
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    text_->start(renderer_, software_);
}

// The order matters: the watch goes first so no event reaches a half-destroyed object, textures go
// before the renderer that owns them, and surface_ goes after the renderer that draws into it.
SdlRenderBackend::~SdlRenderBackend() {
    if (window_ && renderer_) SDL_DelEventWatch(&SdlRenderBackend::watchWindow, this);
    text_.reset();
    // Entries drawn only by the rasterizer never got an SDL texture, hence the null test.
    for (auto& [id, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (lastFrame_) SDL_FreeSurface(lastFrame_);
    if (surface_) SDL_FreeSurface(surface_);
}

// Gives {0, 0} when there is neither a surface nor a renderer, which captureFrame takes as nothing
// to read.
glm::ivec2 SdlRenderBackend::outputSize() const {
    if (surface_) return {surface_->w, surface_->h};
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

void SdlRenderBackend::beginFrame(const Color& clear) {
    if (!renderer_) return;
    // A frame repainted in several areas is one frame: labels and pictures age by frames shown.
    if (!areasOpen_) text_->setFrame(++frame_);
    // Stays set over further beginFrame and endFrame pairs until frameDone, so a frame repainted
    // in three areas raises frame_ once.
    areasOpen_ = true;
    inFrame_ = true;
    drawCalls_ = 0;
    // Decided before setClip is called below, which cuts to the area only when partial_ is set.
    partial_ = repaint_.z > 0 && repaint_.w > 0 && keepsPresentedFrame();
    // SDL's clip, clipOn_ and clip_ are reset together: drawTriangles goes by clip_ and blendText
    // by clipOn_, so they must not disagree.
    if (clipOn_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipOn_ = false;
    }
    clip_ = {0, 0, 0, 0};
    SDL_SetRenderDrawColor(renderer_, channel8(clear.r), channel8(clear.g), channel8(clear.b), channel8(clear.a));
    if (partial_) {
        // Only the area is cleared and drawn; the rest of the last frame stays. Cleared before
        // the first drawing, unless a kept picture covers it first.
        setClip({0, 0, 0, 0});
        // Raised after setClip, which itself calls clearArea; raised earlier, the area would be
        // cleared at once and drawUnderlay could no longer save that work.
        clearPending_ = true;
    } else {
        SDL_RenderClear(renderer_);
    }
    sdlPending_ = true;
    // Chosen anew each frame, since the target may be missing or have another pixel format after a
    // change of window.
    direct_ = options_.directRaster && software_ && prepareDirectTarget();
}

// True only for a target whose pixels can be written as plain 32-bit values, red, green and blue
// in the same places as the pictures' ARGB, and without locking. Otherwise the frame is drawn
// through SDL.
bool SdlRenderBackend::prepareDirectTarget() {
    // The window's surface can be replaced on resize, so it is looked up every frame.
    target_ = surface_ ? surface_ : SDL_GetWindowSurface(window_);
    if (!target_ || target_->format->BytesPerPixel != 4 || SDL_MUSTLOCK(target_)) return false;
    const Uint32 f = target_->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
}

// Does the clear that beginFrame put off in a partial frame. Everything that draws, reads the
// frame or changes the clip calls it first, or the late clear would wipe out finished drawing.
void SdlRenderBackend::clearArea() {
    if (!clearPending_) return;
    clearPending_ = false;
    const SDL_Rect r{repaint_.x, repaint_.y, repaint_.z, repaint_.w};
    const SDL_BlendMode was = drawBlend_;
    // Without blending the clear colour replaces the old pixels, even when its alpha is below 1.
    // The fill uses the draw colour set in beginFrame.
    setDrawBlend(SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &r);
    setDrawBlend(was);
    sdlPending_ = true;
}

// SDL queues its commands, while direct writes land at once. Without this flush, text queued
// earlier would be drawn later, over triangles meant to cover it.
void SdlRenderBackend::flushSdl() {
    if (!sdlPending_) return;
    SDL_RenderFlush(renderer_);
    sdlPending_ = false;
}

// Gate for reading or writing target_ directly: only inside a frame with direct drawing, and only
// after the pending clear and SDL's queue have reached the pixels.
bool SdlRenderBackend::underlayTarget() {
    if (!renderer_ || !inFrame_ || !direct_) return false;
    clearArea();
    flushSdl();
    return true;
}

// Copies what the frame holds now inside `rect` into a slot, for drawUnderlay to put back later.
// Only the part on the target is kept, and u.rect records which part that is.
bool SdlRenderBackend::keepUnderlay(int slot, const glm::ivec4& rect) {
    if (slot < 0 || slot >= kUnderlaySlots) return false;
    Underlay& u = underlays_[slot];
    // Holds two corners, not a position and size. On a 1280 x 720 target, {-10, 5, 100, 20}
    // becomes corners 0, 5 and 90, 25, kept as {0, 5, 90, 20}.
    const glm::ivec4 r{std::max(rect.x, 0), std::max(rect.y, 0), std::min(rect.x + rect.z, target_ ? target_->w : 0),
                       std::min(rect.y + rect.w, target_ ? target_->h : 0)};
    // A rect without width is a request to empty the slot and returns true. Any other failure
    // empties it too but returns false, so no outdated picture stays behind.
    if (rect.z <= 0 || rect.w <= 0 || !underlayTarget() || r.z <= r.x || r.w <= r.y) {
        u.rect = {0, 0, 0, 0};
        // Swapping with an empty vector gives the memory back; clear() would keep it.
        std::vector<uint32_t>().swap(u.pixels);
        return rect.z <= 0;
    }
    u.rect = {r.x, r.y, r.z - r.x, r.w - r.y};
    u.pixels.resize(static_cast<size_t>(u.rect.z) * u.rect.w);
    const auto* src = static_cast<const uint8_t*>(target_->pixels);
    // Row by row, because a target row may be longer than its pixels (pitch), while the kept rows
    // are packed tightly.
    for (int y = 0; y < u.rect.w; ++y)
        std::memcpy(&u.pixels[static_cast<size_t>(y) * u.rect.z], src + (y + u.rect.y) * target_->pitch + u.rect.x * 4,
                    static_cast<size_t>(u.rect.z) * 4);
    return true;
}

// Puts back part or all of a kept picture. `rect` has to lie wholly inside what was kept, or
// nothing is copied and the caller has to draw that part itself. The copy goes by `rect` alone and
// does not consult clip_.
bool SdlRenderBackend::drawUnderlay(int slot, const glm::ivec4& rect) {
    if (slot < 0 || slot >= kUnderlaySlots) return false;
    const Underlay& u = underlays_[slot];
    // A picture covering the whole area being repainted makes clearing it first needless.
    if (clearPending_ && rect.x <= repaint_.x && rect.y <= repaint_.y && rect.x + rect.z >= repaint_.x + repaint_.z &&
        rect.y + rect.w >= repaint_.y + repaint_.w && !u.pixels.empty() && rect.x >= u.rect.x && rect.y >= u.rect.y &&
        rect.x + rect.z <= u.rect.x + u.rect.z && rect.y + rect.w <= u.rect.y + u.rect.w && direct_)
        clearPending_ = false;
    // The order counts: the slot is tested before underlayTarget, which clears and flushes, and
    // target_ is looked at only after it succeeds. The target may have become smaller since the
    // picture was kept.
    if (u.pixels.empty() || rect.z <= 0 || rect.w <= 0 || rect.x < u.rect.x || rect.y < u.rect.y ||
        rect.x + rect.z > u.rect.x + u.rect.z || rect.y + rect.w > u.rect.y + u.rect.w || !underlayTarget() ||
        rect.x + rect.z > target_->w || rect.y + rect.w > target_->h)
        return false;
    auto* dst = static_cast<uint8_t*>(target_->pixels);
    // Positions are relative to the kept rectangle. With {100, 50, 200, 40} kept and {110, 52, 20,
    // 10} asked for, the first row starts at pixel 2 * 200 + 10 = 410.
    for (int y = 0; y < rect.w; ++y)
        std::memcpy(dst + (y + rect.y) * target_->pitch + rect.x * 4,
                    &u.pixels[static_cast<size_t>(y + rect.y - u.rect.y) * u.rect.z + (rect.x - u.rect.x)],
                    static_cast<size_t>(rect.z) * 4);
    ++drawCalls_;
    return true;
}

// Later changes of the renderer's blend mode have to come through here; one made directly would
// leave drawBlend_ wrong and a needed change skipped.
void SdlRenderBackend::setDrawBlend(SDL_BlendMode mode) {
    if (mode == drawBlend_) return;
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    drawBlend_ = mode;
}

// Takes x, y, width and height; a width or height of 0 or less means no clip. In a partial frame
// that means the repaint area instead, so drawing cannot spill onto the kept rest.
void SdlRenderBackend::setClip(const glm::ivec4& rect) {
    if (!renderer_) return;
    clearArea();  // under the clip it was meant for
    glm::ivec4 r = rect;
    if (partial_) {
        // Inside a partial frame every clip is cut to the area being repainted.
        if (r.z <= 0 || r.w <= 0) r = repaint_;
        // With repaint area {100, 100, 200, 50} and clip {50, 90, 100, 30}, the corners are 100,
        // 100 and 150, 120, so the clip becomes {100, 100, 50, 20}.
        const int x0 = std::max(r.x, repaint_.x), y0 = std::max(r.y, repaint_.y);
        const int x1 = std::min(r.x + r.z, repaint_.x + repaint_.z), y1 = std::min(r.y + r.w, repaint_.y + repaint_.w);
        r = {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
        // An empty overlap must not become a zero size, which the test below would read as no clip
        // at all. One pixel outside the frame hides everything instead.
        if (x1 <= x0 || y1 <= y0) r = {-2, -2, 1, 1};  // nothing of it is repainted
    }
    // Reached only in whole frames, since the partial branch always leaves a size of at least 1.
    if (r.z <= 0 || r.w <= 0) {
        if (clipOn_) SDL_RenderSetClipRect(renderer_, nullptr);
        clipOn_ = false;
        clip_ = {0, 0, 0, 0};
        return;
    }
    const SDL_Rect sr{r.x, r.y, r.z, r.w};
    SDL_RenderSetClipRect(renderer_, &sr);
    clipOn_ = true;
    clip_ = r;
}

// Finds or makes the cache entry of a picture and stamps it as used in this frame. Returns null
// when the picture has no size, or when it is new or changed and its pixels are not there; the
// triangles are then drawn in their vertex colours alone.
SdlRenderBackend::TextureEntry* SdlRenderBackend::textureEntry(const Texture& t) {
    const int w = t.width(), h = t.height();
    if (w <= 0 || h <= 0) return nullptr;
    t.markShown();
    auto found = textures_.find(t.id());
    // The pixels are looked at only when they change: a picture drawn from its scaled copy may
    // have given them back.
    if ((found == textures_.end() || found->second.version != t.version()) &&
        t.pixels().size() < static_cast<size_t>(w) * h)
        return nullptr;
    // Comes after the pixel test, so a picture without pixels leaves no empty entry, and a changed
    // one keeps its old version number and is tried again at the next draw.
    auto [it, inserted] = textures_.try_emplace(t.id());
    TextureEntry& e = it->second;
    e.lastUsed = frame_;
    // Everything worked out from the old pixels is dropped here: copies, runs, radii and alpha. A
    // new cached value that depends on the pixels has to be reset here too. The SDL texture stays,
    // for sdlTexture to refill.
    if (inserted || e.version != t.version()) {
        e.version = t.version();
        e.remade = 0;
        e.scaled.clear();
        e.radiiKnown = false;
        std::vector<uint8_t>().swap(e.alpha);
        e.runs.clear();
        e.opaque = allOpaque(t.pixels().data(), static_cast<size_t>(w) * h);
        if (direct_) ++textureUploads_;  // the rasterizer reads the pixels in place
    }
    return &e;
}

// Returns a copy of the picture resampled to about the drawn size, or null when the source itself
// should be drawn: for turned shapes, sizes close to the source, and copies that would be too big.
SdlRenderBackend::ScaledCopy* SdlRenderBackend::scaledCopy(const Texture& t, TextureEntry& e,
                                                                 glm::vec2 texelsPerPixel) {
    // Within this of the drawn size a picture (or a copy already made) is drawn as it is, so a
    // pulsing button settles on a few copies instead of scaling again every frame.
    constexpr float kSlack = 0.045f;
    constexpr int kMaxGrownPixels = 512 * 512;  // bigger pictures grow by repeating texels, as before
    constexpr size_t kMaxCopies = 4;
    if (texelsPerPixel.x <= 0.0f || texelsPerPixel.y <= 0.0f) return nullptr;
    const glm::vec2 src(static_cast<float>(t.width()), static_cast<float>(t.height()));
    const glm::vec2 want = src / texelsPerPixel;
    // Both sides must fit. For a wanted width of 100, a copy 104 wide is off by 0.04 and will do;
    // one 105 wide is off by 0.05 and will not.
    auto near = [&](glm::vec2 have) {
        return std::abs(have.x / want.x - 1.0f) <= kSlack && std::abs(have.y / want.y - 1.0f) <= kSlack;
    };
    if (near(src)) return nullptr;
    for (ScaledCopy& c : e.scaled)
        if (near(glm::vec2(c.size))) {
            c.lastUsed = frame_;
            return &c;
        }
    // Rounded to whole pixels and at least 1, so a picture drawn 0.3 pixels high still gets a row.
    const glm::ivec2 size = glm::max(glm::ivec2(glm::round(want)), glm::ivec2(1));
    // One growing side is enough to count. A 300 x 300 picture drawn at 600 x 600 needs 360000
    // pixels, over the limit of 262144, and gets no copy.
    const bool grows = size.x > t.width() || size.y > t.height();
    if (grows && size.x * size.y > kMaxGrownPixels) return nullptr;
    if (size.x > 8192 || size.y > 8192) return nullptr;
    // Makes room before adding, so an entry holds at most four copies; the one unused for longest
    // goes.
    if (e.scaled.size() >= kMaxCopies) {
        auto oldest = std::min_element(e.scaled.begin(), e.scaled.end(),
                                       [](const ScaledCopy& a, const ScaledCopy& b) { return a.lastUsed < b.lastUsed; });
        e.scaled.erase(oldest);
    }
    // Adding may move the other copies in memory, so a pointer returned earlier for this picture
    // holds only until the next copy is made.
    ScaledCopy& c = e.scaled.emplace_back();
    c.size = size;
    c.pixels.resize(static_cast<size_t>(size.x) * size.y);
    // Counts copies made while the picture no longer held its own pixels; at two, the test at the
    // end stops giving them back.
    if (!t.holdsPixels()) ++e.remade;
    resamplePicture(t.pixels().data(), {t.width(), t.height()}, c.pixels.data(), size);
    c.opaque = allOpaque(c.pixels.data(), c.pixels.size());
    c.lastUsed = frame_;
    ++scaledCopies_;
    // A big picture shown only through its copies gives its own pixels back (the advert card:
    // 2.3 MB); it is painted again for a copy at a new size (a resize), and kept after the
    // second time, so a picture that keeps changing size is not painted every frame.
    constexpr size_t kReleaseBytes = 1 << 20;
    // At four bytes a pixel, a 512 x 512 picture is exactly 1048576 bytes and so just big enough
    // to be released.
    if (static_cast<size_t>(t.width()) * t.height() * sizeof(uint32_t) >= kReleaseBytes && e.remade < 2 && t.releasePixels()) ++sourcesReleased_;
    return &c;
}

// Used only when SDL draws the triangles. Uploads once per version and otherwise returns what is
// there, which is null after a failed creation until the picture changes.
SDL_Texture* SdlRenderBackend::sdlTexture(const Texture& t, TextureEntry& e) {
    const int w = t.width(), h = t.height();
    if (e.uploadedVersion == e.version) return e.texture;
    e.uploadedVersion = e.version;  // also after a failure, so a bad texture is not retried every frame
    // An SDL texture cannot change size, so one of another size is made anew; with the same size
    // only the pixels are replaced.
    if (e.texture && (e.width != w || e.height != h)) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
    }
    if (!e.texture) {
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!e.texture) {
            Log::warning("texture '" + t.name() + "' not uploaded: " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        // Mirrors the texture's blend mode, so drawTriangles can leave out calls that change
        // nothing.
        e.blend = SDL_BLENDMODE_BLEND;
        e.width = w;
        e.height = h;
    }
    SDL_UpdateTexture(e.texture, nullptr, t.pixels().data(), w * 4);
    ++textureUploads_;
    return e.texture;
}

// Draws through the software rasterizer when direct_ is set, else through SDL_RenderGeometry.
// Either way a pending clear runs first, and a missing texture entry leaves plain vertex colours.
void SdlRenderBackend::drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                                     const Texture* texture) {
    if (!renderer_ || !inFrame_ || !vertices || vertexCount <= 0) return;
    clearArea();
    TextureEntry* entry = texture ? textureEntry(*texture) : nullptr;
    ++drawCalls_;
    if (direct_) {
        flushSdl();
        const glm::ivec2 size{target_->w, target_->h};
        RasterTarget rt;
        rt.pixels = static_cast<uint32_t*>(target_->pixels);
        rt.pitch = target_->pitch / 4;
        // The rasterizer's clip is two corners, cut to the target. The off-screen clip {-2, -2, 1,
        // 1} gives x from 0 to -1, an empty range, so nothing is drawn.
        rt.clip = clip_.z > 0 ? glm::ivec4(std::max(0, clip_.x), std::max(0, clip_.y), std::min(size.x, clip_.x + clip_.z),
                                           std::min(size.y, clip_.y + clip_.w))
                              : glm::ivec4(0, 0, size.x, size.y);
        RasterTexture rtex;
        if (entry) {
            // A scale of 0 or less marks a shape that is not drawn upright: it gets neither a
            // scaled copy nor opaque runs, but may use the radii below.
            const glm::vec2 scale = uprightTexelsPerPixel(vertices, vertexCount, indices, indexCount,
                                                          {texture->width(), texture->height()});
            // Upright with clear parts: the opaque middle of each row is copied without blending.
            auto withRuns = [&](std::vector<int32_t>& runs) {
                if (scale.x <= 0.0f || rtex.opaque) return;
                // Worked out once and kept with the pixels it describes: the source and each copy
                // have runs of their own.
                if (runs.empty()) opaqueRuns(rtex.pixels, {rtex.width, rtex.height}, runs);
                rtex.opaqueRuns = runs.data();
            };
            if (ScaledCopy* c = scaledCopy(*texture, *entry, scale)) {
                rtex = {c->pixels.data(), c->size.x, c->size.y, c->opaque};
                withRuns(c->runs);
            } else {
                rtex = {texture->pixels().data(), texture->width(), texture->height(), entry->opaque};
                withRuns(entry->runs);
                if (scale.x <= 0.0f && !entry->opaque) {
                    // Turned: its spans can skip what lies round or inside its visible circle.
                    if (!entry->radiiKnown) {
                        visibleRadii(rtex.pixels, {rtex.width, rtex.height}, entry->innerRadius, entry->outerRadius);
                        // When alphaOnly returns false the bytes are freed, and the empty vector
                        // tells later draws to use the full pixels, so the question is asked once
                        // per version.
                        if (!alphaOnly(rtex.pixels, static_cast<size_t>(rtex.width) * rtex.height, entry->rgb, entry->alpha))
                            std::vector<uint8_t>().swap(entry->alpha);
                    }
                    entry->radiiKnown = true;
                    rtex.innerRadius = entry->innerRadius;
                    rtex.outerRadius = entry->outerRadius;
                    if (!entry->alpha.empty()) {
                        rtex.alpha = entry->alpha.data();
                        rtex.rgb = entry->rgb;
                    }
                }
            }
        }
        rasterTriangles(rt, vertices, vertexCount, indices, indexCount, entry ? &rtex : nullptr);
        return;
    }
    SDL_Texture* tex = entry ? sdlTexture(*texture, *entry) : nullptr;
    bool opaque = !entry || entry->opaque;
    // A member, so its memory is reused from call to call instead of being allocated for every
    // shape.
    vertices_.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex& o = vertices_[i];
        o.position = {v.position.x, v.position.y};
        o.color = {channel8(v.color.r), channel8(v.color.g), channel8(v.color.b), channel8(v.color.a)};
        o.tex_coord = {v.uv.x, v.uv.y};
        // One see-through corner is enough to need blending: an alpha of 0.99 becomes 252, not
        // 255.
        opaque = opaque && o.color.a == 255;
    }
    // Blending costs the software renderer ~10x per pixel, so opaque shapes skip it.
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    // With a texture SDL takes the blend mode from the texture, without one from the renderer, so
    // only the one that counts is set.
    if (tex && entry->blend != mode) {
        SDL_SetTextureBlendMode(tex, mode);
        entry->blend = mode;
    }
    if (!tex) setDrawBlend(mode);
    // Without indices SDL takes the vertices three at a time, in order.
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), vertexCount, indexCount > 0 ? indices : nullptr,
                       indexCount > 0 ? indexCount : 0);
    sdlPending_ = true;
}

// Draws letters without outline or shadow from a cached texture, made at the nearby size
// sizeBucket picks and scaled to pixelHeight. `anchor` is the middle of the line's height, and its
// left end, centre or right end by `align`.
void SdlRenderBackend::drawTextStyled(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor,
                                      TextAlign align, float rotationDegrees, bool bold) {
    if (!renderer_ || !inFrame_ || text.empty() || pixelHeight < 1.0f || color.a <= 0.0f || !text_->available())
        return;
    SdlTextCache::TextEntry* e = text_->textEntry(text, SdlTextCache::sizeBucket(pixelHeight), bold);
    if (!e || !e->texture) return;
    const float scale = SdlTextCache::textScale(pixelHeight, e->height);
    const float w = static_cast<float>(e->width) * scale, h = static_cast<float>(e->height) * scale;
    const float ox = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? w * 0.5f : w;
    // The tint is compared as one packed number, so repeated draws in one colour skip both SDL
    // calls. The casts keep the low byte: for 0x80FF4020 red is 0xFF, green 0x40, blue 0x20 and
    // alpha 0x80.
    const uint32_t mod = color.argb();
    if (mod != e->colorMod) {
        SDL_SetTextureColorMod(e->texture, static_cast<Uint8>(mod >> 16), static_cast<Uint8>(mod >> 8),
                               static_cast<Uint8>(mod));
        SDL_SetTextureAlphaMod(e->texture, static_cast<Uint8>(mod >> 24));
        e->colorMod = mod;
    }
    copyText(e->texture, {anchor.x - ox, anchor.y - h * 0.5f}, {w, h}, {ox, h * 0.5f}, rotationDegrees, scale == 1.0f);
}

// Places a text texture for both text paths. `readable` is the texture's size when blendText may
// read it; drawTextStyled leaves it out, because blendText applies no tint and its letters need
// one.
void SdlRenderBackend::copyText(SDL_Texture* texture, glm::vec2 topLeft, glm::vec2 size, glm::vec2 pivot,
                                float rotationDegrees, bool unscaled, glm::ivec2 readable) {
    clearArea();
    SDL_FRect dst{topLeft.x, topLeft.y, size.x, size.y};
    if (std::abs(rotationDegrees) < 0.01f) {
        if (unscaled) {  // whole pixels keep unscaled glyphs sharp
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
        }
        // A refusal has changed nothing in the frame, so SDL can draw the same rectangle instead.
        if (readable.x > 0 && blendText(texture, readable, dst)) {
            ++drawCalls_;
            return;
        }
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    } else {
        // Measured from the rectangle's top left corner, not from the output's.
        const SDL_FPoint centre{pivot.x, pivot.y};
        // SDL turns clockwise on screen; ours is counter-clockwise.
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, -rotationDegrees, &centre, SDL_FLIP_NONE);
    }
    sdlPending_ = true;
    ++drawCalls_;
}

// A dressed line carries its colours, so SDL blends it with its plain per-pixel-alpha blitter;
// here the same sums go straight into the frame four pixels at a time, and a line drawn at another
// size is first stretched by SDL's own filter to the size SDL would stretch it to, as SDL does. SDL
// stretches only the visible part of a scaled line a clip cuts (other pixels), so that is left to it.
bool SdlRenderBackend::blendText(SDL_Texture* texture, glm::ivec2 textureSize, const SDL_FRect& dst) {
    if (!direct_ || !target_) return false;
    // Where the software renderer puts it: the rectangle's numbers cut to whole pixels.
    const glm::ivec4 to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                        static_cast<int>(dst.h)};
    if (to.z <= 0 || to.w <= 0 || to.z > 0xFFFF || to.w > 0xFFFF) return false;
    const glm::ivec2 out{target_->w, target_->h};
    glm::ivec4 clip{0, 0, out.x, out.y};  // x0, y0, x1, y1
    if (clipOn_)
        clip = {std::max(clip_.x, 0), std::max(clip_.y, 0), std::min(clip_.x + clip_.z, out.x),
                std::min(clip_.y + clip_.w, out.y)};
    const bool scaled = to.z != textureSize.x || to.w != textureSize.y;
    if (scaled) {
        // Reaching past the frame's edge, SDL stretches the whole line and then clips its copy.
        const bool pastEdge = to.x < 0 || to.y < 0 || to.x + to.z > out.x || to.y + to.w > out.y;
        // With a clip ending at x = 600, a scaled line from 550 to 650 is left to SDL. One from
        // 1250 to 1310 on a 1280 wide frame is handled here.
        const bool inClip = to.x >= clip.x && to.y >= clip.y && to.x + to.z <= clip.z && to.y + to.w <= clip.w;
        if (!pastEdge && !inClip) return false;
    }
    const int x0 = std::max(to.x, clip.x), y0 = std::max(to.y, clip.y);
    const int x1 = std::min(to.x + to.z, clip.z), y1 = std::min(to.y + to.w, clip.w);
    void* pixels = nullptr;
    int pitch = 0;
    // From here on every way out has to unlock the texture.
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const uint32_t* src = static_cast<const uint32_t*>(pixels);
    int srcPitch = pitch / 4;
    if (scaled) {
        // Both surfaces only wrap memory held elsewhere, the locked texture and stretched_, so
        // freeing them leaves the pixels in place.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(pixels, textureSize.x, textureSize.y, 32, pitch,
                                                               SDL_PIXELFORMAT_ARGB8888);
        stretched_.resize(static_cast<size_t>(to.z) * to.w);  // every pixel is written
        SDL_Surface* into = SDL_CreateRGBSurfaceWithFormatFrom(stretched_.data(), to.z, to.w, 32, to.z * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        const bool ok = from && into && SDL_SoftStretchLinear(from, nullptr, into, nullptr) == 0;
        if (from) SDL_FreeSurface(from);
        if (into) SDL_FreeSurface(into);
        if (!ok) {
            SDL_UnlockTexture(texture);
            return false;
        }
        src = stretched_.data();
        srcPitch = to.z;
    }
    // Comes after the last way to fail and before the first write: what was drawn earlier has to
    // be in the frame, because the text is blended onto it.
    flushSdl();
    // A line wholly outside the clip draws nothing but still counts as done, so SDL is not asked
    // to draw it again.
    if (x1 > x0 && y1 > y0) {
        auto* frame = static_cast<uint8_t*>(target_->pixels);
        // Source positions count from the line's own corner: a line placed at x = -5 starts at
        // frame column 0 with its column 5.
        for (int y = y0; y < y1; ++y)
            blendRowLikeSdl(reinterpret_cast<uint32_t*>(frame + static_cast<size_t>(y) * target_->pitch) + x0,
                            src + static_cast<size_t>(y - to.y) * srcPitch + (x0 - to.x), x1 - x0);
    }
    SDL_UnlockTexture(texture);
    ++textBlends_;
    return true;
}

// Draws outlined or shadowed text from a picture that already holds its colours, so each colour
// needs its own entry. A letter alpha of 0 does not end the call, as outline or shadow may still
// show.
void SdlRenderBackend::drawStyledText(const std::string& text, float pixelHeight, const Color& color,
                                      const TextStyle& style, glm::vec2 anchor, TextAlign align, float rotationDegrees) {
    if (!renderer_ || !inFrame_ || text.empty() || pixelHeight < 1.0f || !text_->available()) return;
    const bool dressed = (style.outline && style.outline->a > 0.0f) || (style.shadow && style.shadow->a > 0.0f);
    if (!dressed) {
        // Plain letters need no picture of their own: the shared white text, tinted.
        drawTextStyled(text, pixelHeight, color, anchor, align, rotationDegrees, style.bold);
        return;
    }
    const int bucket = SdlTextCache::sizeBucket(pixelHeight);
    // The last argument is the ratio of the picture's size to the drawn size, 1.2 for a bucket of
    // 24 and a height of 20.
    SdlTextCache::StyledEntry* e =
        text_->styledEntry(text, bucket, color, style, static_cast<float>(bucket) / pixelHeight);
    if (!e || !e->texture) return;
    const float scale = SdlTextCache::textScale(pixelHeight, e->textHeight);
    // Alignment goes by the letters alone, not by the picture with its margins, so an outline does
    // not shift a label.
    const float w = static_cast<float>(e->textWidth) * scale, h = static_cast<float>(e->textHeight) * scale;
    const float ox = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? w * 0.5f : w;
    const glm::vec2 pad = glm::vec2(static_cast<float>(e->padLeft), static_cast<float>(e->padTop)) * scale;
    const glm::vec2 size = glm::vec2(static_cast<float>(e->width), static_cast<float>(e->height)) * scale;
    // The margin moves the corner out and the pivot in by the same amount. Letters 80 wide with a
    // margin of 4, centred on x = 100, start at 56 with the pivot at 44, and 56 + 44 is the anchor
    // again.
    copyText(e->texture, anchor - glm::vec2(ox, h * 0.5f) - pad, size, glm::vec2(ox, h * 0.5f) + pad, rotationDegrees,
             scale == 1.0f, {e->width, e->height});
}

glm::vec2 SdlRenderBackend::measureTextStyled(const std::string& text, float pixelHeight, bool bold) {
    return text_->measureTextStyled(text, pixelHeight, bold);
}

void SdlRenderBackend::prepareText(const std::vector<TextLine>& lines) { text_->prepareText(lines); }
void SdlRenderBackend::endPreparedText() { text_->endPreparedText(); }

uint64_t SdlRenderBackend::textRendersTotal() const { return text_->rendersTotal(); }
size_t SdlRenderBackend::fontsKept() const { return text_->fontsKept(); }
size_t SdlRenderBackend::textCacheSize() const { return text_->size(); }
bool SdlRenderBackend::textAvailable() const { return text_->available(); }

void SdlRenderBackend::sweepCaches() {
    text_->sweep();
    // Frame numbers are unsigned, so subtracting in the first frames would wrap round and drop
    // everything; a limit of 0 drops nothing by age.
    dropPictures(frame_ > kTextureIdleFrames ? frame_ - kTextureIdleFrames : 0, true);
}

// Drops what was last used before frame `before`. Copies carry their own stamp, so an unused size
// goes while its picture stays; a dropped picture takes its SDL texture and remaining copies
// along.
void SdlRenderBackend::dropPictures(uint64_t before, bool deadPicturesToo) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        std::erase_if(it->second.scaled, [&](const ScaledCopy& c) { return c.lastUsed < before; });
        if (it->second.lastUsed < before || (deadPicturesToo && !textureAlive(it->first))) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Notes the last frame drawn before the new scene; anything with a later stamp was used by the new
// scene.
void SdlRenderBackend::sceneStarted() {
    sceneFrame_ = frame_;
    text_->sceneStarted();
}

// Left scenes' labels, picture copies and fonts go at once: a screen at rest draws no frames, so they
// would never age out (the match's labels and copies stayed on behind the menu).
void SdlRenderBackend::sceneShown() {
    // If the scene started after frame 500, the limit is 501: entries last used in frame 500 or
    // before go, those used in 501 stay.
    text_->sceneShown(sceneFrame_ + 1);
    dropPictures(sceneFrame_ + 1, false);
    std::vector<uint32_t>().swap(stretched_);
}

// For times when nothing is drawn: frame_ stands still, so nothing grows older. Every 60th call
// drops pictures whose texture is no longer alive, whatever their age.
void SdlRenderBackend::idleFrame() {
    if (++idleFrames_ % kSweepEveryFrames != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!textureAlive(it->first)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Reads the output into a surface that is reused from frame to frame and replaced when the output
// size changes. The caller owns it, and it may be null after a failure.
bool SdlRenderBackend::captureFrame(SDL_Surface*& into) {
    const glm::ivec2 size = outputSize();
    if (size.x <= 0 || size.y <= 0) return false;
    if (into && (into->w != size.x || into->h != size.y)) {
        SDL_FreeSurface(into);
        into = nullptr;
    }
    if (!into) into = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!into) return false;
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, into->pixels, into->pitch) == 0;
}

void SdlRenderBackend::endFrame() {
    if (!renderer_ || !inFrame_) return;
    // An area in which nothing was drawn still has to be cleared before it is shown.
    clearArea();
    inFrame_ = false;
    lastDrawCalls_ = drawCalls_;
    // Offscreen there is nothing to present: surface_ is the frame, complete once SDL's queue is
    // flushed.
    if (surface_) {
        flushSdl();
        if (!pendingScreenshot_.empty()) writePng(surface_, pendingScreenshot_);
    } else {
        // A presented frame cannot be read back, so the copy is taken just before presenting.
        if (keepLastFrame_ || !pendingScreenshot_.empty()) {
            if (!captureFrame(lastFrame_))
                Log::warning(std::string("frame not read back: ") + SDL_GetError());
            else if (!pendingScreenshot_.empty())
                writePng(lastFrame_, pendingScreenshot_);
        }
        if (partial_ && software_) {
            // The software renderer's present copies the whole window surface; the areas will do,
            // shown together once the frame's last one is drawn.
            SDL_RenderFlush(renderer_);
            // Only collected here; presentAreas copies all areas to the window in one call, so no
            // half-repainted frame is seen.
            shownAreas_.push_back(SDL_Rect{repaint_.x, repaint_.y, repaint_.z, repaint_.w});
        } else {
            shownAreas_.clear();  // the whole window is shown
            SDL_RenderPresent(renderer_);
        }
        // Remembered so that takeShownFrameLost can tell when the window got another surface.
        if (software_) shownOn_ = SDL_GetWindowSurface(window_);
        sdlPending_ = false;
    }
    // Kept aside because partial_ is reset before it is needed. The area and the screenshot
    // request each hold for one endFrame only, even if writing the picture failed.
    const bool inParts = partial_;
    partial_ = false;
    repaint_ = {0, 0, 0, 0};
    pendingScreenshot_.clear();
    if (!inParts) frameDone();  // else when its areas are presented
}

// Ends a frame once, however many areas it had: called by endFrame after a whole repaint, by
// presentAreas after partial ones. Sweeping waits until here, when no drawing call holds a cache
// entry.
void SdlRenderBackend::frameDone() {
    if (!areasOpen_) return;
    areasOpen_ = false;
    if (frame_ % kSweepEveryFrames == 0) sweepCaches();
}

// Must follow the last endFrame of a frame repainted in areas. frameDone runs before the early
// return, as offscreen frames collect no areas but still have to be closed.
void SdlRenderBackend::presentAreas() {
    frameDone();
    if (shownAreas_.empty() || !window_) return;
    SDL_UpdateWindowSurfaceRects(window_, shownAreas_.data(), static_cast<int>(shownAreas_.size()));
    shownAreas_.clear();
}

// Saves at once when a finished frame is at hand, the offscreen surface or the kept copy of the
// last window frame. Otherwise the path waits for the next endFrame, and true then means accepted,
// not written. A second request before that replaces the first.
bool SdlRenderBackend::saveScreenshot(const std::string& path) {
    if (!renderer_) {
        Log::warning("screenshot not saved (no renderer): " + path);
        return false;
    }
    if (surface_ && !inFrame_) {
        if (frame_ == 0) {
            Log::warning("screenshot not saved (no frame drawn yet): " + path);
            return false;
        }
        SDL_RenderFlush(renderer_);
        return writePng(surface_, path);
    }
    if (!surface_ && !inFrame_ && keepLastFrame_ && lastFrame_) return writePng(lastFrame_, path);
    pendingScreenshot_ = path;
    Log::info("screenshot will be saved at the end of the frame: " + path);
    return true;
}

// Copies the last finished frame as tightly packed ARGB rows. Returns false, with `argb` and
// `size` untouched, during a frame, before the first one, or for a window whose frames are not
// kept.
bool SdlRenderBackend::readPixels(std::vector<uint32_t>& argb, glm::ivec2& size) {
    SDL_Surface* s = nullptr;
    if (surface_ && !inFrame_ && frame_ > 0) {
        SDL_RenderFlush(renderer_);
        s = surface_;
    } else if (!surface_ && keepLastFrame_ && !inFrame_) {
        // Still null when no frame has been captured yet; the test below catches that.
        s = lastFrame_;
    }
    if (!s) return false;
    size = {s->w, s->h};
    argb.resize(static_cast<size_t>(s->w) * s->h);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&argb[static_cast<size_t>(y) * s->w], static_cast<const uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return true;
}

}  // namespace fb
