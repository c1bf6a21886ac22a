#include "platform/render/backends/SdlRenderBackend.h"

#include <SDL2/SDL_ttf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <atomic>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/render/TextRaster.h"
#include "platform/render/TextureLiveness.h"
#include "platform/render/backends/SoftwareRaster.h"
#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
constexpr uint64_t kSweepEveryFrames = 60;
constexpr int kReferencePoints = 100;  // font size used once to learn the line height per point

Uint8 channel8(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Text is rendered at a few sizes only, so a label that grows does not render every frame.
int sizeBucket(float pixelHeight) {
    if (pixelHeight <= 32.0f) return std::max(4, static_cast<int>(std::lround(pixelHeight)));
    if (pixelHeight <= 128.0f) return static_cast<int>(std::lround(pixelHeight / 4.0f)) * 4;
    return std::min(256, static_cast<int>(std::lround(pixelHeight / 16.0f)) * 16);
}

// Draws at the rendered size when it is within a pixel or so: unscaled copies are crisp and fast.
float textScale(float pixelHeight, int renderedHeight) {
    const float h = static_cast<float>(renderedHeight);
    if (h <= 0.0f) return 1.0f;
    if (std::abs(pixelHeight - h) <= std::max(1.0f, 0.04f * h)) return 1.0f;
    return pixelHeight / h;
}

// Mesa's CPU drivers report themselves in GL_RENDERER.
bool openGlRunsOnCpu(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (n.find(cpu) != std::string_view::npos) return true;
    return false;
}

// Hardware OpenGL on Linux goes through a DRM device (NVIDIA's driver through its own); without
// one it can only be Mesa on the CPU, so it is not worth loading (LLVM alone is ~70 MB and 30 threads).
bool mayHaveGpu() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0 || e.path().filename().string().rfind("card", 0) == 0)
            return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

glm::vec2 approximateText(const std::string& text, float pixelHeight) {
    return {0.55f * pixelHeight * static_cast<float>(text.size()), pixelHeight};
}
}  // namespace

size_t SdlRenderBackend::TextKeyHash::hash(std::string_view t, int bucket, bool bold) {
    size_t h = std::hash<std::string_view>{}(t);
    return h ^ (static_cast<size_t>(bucket * 2 + (bold ? 1 : 0)) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

SdlRenderBackend::SdlRenderBackend(SDL_Window* window, const SdlRenderOptions& options)
    : options_(options), window_(window) {
    if (!window_) {
        Log::error("renderer not created: no window");
        return;
    }
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const bool probe = !options_.software && (!options_.skipCpuOpenGl || mayHaveGpu());
    // Should the probe find Mesa's CPU driver, it is dropped: let it start no worker threads.
    const bool quietProbe = probe && options_.skipCpuOpenGl && !std::getenv("LP_NUM_THREADS");
    if (quietProbe) setenv("LP_NUM_THREADS", "0", 1);
    if (probe) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (quietProbe) unsetenv("LP_NUM_THREADS");
        if (!renderer_) {
            Log::warning(std::string("no accelerated renderer, using software: ") + SDL_GetError());
        } else if (options_.skipCpuOpenGl && openGlRunsOnCpu(renderer_)) {
            Log::info("the OpenGL driver draws on the CPU: using the software renderer");
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) {
        // Otherwise SDL presents the window surface through an OpenGL texture, which on
        // Mesa's CPU driver costs ~10 ms a frame; the plain X11/Wayland framebuffer is ~0.3 ms.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (!renderer_) {
        Log::error(std::string("cannot create a renderer: ") + SDL_GetError());
        return;
    }
    initCommon();
    SDL_AddEventWatch(&SdlRenderBackend::watchWindow, this);
}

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

bool SdlRenderBackend::takeShownFrameLost() {
    if (window_ && software_ && SDL_GetWindowSurface(window_) != shownOn_) shownLost_ = true;
    const bool lost = shownLost_;
    shownLost_ = false;
    return lost;
}

SdlRenderBackend::SdlRenderBackend(glm::ivec2 size, const SdlRenderOptions& options) : options_(options) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, size.x), std::max(1, size.y), 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Log::error(std::string("cannot create an offscreen renderer: ") + SDL_GetError());
        return;
    }
    initCommon();
}

void SdlRenderBackend::initCommon() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawBlend_ = SDL_BLENDMODE_BLEND;
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    ttf_ = late::ttf();
    if (!ttf_) {
        Log::warning("text disabled: SDL2_ttf cannot be loaded");
        textAvailable_ = false;
        return;
    }
    if (ttf_->Init() != 0) {
        Log::warning(std::string("text disabled: font library failed to start: ") + TTF_GetError());
        textAvailable_ = false;
        return;
    }
    ttfInit_ = true;
    // Learn the face's line height per point once, so sizes can be asked for in pixels.
    const std::string path = options_.fontDir + "/DejaVuSans.ttf";
    TTF_Font* ref = ttf_->OpenFont(path.c_str(), kReferencePoints);
    if (!ref) {
        Log::warning("text disabled: cannot open font " + path + ": " + TTF_GetError());
        textAvailable_ = false;
        return;
    }
    fontHeightPerPoint_ = static_cast<float>(ttf_->FontHeight(ref)) / kReferencePoints;
    ttf_->CloseFont(ref);
    if (fontHeightPerPoint_ <= 0.0f) fontHeightPerPoint_ = 1.0f;
}

