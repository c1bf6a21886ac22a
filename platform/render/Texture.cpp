/*
 * Holds pictures whose pixels can be made late, handed back and made again behind const reads. A
 * plain picture gets its pixels at creation; a deferred one stays 0 x 0 until a read of its size,
 * version or pixels makes it, either on the reading thread or by collecting a worker's result.
 * Readers check the pending and released flags without a lock, and the maker's mutex lets one
 * thread at a time do the making. The version decides what may be handed back: once it differs
 * from the maker's, the pixels stay. A mutex-guarded registry of ids serves liveness checks and
 * the sweep between scenes.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/render/TextureLiveness.h"

namespace fb {
namespace {
std::atomic<uint64_t> nextTextureId{1};
std::atomic<bool> makeAheadOn{false};
std::atomic<int> aheadRunning{0};  // makers on workers: they may read other pictures' pixels

struct LiveIds {
    std::mutex mutex;
    std::unordered_map<uint64_t, const Texture*> ids;
    std::unordered_map<uint64_t, const Texture*> deferred;  // those with a maker, to give pixels back
};
LiveIds& liveIds() {
    static LiveIds l;
    return l;
}
}  // namespace

bool textureAlive(uint64_t id) {
    LiveIds& l = liveIds();
    std::lock_guard lock(l.mutex);
    return l.ids.count(id) != 0;
}

Texture::Texture(int w, int h, std::string name)
    : width_(w > 0 ? w : 0),
      height_(h > 0 ? h : 0),
      name_(std::move(name)),
      id_(nextTextureId++),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

std::shared_ptr<Texture> Texture::create(int width, int height, std::string name) {
    // A deleter of our own keeps the live-id set exact without a destructor in the header.
    std::shared_ptr<Texture> t(new Texture(width, height, std::move(name)), [](Texture* p) {
        {
            LiveIds& l = liveIds();
            std::lock_guard lock(l.mutex);
            l.ids.erase(p->id());
            l.deferred.erase(p->id());
        }
        // Deleted outside the lock: destroying a maker waits for its running worker, and that
        // worker may need the same mutex to create its own texture.
        delete p;
    });
    LiveIds& l = liveIds();
    std::lock_guard lock(l.mutex);
    l.ids.emplace(t->id(), t.get());
    return t;
}

std::shared_ptr<Texture> Texture::deferred(std::function<std::shared_ptr<Texture>()> make) {
    std::shared_ptr<Texture> t = create(0, 0);
    t->maker_ = std::make_unique<Maker>();
    t->maker_->make = std::move(make);
    // Set once the maker is in place, since a reader that sees this flag goes straight to maker_.
    t->pending_.store(true, std::memory_order_release);
    LiveIds& l = liveIds();
    std::lock_guard lock(l.mutex);
    l.deferred.emplace(t->id(), t.get());
    return t;
}

std::shared_ptr<Texture> Texture::painted(int width, int height, std::string name, std::function<void(Texture&)> paint) {
    std::shared_ptr<Texture> t = deferred([width, height, name, paint = std::move(paint)] {
        std::shared_ptr<Texture> made = create(width, height, name);
        paint(*made);
        return made;
    });
    // Named now, so name() works without painting; makeNow() keeps a name that is already set.
    t->name_ = std::move(name);
    t->makeAhead();
    return t;
}

void Texture::setMakeAhead(bool on) { makeAheadOn = on; }
bool Texture::makeAheadEnabled() { return makeAheadOn; }

void Texture::makeAhead() const {
    if (!makeAheadOn || !maker_) return;
    if (made() && !released_.load(std::memory_order_acquire)) return;
    shownIn_ = g_showing;
    std::lock_guard lock(maker_->mutex);
    // Checked again under the lock, as another thread may have finished the picture; a valid
    // future means a worker already has it or its result is waiting.
    const bool needed = pending_.load(std::memory_order_relaxed) || released_.load(std::memory_order_relaxed);
    if (!needed || maker_->ahead.valid() || !maker_->make) return;
    // Counted before the launch, so releaseUnshown() can't see 0 while this worker is about to
    // start.
    ++aheadRunning;
    maker_->ahead = std::async(std::launch::async, [make = maker_->make] {  // kept: released pixels are made again
        std::shared_ptr<Texture> t = make();
        --aheadRunning;
        return t;
    });
}

void Texture::beginShowing() { ++g_showing; }

bool Texture::makingAhead() { return aheadRunning.load() > 0; }

int Texture::picturesHeld() {
    LiveIds& l = liveIds();
    std::lock_guard lock(l.mutex);
    int n = 0;
    for (const auto& [id, t] : l.ids) n += t->holdsPixels() && !t->pixels_.empty();
    return n;
}

long Texture::releaseUnshown() {
    if (aheadRunning.load() > 0) return -1;
    // Gathered under the lock but released after it: dropping a worker's picture runs the deleter,
    // which locks the same mutex.
    std::vector<const Texture*> idle;
    {
        LiveIds& l = liveIds();
        std::lock_guard lock(l.mutex);
        for (const auto& [id, t] : l.deferred)
            if (t->shownIn_ != g_showing) idle.push_back(t);
    }
    long bytes = 0;
    for (const Texture* t : idle) {
        if (t->holdsPixels()) {
            const long held = static_cast<long>(t->pixels_.capacity() * sizeof(uint32_t));
            if (t->releasePixels()) bytes += held;
            continue;
        }
        // Made ahead for a screen that never drew it (a hidden lock's plate): the worker's
        // picture goes too, and is made again when asked for.
        std::lock_guard lock(t->maker_->mutex);
        if (t->maker_->ahead.valid()) {
            std::shared_ptr<Texture> made = t->maker_->ahead.get();
            if (made) bytes += static_cast<long>(made->pixels_.capacity() * sizeof(uint32_t));
        }
    }
    return bytes;
}

void Texture::makeNow() const {
    std::lock_guard lock(maker_->mutex);
    if (!pending_.load(std::memory_order_relaxed)) return;  // made meanwhile by another thread
    // A worker's result comes first, with a wait if it is unfinished; get() also empties the
    // future, so a later makeAhead() can start another. Without one the maker runs on this thread.
    std::shared_ptr<Texture> made = maker_->ahead.valid() ? maker_->ahead.get() : maker_->make ? maker_->make() : nullptr;
    if (made) {
        ++timesMade_;
        width_ = made->width();
        height_ = made->height();
        pixels_ = std::move(made->pixels_);
        if (name_.empty()) name_ = made->name_;
        ++version_;
        madeVersion_ = version_;
    }
    // Cleared last, so a thread that reads false also sees the size and pixels written above. It
    // is cleared after a null result too: the picture then stays 0 x 0 and its maker is not asked
    // again.
    pending_.store(false, std::memory_order_release);
}

bool Texture::releasePixels() const {
    if (!maker_ || !maker_->make || !holdsPixels() || version_ != madeVersion_) return false;
    contentRadius();  // worked out now: it is asked for every frame the picture is drawn
    std::vector<uint32_t>().swap(pixels_);
    released_.store(true, std::memory_order_release);
    return true;
}

void Texture::makeAgain() const {
    // Two threads may ask at once (a maker on a worker reading this picture): one paints it.
    std::lock_guard lock(maker_->mutex);
    if (!released_.load(std::memory_order_relaxed)) return;
    std::shared_ptr<Texture> made = maker_->ahead.valid() ? maker_->ahead.get() : maker_->make();
    ++timesMade_;
    // At the same size the version stays put, so a backend's uploaded copy still counts as
    // current.
    if (made && made->width() == width_ && made->height() == height_) {
        pixels_ = std::move(made->pixels_);
    } else {
        // A maker that no longer gives the same picture: taken as a change.
        if (made) pixels_ = std::move(made->pixels_);
        width_ = made ? made->width() : width_;
        height_ = made ? made->height() : height_;
        pixels_.resize(static_cast<size_t>(width_) * height_, 0u);
        madeVersion_ = ++version_;
    }
    released_.store(false, std::memory_order_release);
}

float Texture::contentRadius() const {
    realize();
    // Compared before the pixels are asked for, so a known radius does not repaint a released
    // picture. radiusVersion_ starts at 0 and version_ at 1, so the first call measures.
    if (radiusVersion_ == version_) return radius_;
    realizePixels();
    const float cx = static_cast<float>(width_) * 0.5f, cy = static_cast<float>(height_) * 0.5f;
    float most = 0.0f;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = &pixels_[static_cast<size_t>(y) * width_];
        // The texel's far corner from the centre.
        const float dy = std::max(std::abs(static_cast<float>(y) - cy), std::abs(static_cast<float>(y + 1) - cy));
        for (int x = 0; x < width_; ++x) {
            if ((row[x] >> 24) == 0) continue;
            // In a picture 4 wide the centre is 2: texel 0 spans 0 to 1 and gives 2, texel 3 spans
            // 3 to 4 and also gives 2.
            const float dx = std::max(std::abs(static_cast<float>(x) - cx), std::abs(static_cast<float>(x + 1) - cx));
            most = std::max(most, dx * dx + dy * dy);
        }
    }
    radius_ = std::sqrt(most);
    radiusVersion_ = version_;
    return radius_;
}

void Texture::setPixel(int x, int y, const Color& c) {
    realizePixels();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c.argb();
    // Moves a deferred picture past madeVersion_, so releasePixels() refuses it and the edit is
    // not lost to a repaint.
    ++version_;
}

Color Texture::pixel(int x, int y) const {
    realizePixels();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
    return Color::rgb8(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                       static_cast<uint8_t>(p >> 24));
}

void Texture::fill(const Color& c) {
    realizePixels();
    std::fill(pixels_.begin(), pixels_.end(), c.argb());
    ++version_;
}

}  // namespace fb
