/*
 * Renders strings into SDL textures and keeps them, so a label drawn again costs a lookup. Plain
 * text is white and keyed by string, size bucket and weight; dressed text (outline or shadow) is
 * one finished picture whose key also holds its colours and lengths. A lookup tries the cache,
 * then the batch made ahead by prepareText, and last renders on the spot. Workers of a batch
 * produce pixels and leave textures, caches and fonts_ to the thread that draws. start must run
 * before text can be drawn, and entries are stamped with frame_, by which sweep and sceneShown
 * free them.
 */
#include "platform/render/backends/SdlTextCache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/core/WorkerPool.h"
#include "platform/render/StyledTextPainter.h"
#include "platform/render/TextRaster.h"
#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {
constexpr int kReferencePoints = 100;  // font size used once to learn the line height per point

glm::vec2 approximateText(const std::string& text, float pixelHeight) {
    return {0.55f * pixelHeight * static_cast<float>(text.size()), pixelHeight};
}

// Keys compare raw bytes, so T must be a plain value without padding or pointers.
template <typename T> void appendBytes(std::string& key, const T& v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}
}  // namespace

// Steps widen with size, so a growing text needs few renderings: 30.4 gives 30, 50 gives 52 (steps
// of 4) and 200 gives 208 (steps of 16). Results stay within 4 to 256; larger text is scaled up
// from 256.
int SdlTextCache::sizeBucket(float pixelHeight) {
    if (pixelHeight <= 32.0f) return std::max(4, static_cast<int>(std::lround(pixelHeight)));
    if (pixelHeight <= 128.0f) return static_cast<int>(std::lround(pixelHeight / 4.0f)) * 4;
    return std::min(256, static_cast<int>(std::lround(pixelHeight / 16.0f)) * 16);
}

// Small differences are drawn unscaled, which keeps the letters sharp. Text asked at 50 px and
// rendered at 52 is within 4% (2.08), so the factor is 1; asked at 300 and rendered at 256 it is
// about 1.17. An empty picture has height 0 and must not be divided by.
float SdlTextCache::textScale(float pixelHeight, int renderedHeight) {
    const float h = static_cast<float>(renderedHeight);
    if (h <= 0.0f) return 1.0f;
    if (std::abs(pixelHeight - h) <= std::max(1.0f, 0.04f * h)) return 1.0f;
    return pixelHeight / h;
}

// Lookups use a TextKeyView and inserts a TextKey; both must hash alike for the same text, bucket
// and weight, or cached strings would never be found.
size_t SdlTextCache::TextKeyHash::hash(std::string_view t, int bucket, bool bold) {
    size_t h = std::hash<std::string_view>{}(t);
    return h ^ (static_cast<size_t>(bucket * 2 + (bold ? 1 : 0)) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

// Loads nothing yet; the library, the reference font and the renderer come with start.
SdlTextCache::SdlTextCache(std::string fontDir) : fontDir_(std::move(fontDir)) {}

void SdlTextCache::start(SDL_Renderer* renderer, bool software) {
    renderer_ = renderer;
    software_ = software;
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
    // Set only after Init succeeded, so the destructor calls Quit just for a library that was
    // started.
    ttfInit_ = true;
    // Learn the face's line height per point once, so sizes can be asked for in pixels.
    const std::string path = fontDir_ + "/DejaVuSans.ttf";
    TTF_Font* ref = ttf_->OpenFont(path.c_str(), kReferencePoints);
    if (!ref) {
        Log::warning("text disabled: cannot open font " + path + ": " + TTF_GetError());
        textAvailable_ = false;
        return;
    }
    // With a height of 120 px at 100 points this is 1.2, so a 24 px bucket is later opened at 20
    // points.
    fontHeightPerPoint_ = static_cast<float>(ttf_->FontHeight(ref)) / kReferencePoints;
    ttf_->CloseFont(ref);
    if (fontHeightPerPoint_ <= 0.0f) fontHeightPerPoint_ = 1.0f;
}

SdlTextCache::~SdlTextCache() {
    // Waits for the workers and turns their pictures into cache entries, so the loops below
    // destroy those textures too. The renderer must still exist here.
    endPreparedText();
    for (auto& [key, e] : textCache_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : styledCache_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    // A bold size that fell back to regular shares its font: close each font once.
    std::vector<TTF_Font*> open;
    for (auto& [key, f] : fonts_)
        if (f.font && std::find(open.begin(), open.end(), f.font) == open.end()) open.push_back(f.font);
    for (TTF_Font* f : open) ttf_->CloseFont(f);
    // Quit comes after the last font is closed, since closing needs the library running.
    if (ttfInit_) ttf_->Quit();
}

// Returns the font for a bucket, opening it on first use, or null once text is disabled. Bold
// falls back to regular, but a missing regular font turns all text off for good.
TTF_Font* SdlTextCache::font(int bucket, bool bold) {
    if (!textAvailable_) return nullptr;
    // Weight takes the lowest bit: bucket 24 is key 48 in regular and 49 in bold.
    const int key = bucket * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.font;
    }
    const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(bucket) / fontHeightPerPoint_)));
    const std::string path = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* f = ttf_->OpenFont(path.c_str(), points);
    if (!f && bold) {
        Log::warning("bold text drawn regular: cannot open font " + path + ": " + TTF_GetError());
        // This call stores the regular entry under its own key. It may also return null, so a bold
        // entry can hold no font, which the closing code checks for.
        f = font(bucket, false);
    } else if (!f) {
        Log::warning("text disabled: cannot open font " + path + ": " + TTF_GetError());
        textAvailable_ = false;
        return nullptr;
    }
    fonts_[key] = {f, frame_};  // a fallen-back bold entry shares the regular font; closed once
    return f;
}