SdlRenderBackend::~SdlRenderBackend() {
    if (window_ && renderer_) SDL_DelEventWatch(&SdlRenderBackend::watchWindow, this);
    for (auto& [key, e] : textCache_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : styledCache_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [id, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    // A bold size that fell back to regular shares its font: close each font once.
    std::vector<TTF_Font*> open;
    for (auto& [key, f] : fonts_)
        if (f.font && std::find(open.begin(), open.end(), f.font) == open.end()) open.push_back(f.font);
    for (TTF_Font* f : open) ttf_->CloseFont(f);
    if (ttfInit_) ttf_->Quit();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (lastFrame_) SDL_FreeSurface(lastFrame_);
    if (surface_) SDL_FreeSurface(surface_);
}

glm::ivec2 SdlRenderBackend::outputSize() const {
    if (surface_) return {surface_->w, surface_->h};
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

void SdlRenderBackend::beginFrame(const Color& clear) {
    if (!renderer_) return;
    // A frame repainted in several areas is one frame: labels and pictures age by frames shown.
    if (!areasOpen_) ++frame_;
    areasOpen_ = true;
    inFrame_ = true;
    drawCalls_ = 0;
    partial_ = repaint_.z > 0 && repaint_.w > 0 && keepsPresentedFrame();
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
        clearPending_ = true;
    } else {
        SDL_RenderClear(renderer_);
    }
    sdlPending_ = true;
    direct_ = options_.directRaster && software_ && prepareDirectTarget();
}

bool SdlRenderBackend::prepareDirectTarget() {
    // The window's surface can be replaced on resize, so it is looked up every frame.
    target_ = surface_ ? surface_ : SDL_GetWindowSurface(window_);
    if (!target_ || target_->format->BytesPerPixel != 4 || SDL_MUSTLOCK(target_)) return false;
    const Uint32 f = target_->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
}

void SdlRenderBackend::clearArea() {
    if (!clearPending_) return;
    clearPending_ = false;
    const SDL_Rect r{repaint_.x, repaint_.y, repaint_.z, repaint_.w};
    const SDL_BlendMode was = drawBlend_;
    setDrawBlend(SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &r);
    setDrawBlend(was);
    sdlPending_ = true;
}

void SdlRenderBackend::flushSdl() {
    if (!sdlPending_) return;
    SDL_RenderFlush(renderer_);
    sdlPending_ = false;
}

bool SdlRenderBackend::underlayTarget() {
    if (!renderer_ || !inFrame_ || !direct_) return false;
    clearArea();
    flushSdl();
    return true;
}

bool SdlRenderBackend::keepUnderlay(int slot, const glm::ivec4& rect) {
    if (slot < 0 || slot >= kUnderlaySlots) return false;
    Underlay& u = underlays_[slot];
    const glm::ivec4 r{std::max(rect.x, 0), std::max(rect.y, 0), std::min(rect.x + rect.z, target_ ? target_->w : 0),
                       std::min(rect.y + rect.w, target_ ? target_->h : 0)};
    if (rect.z <= 0 || rect.w <= 0 || !underlayTarget() || r.z <= r.x || r.w <= r.y) {
        u.rect = {0, 0, 0, 0};
        std::vector<uint32_t>().swap(u.pixels);
        return rect.z <= 0;
    }
    u.rect = {r.x, r.y, r.z - r.x, r.w - r.y};
    u.pixels.resize(static_cast<size_t>(u.rect.z) * u.rect.w);
    const auto* src = static_cast<const uint8_t*>(target_->pixels);
    for (int y = 0; y < u.rect.w; ++y)
        std::memcpy(&u.pixels[static_cast<size_t>(y) * u.rect.z], src + (y + u.rect.y) * target_->pitch + u.rect.x * 4,
                    static_cast<size_t>(u.rect.z) * 4);
    return true;
}

bool SdlRenderBackend::drawUnderlay(int slot, const glm::ivec4& rect) {
    if (slot < 0 || slot >= kUnderlaySlots) return false;
    const Underlay& u = underlays_[slot];
    // A picture covering the whole area being repainted makes clearing it first needless.
    if (clearPending_ && rect.x <= repaint_.x && rect.y <= repaint_.y && rect.x + rect.z >= repaint_.x + repaint_.z &&
        rect.y + rect.w >= repaint_.y + repaint_.w && !u.pixels.empty() && rect.x >= u.rect.x && rect.y >= u.rect.y &&
        rect.x + rect.z <= u.rect.x + u.rect.z && rect.y + rect.w <= u.rect.y + u.rect.w && direct_)
        clearPending_ = false;
    if (u.pixels.empty() || rect.z <= 0 || rect.w <= 0 || rect.x < u.rect.x || rect.y < u.rect.y ||
        rect.x + rect.z > u.rect.x + u.rect.z || rect.y + rect.w > u.rect.y + u.rect.w || !underlayTarget() ||
        rect.x + rect.z > target_->w || rect.y + rect.w > target_->h)
        return false;
    auto* dst = static_cast<uint8_t*>(target_->pixels);
    for (int y = 0; y < rect.w; ++y)
        std::memcpy(dst + (y + rect.y) * target_->pitch + rect.x * 4,
                    &u.pixels[static_cast<size_t>(y + rect.y - u.rect.y) * u.rect.z + (rect.x - u.rect.x)],
                    static_cast<size_t>(rect.z) * 4);
    ++drawCalls_;
    return true;
}

void SdlRenderBackend::setDrawBlend(SDL_BlendMode mode) {
    if (mode == drawBlend_) return;
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    drawBlend_ = mode;
}

void SdlRenderBackend::setClip(const glm::ivec4& rect) {
    if (!renderer_) return;
    clearArea();  // under the clip it was meant for
    glm::ivec4 r = rect;
    if (partial_) {
        // Inside a partial frame every clip is cut to the area being repainted.
        if (r.z <= 0 || r.w <= 0) r = repaint_;
        const int x0 = std::max(r.x, repaint_.x), y0 = std::max(r.y, repaint_.y);
        const int x1 = std::min(r.x + r.z, repaint_.x + repaint_.z), y1 = std::min(r.y + r.w, repaint_.y + repaint_.w);
        r = {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
        if (x1 <= x0 || y1 <= y0) r = {-2, -2, 1, 1};  // nothing of it is repainted
    }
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
    auto [it, inserted] = textures_.try_emplace(t.id());
    TextureEntry& e = it->second;
    e.lastUsed = frame_;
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
    auto near = [&](glm::vec2 have) {
        return std::abs(have.x / want.x - 1.0f) <= kSlack && std::abs(have.y / want.y - 1.0f) <= kSlack;
    };
    if (near(src)) return nullptr;
    for (ScaledCopy& c : e.scaled)
        if (near(glm::vec2(c.size))) {
            c.lastUsed = frame_;
            return &c;
        }
    const glm::ivec2 size = glm::max(glm::ivec2(glm::round(want)), glm::ivec2(1));
    const bool grows = size.x > t.width() || size.y > t.height();
    if (grows && size.x * size.y > kMaxGrownPixels) return nullptr;
    if (size.x > 8192 || size.y > 8192) return nullptr;
    if (e.scaled.size() >= kMaxCopies) {
        auto oldest = std::min_element(e.scaled.begin(), e.scaled.end(),
                                       [](const ScaledCopy& a, const ScaledCopy& b) { return a.lastUsed < b.lastUsed; });
        e.scaled.erase(oldest);
    }
    ScaledCopy& c = e.scaled.emplace_back();
    c.size = size;
    c.pixels.resize(static_cast<size_t>(size.x) * size.y);
    if (!t.holdsPixels()) ++e.remade;
    resamplePicture(t.pixels().data(), {t.width(), t.height()}, c.pixels.data(), size);
    c.opaque = allOpaque(c.pixels.data(), c.pixels.size());
    c.lastUsed = frame_;
    ++scaledCopies_;
    // A big picture shown only through its copies gives its own pixels back (the advert card:
    // 2.3 MB); it is painted again for a copy at a new size (a resize), and kept after the
    // second time, so a picture that keeps changing size is not painted every frame.
    constexpr size_t kReleaseBytes = 1 << 20;
    if (static_cast<size_t>(t.width()) * t.height() * sizeof(uint32_t) >= kReleaseBytes && e.remade < 2 && t.releasePixels()) ++sourcesReleased_;
    return &c;
}

SDL_Texture* SdlRenderBackend::sdlTexture(const Texture& t, TextureEntry& e) {
    const int w = t.width(), h = t.height();
    if (e.uploadedVersion == e.version) return e.texture;
    e.uploadedVersion = e.version;  // also after a failure, so a bad texture is not retried every frame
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
        e.blend = SDL_BLENDMODE_BLEND;
        e.width = w;
        e.height = h;
    }
    SDL_UpdateTexture(e.texture, nullptr, t.pixels().data(), w * 4);
    ++textureUploads_;
    return e.texture;
}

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
        rt.clip = clip_.z > 0 ? glm::ivec4(std::max(0, clip_.x), std::max(0, clip_.y), std::min(size.x, clip_.x + clip_.z),
                                           std::min(size.y, clip_.y + clip_.w))
                              : glm::ivec4(0, 0, size.x, size.y);
        RasterTexture rtex;
        if (entry) {
            const glm::vec2 scale = uprightTexelsPerPixel(vertices, vertexCount, indices, indexCount,
                                                          {texture->width(), texture->height()});
            // Upright with clear parts: the opaque middle of each row is copied without blending.
            auto withRuns = [&](std::vector<int32_t>& runs) {
                if (scale.x <= 0.0f || rtex.opaque) return;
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
    vertices_.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex& o = vertices_[i];
        o.position = {v.position.x, v.position.y};
        o.color = {channel8(v.color.r), channel8(v.color.g), channel8(v.color.b), channel8(v.color.a)};
        o.tex_coord = {v.uv.x, v.uv.y};
        opaque = opaque && o.color.a == 255;
    }
    // Blending costs the software renderer ~10x per pixel, so opaque shapes skip it.
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (tex && entry->blend != mode) {
        SDL_SetTextureBlendMode(tex, mode);
        entry->blend = mode;
    }
    if (!tex) setDrawBlend(mode);
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), vertexCount, indexCount > 0 ? indices : nullptr,
                       indexCount > 0 ? indexCount : 0);
    sdlPending_ = true;
}

