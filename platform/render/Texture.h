#pragma once
// An RGBA picture made by code (flags, markings, arrows). Backends upload it lazily
// and re-upload when its version changes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/Color.h"

namespace fb {

class Texture {
public:
    /// Creates a transparent texture of width x height pixels.
    static std::shared_ptr<Texture> create(int width, int height, std::string name = {});
    /// A texture made by `make` the first time its size or pixels are asked for (by a backend
    /// drawing it), so a picture that is never shown, or a run that shows nothing, never paints it.
    static std::shared_ptr<Texture> deferred(std::function<std::shared_ptr<Texture>()> make);
    /// deferred() for a clear width x height picture named `name` that `paint` paints, started on
    /// a worker at once where pictures are made ahead. Kept in a cache, it gives its pixels back
    /// when a scene that does not show it has begun (releaseUnshown) and is painted again, the
    /// same, when next shown. `paint` must touch nothing but the texture it is given and
    /// thread-safe helpers.
    static std::shared_ptr<Texture> painted(int width, int height, std::string name,
                                            std::function<void(Texture&)> paint);
    /// For a cache of painted() pictures: true when `cached` holds one, which is then started
    /// painting again ahead should a screen left have given its pixels back.
    static bool reuse(const std::shared_ptr<Texture>& cached) {
        if (!cached) return false;
        cached->makeAhead();
        return true;
    }
    /// Whether makeAhead() starts anything: on while pictures are drawn (a window or a
    /// screenshot), off by default, so a run that shows nothing never paints.
    static void setMakeAhead(bool on);
    static bool makeAheadEnabled();

    /// A deferred texture not made yet starts being made on a worker thread now, so that it is
    /// ready (or nearly) when first drawn; reads wait for the worker. `make` must then touch
    /// nothing but its own new texture and thread-safe helpers.
    void makeAhead() const;

    int width() const { realize(); return width_; }
    int height() const { realize(); return height_; }
    /// A deferred texture unchanged since it was made gives its pixels back (a backend that keeps
    /// its own copy of the picture at the size it is shown calls this); they are made again, the
    /// same, when next asked for, while its size and version stay. False, keeping them, for any
    /// other texture.
    bool releasePixels() const;
    /// A backend drawing the picture says so, so a scene change can give back the pictures the
    /// new scene does not show.
    void markShown() const { shownIn_ = g_showing; }
    /// Starts a new scene's span: pictures drawn or made ahead from now on belong to it.
    static void beginShowing();
    /// Every deferred picture neither drawn nor made ahead since beginShowing() gives its pixels
    /// back (releasePixels); it is painted again, the same, when next drawn or made ahead.
    /// Returns the bytes given back, or -1 (nothing done) while a worker is still making one.
    static long releaseUnshown();
    /// How many pictures alive now hold pixels (for tests: what a scene left keeps).
    static int picturesHeld();
    /// True while a worker is making a picture ahead (releaseUnshown waits for them).
    static bool makingAhead();
    /// False while the pixels are given back (releasePixels).
    bool holdsPixels() const {
        return !pending_.load(std::memory_order_acquire) && !released_.load(std::memory_order_acquire);
    }
    /// False while a deferred texture has not been made yet (also while a worker makes it).
    bool made() const { return !pending_.load(std::memory_order_acquire); }
    /// How many times a deferred texture's pixels have been taken from its maker: when first made,
    /// and again after each time it gave them back (for tests: what a run painted).
    uint32_t timesMade() const { return timesMade_.load(std::memory_order_acquire); }
    const std::string& name() const { return name_; }
    /// Unique per texture for the life of the process.
    uint64_t id() const { return id_; }
    /// Bumped by every change, so backends know to upload again.
    uint32_t version() const { realize(); return version_; }

    /// Pixels as 0xAARRGGBB, row 0 at the top.
    const std::vector<uint32_t>& pixels() const { realizePixels(); return pixels_; }
    std::vector<uint32_t>& editPixels() { realizePixels(); ++version_; return pixels_; }
    /// The farthest a texel that is not clear lies from the picture's centre, in texels (0 when
    /// all are clear); worked out once per version.
    float contentRadius() const;
    void setPixel(int x, int y, const Color& c);
    Color pixel(int x, int y) const;
    void fill(const Color& c);

private:
    Texture(int w, int h, std::string name);
    void realize() const {
        if (pending_.load(std::memory_order_acquire)) makeNow();
    }
    void realizePixels() const {
        realize();
        if (released_.load(std::memory_order_acquire)) makeAgain();
    }
    void makeNow() const;
    void makeAgain() const;
    struct Maker {
        std::mutex mutex;
        std::function<std::shared_ptr<Texture>()> make;
        std::future<std::shared_ptr<Texture>> ahead;
    };
    // Mutable: a deferred texture is made behind const reads.
    mutable int width_, height_;
    mutable std::string name_;
    uint64_t id_;
    mutable uint32_t version_ = 1;
    mutable std::vector<uint32_t> pixels_;
    mutable std::atomic<bool> pending_{false};  // deferred and not made yet
    mutable std::atomic<bool> released_{false};  // made, and its pixels given back
    mutable std::atomic<uint32_t> timesMade_{0};
    mutable uint32_t madeVersion_ = 0;          // the version its maker's pixels have
    std::unique_ptr<Maker> maker_;              // deferred textures only
    mutable uint32_t radiusVersion_ = 0;
    mutable uint32_t shownIn_ = 0;  // the scene span it was last drawn or made ahead in
    static inline uint32_t g_showing = 1;
    mutable float radius_ = 0.0f;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace fb