// Closes fonts last used before frame `before`. Use of a fallen-back bold entry refreshes only
// that entry, so the regular entry sharing its font can look idle; fonts with a recent user are
// therefore collected first and spared.
void SdlTextCache::closeFontsBefore(uint64_t before) {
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
        // Two idle entries may share one font, which must be closed once only.
        if (f && std::find(closing.begin(), closing.end(), f) == closing.end()) closing.push_back(f);
        it = fonts_.erase(it);
    }
    for (TTF_Font* f : closing) ttf_->CloseFont(f);
}

// Takes ownership of the surface and frees it. A null surface gives an entry of size 0 without
// texture, which callers can cache.
SdlTextCache::TextEntry SdlTextCache::textPicture(SDL_Surface* s) {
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

SdlTextCache::TextEntry* SdlTextCache::textEntry(const std::string& text, int bucket, bool bold) {
    auto it = textCache_.find(TextKeyView{text, bucket, bold});
    if (it != textCache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    if (TextEntry* e = takePreparedPlain(text, bucket, bold)) return e;
    // Reached also when a worker failed on this line, so that the failure is logged here. Without
    // a font nothing is cached.
    TTF_Font* f = font(bucket, bold);
    if (!f) return nullptr;
    SDL_Surface* s = ttf_->RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    ++textRenders_;
    // Cached even when empty, so a string that draws nothing is not rendered again each frame.
    return &textCache_.emplace(TextKey{text, bucket, bold}, textPicture(s)).first->second;
}

// Fills the spec and the cache key for a line, and returns whether it has a visible outline or
// shadow. `toRendered` converts drawn pixels to rendered ones: text of 50 px in bucket 52 has
// 1.04, so an outline of 2 becomes 2.08 and rounds to 2. A visible outline is at least 1 px wide.
bool SdlTextCache::styledSpec(const std::string& text, int bucket, const Color& color, const TextStyle& style,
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
    // The line's colour is part of the key because it is painted into the picture, unlike plain
    // text, which is tinted when drawn. Missing outlines and shadows are written as zeros, so
    // styles that look the same share an entry. A new setting that changes the picture must be
    // added here too.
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

SdlTextCache::StyledEntry SdlTextCache::styledTexture(StyledPicture& p) {
    StyledEntry e;
    e.lastUsed = frame_;
    // A line without pixels still yields an entry, with no texture and size 0.
    if (p.width <= 0 || p.height <= 0) return e;
    // On the software renderer a streaming texture is the same picture, which can be read back
    // where the line is blended by hand (blendText).
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (e.texture) {
        // The pitch is 4 bytes for each ARGB pixel, with no padding between rows.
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

SdlTextCache::StyledEntry* SdlTextCache::styledEntry(const std::string& text, int bucket, const Color& color,
                                                     const TextStyle& style, float toRendered) {
    StyledSpec spec;
    styledSpec(text, bucket, color, style, toRendered, spec, styledKey_);
    auto it = styledCache_.find(styledKey_);
    if (it != styledCache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    if (StyledEntry* e = takePreparedStyled(styledKey_)) return e;
    // The font itself is not used, as paintStyled gets the folder and spec instead. The call logs
    // a missing face and stops here when text is disabled.
    if (!font(bucket, style.bold)) return nullptr;
    StyledPicture picture;
    if (!paintStyled(text, spec, fontDir_, picture)) return nullptr;
    ++textRenders_;
    // Cached even when empty, so a line that draws nothing is not rendered again each frame.
    return &styledCache_.emplace(styledKey_, styledTexture(picture)).first->second;
}

// The lines of one prepareText, made on workers; each one's `made` and `done` are written by the
// worker that makes it and read once `done` is set (under the mutex).
struct SdlTextCache::Prepared {
    struct Job {
        std::string text, key;
        int bucket = 0;
        bool plain = false;
        StyledSpec spec;
        StyledPicture picture;
        SDL_Surface* surface = nullptr;
        bool made = false;
        bool done = false;   // the worker is finished with it
        bool taken = false;  // in the caches (or given up)
    };
    std::vector<Job> jobs;
    std::string fontDir;
    std::mutex mutex;
    std::condition_variable finished;

    // Runs on a worker and writes only to its own job, so the slow part needs no lock. The job
    // list must not change once workers have started.
    void make(size_t i) {
        Job& j = jobs[i];
        if (j.plain) {
            // The lease ends with this block, before `done` is set, so a finished job no longer
            // holds a font.
            FontLease face(j.spec.points, j.spec.bold, 0, fontDir, true);
            if (face.get()) {
                j.surface = face.lib().RenderUTF8_Blended(face.get(), j.text.c_str(), SDL_Color{255, 255, 255, 255});
                // Set even if the surface is null: the line then becomes an empty entry instead of
                // being rendered again.
                j.made = true;
            }
        } else {
            j.made = paintStyled(j.text, j.spec, fontDir, j.picture);
        }
        std::lock_guard lock(mutex);
        j.done = true;
        finished.notify_all();
    }
    // Job i once its worker is finished with it.
    Job& wait(size_t i) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return jobs[i].done; });
        return jobs[i];
    }
};

void SdlTextCache::prepareText(const std::vector<TextLine>& lines) {
    // Moves the previous batch into the caches first, so the lookups below find its lines and none
    // is made twice.
    endPreparedText();
    if (!renderer_ || !textAvailable_ || lines.size() < 2) return;
    // The lines not made yet, each once: plain ones as SDL_ttf's white text, dressed ones whole.
    auto prepared = std::make_shared<Prepared>();
    std::vector<Prepared::Job>& jobs = prepared->jobs;
    std::string key;
    for (const TextLine& line : lines) {
        // Skips what has nothing to show, and keeps tiny heights out of the division below.
        if (line.text.empty() || line.pixelHeight < 1.0f) continue;
        Prepared::Job job;
        job.bucket = sizeBucket(line.pixelHeight);
        const TextStyle plainStyle;
        const TextStyle& style = line.style ? *line.style : plainStyle;
        const bool dressed = styledSpec(std::string(line.text), job.bucket, line.color, style,
                                        static_cast<float>(job.bucket) / line.pixelHeight, job.spec, key);
        job.plain = !dressed;
        if (job.plain) {
            // Colour is not in the plain key, so one text in two colours is a single job; fully
            // transparent lines are left out.
            if (line.color.a <= 0.0f || textCache_.count(TextKeyView{line.text, job.bucket, style.bold})) continue;
            // Replaces the dressed key that styledSpec has just written.
            key.assign(line.text);
            key.push_back('\0');
            appendBytes(key, job.bucket);
            appendBytes(key, style.bold);
        } else if (styledCache_.count(key)) {
            continue;
        }
        if (std::any_of(jobs.begin(), jobs.end(), [&](const Prepared::Job& j) { return j.plain == job.plain && j.key == key; }))
            continue;
        job.text.assign(line.text);
        job.key = key;
        jobs.push_back(std::move(job));
    }
    if (jobs.size() < 2) return;  // a single line is made where it is drawn
    prepared->fontDir = fontDir_;
    // One worker hands the lines out over the pool (as many threads as the frame's own loop
    // would have), so this thread goes on drawing.
    auto makeAll = [prepared] {
        // The captured pointer keeps the jobs alive until the last worker is finished. Threads are
        // capped at 8: 4 cores give 4, 16 give 8.
        parallelFor(prepared->jobs.size(), [&](size_t i) { prepared->make(i); }, {.threads = std::min(coreCount(), 8)});
    };
    try {
        runOnWorker(makeAll);
    } catch (const std::system_error&) {
        makeAll();  // no thread to be had: made here, as they come
    }
    prepared_ = std::move(prepared);
}

// Hands over one line of the batch, waiting for that line alone. Null means no match or a failed
// job, and the caller then renders it itself.
SdlTextCache::TextEntry* SdlTextCache::takePreparedPlain(const std::string& text, int bucket, bool bold) {
    if (!prepared_) return nullptr;
    auto& jobs = prepared_->jobs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Read without the lock: workers leave these fields alone, and `taken` belongs to the
        // drawing side.
        if (!jobs[i].plain || jobs[i].taken || jobs[i].text != text || jobs[i].bucket != bucket || jobs[i].spec.bold != bold)
            continue;
        Prepared::Job& j = prepared_->wait(i);
        // Marked even when the job failed, so later lookups do not pick it again.
        j.taken = true;
        if (!j.made) return nullptr;  // left to the drawing, which says why
        ++textRenders_;
        return &textCache_.emplace(TextKey{j.text, j.bucket, j.spec.bold}, textPicture(j.surface)).first->second;
    }
    return nullptr;
}

SdlTextCache::StyledEntry* SdlTextCache::takePreparedStyled(const std::string& key) {
    if (!prepared_) return nullptr;
    auto& jobs = prepared_->jobs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].plain || jobs[i].taken || jobs[i].key != key) continue;
        Prepared::Job& j = prepared_->wait(i);
        j.taken = true;
        if (!j.made) return nullptr;
        ++textRenders_;
        return &styledCache_.emplace(j.key, styledTexture(j.picture)).first->second;
    }
    return nullptr;
}