TTF_Font* SdlRenderBackend::font(int bucket, bool bold) {
    if (!textAvailable_) return nullptr;
    const int key = bucket * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.font;
    }
    const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(bucket) / fontHeightPerPoint_)));
    const std::string path = options_.fontDir + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* f = ttf_->OpenFont(path.c_str(), points);
    if (!f && bold) {
        Log::warning("bold text drawn regular: cannot open font " + path + ": " + TTF_GetError());
        f = font(bucket, false);
    } else if (!f) {
        Log::warning("text disabled: cannot open font " + path + ": " + TTF_GetError());
        textAvailable_ = false;
        return nullptr;
    }
    fonts_[key] = {f, frame_};  // a fallen-back bold entry shares the regular font; closed once
    return f;
}

void SdlRenderBackend::closeFontsBefore(uint64_t before) {
    std::vector<TTF_Font*> kept;
    for (const auto& [key, f] : fonts_)
        if (f.lastUsed >= before) kept.push_back(f.font);
    std::vector<TTF_Font*> closing;
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        TTF_Font* f = it->second.font;
        if (it->second.lastUsed >= before || std::find(kept.begin(), kept.end(), f) != kept.end()) {
            ++it;
            continue;
        }
        if (f && std::find(closing.begin(), closing.end(), f) == closing.end()) closing.push_back(f);
        it = fonts_.erase(it);
    }
    for (TTF_Font* f : closing) ttf_->CloseFont(f);
}

SdlRenderBackend::TextEntry SdlRenderBackend::textPicture(SDL_Surface* s) {
    TextEntry e;
    e.lastUsed = frame_;
    if (s) {
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.width = s->w;
        e.height = s->h;
        SDL_FreeSurface(s);
        if (e.texture) {
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
    }
    return e;
}

SdlRenderBackend::TextEntry* SdlRenderBackend::textEntry(const std::string& text, int bucket, bool bold) {
    auto it = textCache_.find(TextKeyView{text, bucket, bold});
    if (it != textCache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(bucket, bold);
    if (!f) return nullptr;
    SDL_Surface* s = ttf_->RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    ++textRenders_;
    // Cached even when empty, so a string that draws nothing is not rendered again each frame.
    return &textCache_.emplace(TextKey{text, bucket, bold}, textPicture(s)).first->second;
}

void SdlRenderBackend::drawTextStyled(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor,
                                      TextAlign align, float rotationDegrees, bool bold) {
    if (!renderer_ || !inFrame_ || text.empty() || pixelHeight < 1.0f || color.a <= 0.0f || !textAvailable_) return;
    TextEntry* e = textEntry(text, sizeBucket(pixelHeight), bold);
    if (!e || !e->texture) return;
    const float scale = textScale(pixelHeight, e->height);
    const float w = static_cast<float>(e->width) * scale, h = static_cast<float>(e->height) * scale;
    const float ox = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? w * 0.5f : w;
    const uint32_t mod = color.argb();
    if (mod != e->colorMod) {
        SDL_SetTextureColorMod(e->texture, static_cast<Uint8>(mod >> 16), static_cast<Uint8>(mod >> 8),
                               static_cast<Uint8>(mod));
        SDL_SetTextureAlphaMod(e->texture, static_cast<Uint8>(mod >> 24));
        e->colorMod = mod;
    }
    copyText(e->texture, {anchor.x - ox, anchor.y - h * 0.5f}, {w, h}, {ox, h * 0.5f}, rotationDegrees, scale == 1.0f);
}

void SdlRenderBackend::copyText(SDL_Texture* texture, glm::vec2 topLeft, glm::vec2 size, glm::vec2 pivot,
                                float rotationDegrees, bool unscaled, glm::ivec2 readable) {
    clearArea();
    SDL_FRect dst{topLeft.x, topLeft.y, size.x, size.y};
    if (std::abs(rotationDegrees) < 0.01f) {
        if (unscaled) {  // whole pixels keep unscaled glyphs sharp
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
        }
        if (readable.x > 0 && blendText(texture, readable, dst)) {
            ++drawCalls_;
            return;
        }
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    } else {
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
        const bool inClip = to.x >= clip.x && to.y >= clip.y && to.x + to.z <= clip.z && to.y + to.w <= clip.w;
        if (!pastEdge && !inClip) return false;
    }
    const int x0 = std::max(to.x, clip.x), y0 = std::max(to.y, clip.y);
    const int x1 = std::min(to.x + to.z, clip.z), y1 = std::min(to.y + to.w, clip.w);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const uint32_t* src = static_cast<const uint32_t*>(pixels);
    int srcPitch = pitch / 4;
    if (scaled) {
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
    flushSdl();
    if (x1 > x0 && y1 > y0) {
        auto* frame = static_cast<uint8_t*>(target_->pixels);
        for (int y = y0; y < y1; ++y)
            blendRowLikeSdl(reinterpret_cast<uint32_t*>(frame + static_cast<size_t>(y) * target_->pitch) + x0,
                            src + static_cast<size_t>(y - to.y) * srcPitch + (x0 - to.x), x1 - x0);
    }
    SDL_UnlockTexture(texture);
    ++textBlends_;
    return true;
}

namespace {
template <typename T> void appendBytes(std::string& key, const T& v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Source-over onto a premultiplied float picture, `coverage` 0..255 of colour `c`.
inline void over(float* px, const Color& c, uint8_t coverage) {
    if (coverage == 0) return;
    const float a = c.a * (static_cast<float>(coverage) / 255.0f), keep = 1.0f - a;
    px[0] = c.r * a + px[0] * keep;
    px[1] = c.g * a + px[1] * keep;
    px[2] = c.b * a + px[2] * keep;
    px[3] = a + px[3] * keep;
}

// Runs `work(i)` for every i below `count` on up to `threads` threads, this one included.
template <class Work> void inParallel(size_t count, unsigned threads, Work&& work) {
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(drain);
    drain();
    for (std::thread& h : helpers) h.join();
}
}  // namespace

// A dressed line in whole pixels at the rendered size, so near sizes share one picture.
struct SdlRenderBackend::StyledSpec {
    int points = 1;
    bool bold = false;
    Color color;
    int radius = 0;  // outline width; 0 for none
    Color outline;
    bool shadow = false;
    Color shadowColor;
    int sx = 0, sy = 0;
};

// The picture of a dressed line as straight ARGB; any thread may make one.
struct SdlRenderBackend::StyledPicture {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    int textWidth = 0, textHeight = 0;
    int padLeft = 0, padTop = 0;
};

// False when the face cannot be opened; an empty picture when the line draws nothing.
bool SdlRenderBackend::paintStyled(const std::string& text, const StyledSpec& spec, const std::string& fontDir,
                                   StyledPicture& out) {
    SDL_Surface* rendered = nullptr;
    {
        FontLease face(spec.points, spec.bold, 0, fontDir, true);
        if (!face.get()) return false;
        rendered = face.lib().RenderUTF8_Blended(face.get(), text.c_str(), SDL_Color{255, 255, 255, 255});
    }
    SDL_Surface* glyphs = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (!glyphs) return true;
    const int w = glyphs->w, h = glyphs->h;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch);
        for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(glyphs);
    const int radius = spec.radius, sx = spec.sx, sy = spec.sy;
    const int padL = std::max({radius, -sx, 0}), padR = std::max({radius, sx, 0});
    const int padT = std::max({radius, -sy, 0}), padB = std::max({radius, sy, 0});
    const int W = w + padL + padR, H = h + padT + padB;
    // The outline's coverage, dw x dh, laid at (padL - radius, padT - radius); none without one.
    const int dw = radius > 0 ? w + 2 * radius : 0, dh = radius > 0 ? h + 2 * radius : 0;
    std::vector<uint8_t> grown(static_cast<size_t>(dw) * dh, 0);
    if (radius > 0) {
        // The outline is FreeType's stroke round the letters, `radius` pixels wide: round at
        // every corner and anti-aliased, where grown copies of the letters leave steps at
        // slanted ends (the C of a title). Its box is `radius` larger each side.
        const TextCoverage ring = rasterizeText(text, spec.points, spec.bold, radius, fontDir);
        // Laid into the box the picture has room for (the letters' box grown by `radius`),
        // centred, with the letters themselves filling the stroke's open middle.
        const int ox = (ring.size.x - dw) / 2, oy = (ring.size.y - dh) / 2;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                uint8_t g = ring.at(x + ox, y + oy);
                const int lx = x - radius, ly = y - radius;
                if (lx >= 0 && ly >= 0 && lx < w && ly < h) g = std::max(g, mask[static_cast<size_t>(ly) * w + lx]);
                grown[static_cast<size_t>(y) * dw + x] = g;
            }
    }
    // Each pixel on its own: outline, shadow, then letters laid over it. A float picture of the
    // whole line (16 bytes a pixel) is never held, and labels are made eight at a time.
    auto coverage = [](const std::vector<uint8_t>& m, int mw, int mh, int x, int y) -> uint8_t {
        return x >= 0 && y >= 0 && x < mw && y < mh ? m[static_cast<size_t>(y) * mw + x] : 0;
    };
    out.argb.resize(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (radius > 0) over(p, spec.outline, coverage(grown, dw, dh, x - padL + radius, y - padT + radius));
            if (spec.shadow) over(p, spec.shadowColor, coverage(mask, w, h, x - padL - sx, y - padT - sy));
            over(p, spec.color, coverage(mask, w, h, x - padL, y - padT));
            const float inv = p[3] > 0.0f ? 1.0f / p[3] : 0.0f;
            out.argb[static_cast<size_t>(y) * W + x] = Color(p[0] * inv, p[1] * inv, p[2] * inv, p[3]).argb();
        }
    out.width = W;
    out.height = H;
    out.textWidth = w;
    out.textHeight = h;
    out.padLeft = padL;
    out.padTop = padT;
    return true;
}

bool SdlRenderBackend::styledSpec(const std::string& text, int bucket, const Color& color, const TextStyle& style,
                                  float toRendered, StyledSpec& spec, std::string& key) const {
    // Lengths at the rendered size, in whole pixels, so near sizes share one picture.
    spec.radius = style.outline && style.outline->a > 0.0f
                      ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * toRendered)))
                      : 0;
    spec.shadow = style.shadow && style.shadow->a > 0.0f;
    spec.sx = spec.shadow ? static_cast<int>(std::lround(style.shadowOffset.x * toRendered)) : 0;
    spec.sy = spec.shadow ? static_cast<int>(std::lround(style.shadowOffset.y * toRendered)) : 0;
    spec.points = std::max(1, static_cast<int>(std::lround(static_cast<float>(bucket) / fontHeightPerPoint_)));
    spec.bold = style.bold;
    spec.color = color;
    if (spec.radius) spec.outline = *style.outline;
    if (spec.shadow) spec.shadowColor = *style.shadow;
    key.assign(text);
    key.push_back('\0');
    appendBytes(key, bucket);
    appendBytes(key, style.bold);
    appendBytes(key, color.argb());
    appendBytes(key, spec.radius);
    appendBytes(key, spec.radius ? style.outline->argb() : 0u);
    appendBytes(key, spec.shadow ? style.shadow->argb() : 0u);
    appendBytes(key, spec.sx);
    appendBytes(key, spec.sy);
    return spec.radius > 0 || spec.shadow;
}