// Waits for the whole batch and caches what drawing did not take. Lines never drawn are stamped
// with the current frame and age out like others.
void SdlTextCache::endPreparedText() {
    if (!prepared_) return;
    const std::shared_ptr<Prepared> prepared = std::move(prepared_);
    for (size_t i = 0; i < prepared->jobs.size(); ++i) {
        Prepared::Job& j = prepared->wait(i);
        if (j.taken || !j.made) continue;  // one not made is left to the drawing, which says why
        j.taken = true;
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

// Prefers the size of the rendered picture, then a remembered measurement, then asks the font,
// applying textScale to each so the result matches the drawn size.
glm::vec2 SdlTextCache::measureTextStyled(const std::string& text, float pixelHeight, bool bold) {
    endPreparedText();  // measured as after a frame, with every line made
    if (text.empty()) return {0.0f, pixelHeight};
    const int bucket = sizeBucket(pixelHeight);
    auto it = textCache_.find(TextKeyView{text, bucket, bold});
    // An entry of height 0 drew nothing and tells no size. This lookup leaves lastUsed alone, so
    // measuring does not keep a picture alive.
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
    // The estimate is not stored, so a later call tries to measure again.
    if (!f || ttf_->SizeUTF8(f, text.c_str(), &w, &h) != 0) return approximateText(text, pixelHeight);
    h = ttf_->FontHeight(f);
    measured_.emplace(TextKey{text, bucket, bold}, Measured{w, h, frame_});
    const float s = textScale(pixelHeight, h);
    return {static_cast<float>(w) * s, static_cast<float>(h) * s};
}

void SdlTextCache::sweep() {
    endPreparedText();
    std::erase_if(measured_, [&](const auto& m) { return frame_ - m.second.lastUsed > kTextIdleFrames; });
    // Frame numbers are unsigned, so the subtraction would wrap in early frames; 0 drops nothing.
    dropBefore(frame_ > kTextIdleFrames ? frame_ - kTextIdleFrames : 0);
}

// Frees pictures last used before frame `before`; one used in that very frame stays. Entries
// obtained earlier may be gone afterwards. Measured sizes are left to sweep.
void SdlTextCache::dropBefore(uint64_t before) {
    endPreparedText();
    auto drop = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.lastUsed < before) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(textCache_);
    drop(styledCache_);
}

void SdlTextCache::sceneStarted() {
    endPreparedText();
    FontLease::beginScene();
}

// Keeps what was used from `firstFrame` on: with 120, a picture last used in frame 119 goes.
// dropBefore ends any batch first, so no worker still holds a font when unused ones are closed.
void SdlTextCache::sceneShown(uint64_t firstFrame) {
    dropBefore(firstFrame);
    closeFontsBefore(firstFrame);
    FontLease::closeUnused();
}

}  // namespace fb