SdlRenderBackend::StyledEntry SdlRenderBackend::styledTexture(StyledPicture& p) {
    StyledEntry e;
    e.lastUsed = frame_;
    if (p.width <= 0 || p.height <= 0) return e;
    // On the software renderer a streaming texture is the same picture, which can be read back
    // where the line is blended by hand (blendText).
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (e.texture) {
        SDL_UpdateTexture(e.texture, nullptr, p.argb.data(), p.width * 4);
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    e.width = p.width;
    e.height = p.height;
    e.textWidth = p.textWidth;
    e.textHeight = p.textHeight;
    e.padLeft = p.padLeft;
    e.padTop = p.padTop;
    return e;
}

SdlRenderBackend::StyledEntry* SdlRenderBackend::styledEntry(const std::string& text, int bucket, const Color& color,
                                                             const TextStyle& style, float toRendered) {
    StyledSpec spec;
    styledSpec(text, bucket, color, style, toRendered, spec, styledKey_);
    auto it = styledCache_.find(styledKey_);
    if (it != styledCache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    if (!font(bucket, style.bold)) return nullptr;
    StyledPicture picture;
    if (!paintStyled(text, spec, options_.fontDir, picture)) return nullptr;
    ++textRenders_;
    // Cached even when empty, so a line that draws nothing is not rendered again each frame.
    return &styledCache_.emplace(styledKey_, styledTexture(picture)).first->second;
}

void SdlRenderBackend::prepareText(const std::vector<TextLine>& lines) {
    if (!renderer_ || !textAvailable_ || lines.size() < 2) return;
    // The lines not made yet, each once: plain ones as SDL_ttf's white text, dressed ones whole.
    struct Job {
        std::string text, key;
        int bucket = 0;
        bool plain = false;
        StyledSpec spec;
        StyledPicture picture;
        SDL_Surface* surface = nullptr;
        bool made = false;
    };
    std::vector<Job> jobs;
    std::string key;
    for (const TextLine& line : lines) {
        if (line.text.empty() || line.pixelHeight < 1.0f) continue;
        Job job;
        job.bucket = sizeBucket(line.pixelHeight);
        const TextStyle plainStyle;
        const TextStyle& style = line.style ? *line.style : plainStyle;
        const bool dressed = styledSpec(std::string(line.text), job.bucket, line.color, style,
                                        static_cast<float>(job.bucket) / line.pixelHeight, job.spec, key);
        job.plain = !dressed;
        if (job.plain) {
            if (line.color.a <= 0.0f || textCache_.count(TextKeyView{line.text, job.bucket, style.bold})) continue;
            key.assign(line.text);
            key.push_back('\0');
            appendBytes(key, job.bucket);
            appendBytes(key, style.bold);
        } else if (styledCache_.count(key)) {
            continue;
        }
        if (std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.plain == job.plain && j.key == key; }))
            continue;
        job.text.assign(line.text);
        job.key = key;
        jobs.push_back(std::move(job));
    }
    if (jobs.size() < 2) return;  // a single line is made where it is drawn
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    inParallel(jobs.size(), std::min(cores, 8u), [&](size_t i) {
        Job& j = jobs[i];
        if (j.plain) {
            FontLease face(j.spec.points, j.spec.bold, 0, options_.fontDir, true);
            if (!face.get()) return;
            j.surface = face.lib().RenderUTF8_Blended(face.get(), j.text.c_str(), SDL_Color{255, 255, 255, 255});
            j.made = true;
        } else {
            j.made = paintStyled(j.text, j.spec, options_.fontDir, j.picture);
        }
    });
    for (Job& j : jobs) {
        if (!j.made) continue;  // left to the drawing, which says why
        ++textRenders_;
        if (j.plain) {
            textCache_.emplace(TextKey{j.text, j.bucket, j.spec.bold}, textPicture(j.surface));
        } else {
            styledCache_.emplace(j.key, styledTexture(j.picture));
        }
    }
    // The workers each opened fonts of their own: one of each stays for the next lines.
    FontLease::closeUnused();
}

void SdlRenderBackend::drawStyledText(const std::string& text, float pixelHeight, const Color& color,
                                      const TextStyle& style, glm::vec2 anchor, TextAlign align, float rotationDegrees) {
    if (!renderer_ || !inFrame_ || text.empty() || pixelHeight < 1.0f || !textAvailable_) return;
    const bool dressed = (style.outline && style.outline->a > 0.0f) || (style.shadow && style.shadow->a > 0.0f);
    if (!dressed) {
        // Plain letters need no picture of their own: the shared white text, tinted.
        drawTextStyled(text, pixelHeight, color, anchor, align, rotationDegrees, style.bold);
        return;
    }
    const int bucket = sizeBucket(pixelHeight);
    StyledEntry* e = styledEntry(text, bucket, color, style, static_cast<float>(bucket) / pixelHeight);
    if (!e || !e->texture) return;
    const float scale = textScale(pixelHeight, e->textHeight);
    const float w = static_cast<float>(e->textWidth) * scale, h = static_cast<float>(e->textHeight) * scale;
    const float ox = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? w * 0.5f : w;
    const glm::vec2 pad = glm::vec2(static_cast<float>(e->padLeft), static_cast<float>(e->padTop)) * scale;
    const glm::vec2 size = glm::vec2(static_cast<float>(e->width), static_cast<float>(e->height)) * scale;
    copyText(e->texture, anchor - glm::vec2(ox, h * 0.5f) - pad, size, glm::vec2(ox, h * 0.5f) + pad, rotationDegrees,
             scale == 1.0f, {e->width, e->height});
}

glm::vec2 SdlRenderBackend::measureTextStyled(const std::string& text, float pixelHeight, bool bold) {
    if (text.empty()) return {0.0f, pixelHeight};
    const int bucket = sizeBucket(pixelHeight);
    auto it = textCache_.find(TextKeyView{text, bucket, bold});
    if (it != textCache_.end() && it->second.height > 0) {
        const float s = textScale(pixelHeight, it->second.height);
        return {static_cast<float>(it->second.width) * s, static_cast<float>(it->second.height) * s};
    }
    auto known = measured_.find(TextKeyView{text, bucket, bold});
    if (known != measured_.end()) {
        known->second.lastUsed = frame_;
        const float s = textScale(pixelHeight, known->second.height);
        return {static_cast<float>(known->second.width) * s, static_cast<float>(known->second.height) * s};
    }
    TTF_Font* f = font(bucket, bold);
    int w = 0, h = 0;
    if (!f || ttf_->SizeUTF8(f, text.c_str(), &w, &h) != 0) return approximateText(text, pixelHeight);
    h = ttf_->FontHeight(f);
    measured_.emplace(TextKey{text, bucket, bold}, Measured{w, h, frame_});
    const float s = textScale(pixelHeight, h);
    return {static_cast<float>(w) * s, static_cast<float>(h) * s};
}

void SdlRenderBackend::sweepCaches() {
    const auto before = [&](uint64_t idle) { return frame_ > idle ? frame_ - idle : 0; };
    std::erase_if(measured_, [&](const auto& m) { return frame_ - m.second.lastUsed > kTextIdleFrames; });
    dropCached(before(kTextIdleFrames), before(kTextureIdleFrames), true);
}

void SdlRenderBackend::dropCached(uint64_t textBefore, uint64_t picturesBefore, bool deadPicturesToo) {
    auto drop = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.lastUsed < textBefore) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(textCache_);
    drop(styledCache_);
    for (auto it = textures_.begin(); it != textures_.end();) {
        std::erase_if(it->second.scaled, [&](const ScaledCopy& c) { return c.lastUsed < picturesBefore; });
        if (it->second.lastUsed < picturesBefore || (deadPicturesToo && !textureAlive(it->first))) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderBackend::sceneStarted() {
    sceneFrame_ = frame_;
    FontLease::beginScene();
}

// Left scenes' labels, picture copies and fonts go at once: a screen at rest draws no frames, so they
// would never age out (the match's labels and copies stayed on behind the menu).
void SdlRenderBackend::sceneShown() {
    dropCached(sceneFrame_ + 1, sceneFrame_ + 1, false);
    std::vector<uint32_t>().swap(stretched_);
    closeFontsBefore(sceneFrame_ + 1);
    FontLease::closeUnused();
}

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

namespace {

// Writes all of `bytes` to `f` and closes it; false if any part of that failed (a full disk
// often shows only at the flush or the close).
bool writeAndClose(FILE* f, const std::vector<unsigned char>& bytes) {
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    if (ok && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) ok = false;  // devices may not sync
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

bool SdlRenderBackend::writePng(SDL_Surface* s, const std::string& path) {
    auto failed = [&](const std::string& why) {
        Log::warning("screenshot not saved: " + path + ": " + why);
        return false;
    };
    // Encoded in memory first, so a failure leaves no file behind. Room for an uncompressed image.
    std::vector<unsigned char> png(static_cast<size_t>(s->w) * s->h * 4 + static_cast<size_t>(s->h) + (1 << 20));
    const late::Image* img = late::image();
    if (!img) return failed("SDL2_image cannot be loaded");
    SDL_RWops* mem = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    if (!mem) return failed(SDL_GetError());
    const int rc = img->SavePNG_RW(s, mem, 0);
    const Sint64 size = SDL_RWtell(mem);
    SDL_RWclose(mem);
    if (rc != 0 || size <= 0) return failed(IMG_GetError());
    png.resize(static_cast<size_t>(size));

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        // A device or pipe is written in place: renaming over it would replace it.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return failed(std::strerror(errno));
        if (!writeAndClose(f, png)) return failed(std::strerror(errno));
    } else {
        // A temporary file beside the target, renamed over it once complete.
        const fs::path target(path);
        std::string tmp = (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) return failed(std::strerror(errno));
        FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return failed(std::strerror(err));
        }
        ::fchmod(fd, 0644);
        const bool written = writeAndClose(f, png);
        const int err = errno;
        if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
            const int why = written ? errno : err;
            ::unlink(tmp.c_str());
            return failed(std::strerror(why));
        }
    }
    Log::info("screenshot saved: " + path);
    return true;
}

void SdlRenderBackend::endFrame() {
    if (!renderer_ || !inFrame_) return;
    clearArea();
    inFrame_ = false;
    lastDrawCalls_ = drawCalls_;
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
            shownAreas_.push_back(SDL_Rect{repaint_.x, repaint_.y, repaint_.z, repaint_.w});
        } else {
            shownAreas_.clear();  // the whole window is shown
            SDL_RenderPresent(renderer_);
        }
        if (software_) shownOn_ = SDL_GetWindowSurface(window_);
        sdlPending_ = false;
    }
    const bool inParts = partial_;
    partial_ = false;
    repaint_ = {0, 0, 0, 0};
    pendingScreenshot_.clear();
    if (!inParts) frameDone();  // else when its areas are presented
}

void SdlRenderBackend::frameDone() {
    if (!areasOpen_) return;
    areasOpen_ = false;
    if (frame_ % kSweepEveryFrames == 0) sweepCaches();
}

void SdlRenderBackend::presentAreas() {
    frameDone();
    if (shownAreas_.empty() || !window_) return;
    SDL_UpdateWindowSurfaceRects(window_, shownAreas_.data(), static_cast<int>(shownAreas_.size()));
    shownAreas_.clear();
}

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

bool SdlRenderBackend::readPixels(std::vector<uint32_t>& argb, glm::ivec2& size) {
    SDL_Surface* s = nullptr;
    if (surface_ && !inFrame_ && frame_ > 0) {
        SDL_RenderFlush(renderer_);
        s = surface_;
    } else if (!surface_ && keepLastFrame_ && !inFrame_) {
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
