#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/core/WorkerPool.h"

namespace fb {
namespace {
std::atomic<uint64_t> g_nextClipId{1};
std::atomic<bool> g_makeAhead{false};

// Sounds made ahead are made one at a time on the shared worker pool, the shortest waiting first: a
// scene asks for a dozen together and each holds a few MB of floats while it is made, and the
// short ones (a click, a whistle) are the ones wanted at once. One task of the pool makes them in
// turn while any wait and the making is not held; a sound waiting takes no thread.
class MakerTurns {
public:
    /// Queues `make` for a sound of `length` samples.
    void join(size_t length, std::function<void()> make) {
        std::unique_lock lock(mutex_);
        waiting_.emplace(std::pair{length, next_++}, std::move(make));
        startMaker(lock);
    }
    void hold(bool on) {
        std::unique_lock lock(mutex_);
        held_ = on;
        if (!on) startMaker(lock);
    }

private:
    // Starts the pool's task when sounds wait and none is making them; with no thread to be had,
    // this thread makes them.
    void startMaker(std::unique_lock<std::mutex>& lock) {
        if (held_ || making_ || waiting_.empty()) return;
        making_ = true;
        lock.unlock();
        try {
            runOnWorker([this] { makeInTurn(); });
        } catch (const std::system_error&) {
            makeInTurn();
        }
    }
    void makeInTurn() {
        std::unique_lock lock(mutex_);
        while (!held_ && !waiting_.empty()) {
            std::function<void()> make = std::move(waiting_.begin()->second);
            waiting_.erase(waiting_.begin());
            lock.unlock();
            make();
            make = nullptr;
            lock.lock();
        }
        making_ = false;
    }

    std::mutex mutex_;
    std::map<std::pair<size_t, uint64_t>, std::function<void()>> waiting_;  // by length, then order asked
    uint64_t next_ = 0;
    bool making_ = false;  // the pool's task is making them
    bool held_ = false;
};
MakerTurns& makerTurns() {
    static MakerTurns* const turns = new MakerTurns;  // as long as the pool that makes them
    return *turns;
}

// A 16-bit device's sample for `v`; 1/32767 back gives the same sample again.
int16_t sample16(float v) { return static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }
// What a 16-bit device's sample stands for, as a float.
float float16(int16_t v) { return static_cast<float>(v) / 32767.0f; }
}  // namespace

void AudioClip::setMakeAhead(bool on) { g_makeAhead = on; }
bool AudioClip::makeAhead() { return g_makeAhead; }
void AudioClip::holdMaking() { makerTurns().hold(true); }
void AudioClip::releaseMaking() { makerTurns().hold(false); }

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, size_t frames,
                                               std::function<std::vector<float>()> make, int channels, int sampleRate) {
    return deferredWith(std::move(name), frames, std::move(make), nullptr, channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::deferred16(std::string name, size_t frames,
                                                 std::function<std::vector<int16_t>()> make, int channels,
                                                 int sampleRate) {
    auto floats = [make] {
        const std::vector<int16_t> v = make();
        std::vector<float> f(v.size());
        for (size_t i = 0; i < v.size(); ++i) f[i] = float16(v[i]);
        return f;
    };
    return deferredWith(std::move(name), frames, std::move(floats), std::move(make), channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::deferredWith(std::string name, size_t frames,
                                                   std::function<std::vector<float>()> make,
                                                   std::function<std::vector<int16_t>()> make16, int channels,
                                                   int sampleRate) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, channels, sampleRate);
    clip->made_ = false;
    clip->frames_ = frames;
    clip->maker_ = std::move(make);
    if (g_makeAhead) {
        // Kept as 16-bit while it waits to be played: sounds made ahead for a scene are not all
        // played at once, and a float copy of each would double what they hold.
        const size_t count = frames * static_cast<size_t>(clip->channels_);
        auto make = std::make_shared<std::packaged_task<std::vector<int16_t>()>>(
            [make = clip->maker_, make16 = std::move(make16), count] {
                std::vector<int16_t> out;
                if (make16) {
                    out = make16();
                    out.resize(count, 0);
                    return out;
                }
                {
                    const std::vector<float> f = make();
                    out.assign(count, 0);
                    for (size_t i = 0; i < std::min(count, f.size()); ++i) out[i] = sample16(f[i]);
                }
                return out;
            });
        clip->ahead_ = make->get_future();
        makerTurns().join(count, [make] { (*make)(); });
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::streamed(std::string name, size_t frames,
                                               std::function<std::shared_ptr<const StreamSource>()> prepare,
                                               int channels, int sampleRate) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, channels, sampleRate);
    clip->made_ = false;
    clip->frames_ = frames;
    clip->prepare_ = std::move(prepare);
    clip->maker_ = [weak = std::weak_ptr<AudioClip>(clip)]() -> std::vector<float> {
        const auto self = weak.lock();
        const auto source = self ? self->streamSource() : nullptr;
        if (!source) return {};
        // Read a window at a time, so the whole is never held as 16-bit samples too.
        constexpr size_t kWindow = 8192;
        const size_t channels = static_cast<size_t>(self->channels_);
        std::vector<float> out(self->frames_ * channels);
        std::vector<int16_t> window(kWindow * channels);
        const auto stream = source->open();
        for (size_t f = 0; f < self->frames_; f += kWindow) {
            const size_t n = std::min(kWindow, self->frames_ - f);
            stream->read(window.data(), n);
            std::transform(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(n * channels),
                           out.begin() + static_cast<std::ptrdiff_t>(f * channels), float16);
        }
        return out;
    };
    if (g_makeAhead) {
        auto prepare = std::make_shared<std::packaged_task<std::shared_ptr<const StreamSource>()>>(clip->prepare_);
        clip->sourceAhead_ = prepare->get_future();
        makerTurns().join(frames * static_cast<size_t>(clip->channels_), [prepare] { (*prepare)(); });
    }
    return clip;
}

AudioClip::~AudioClip() {
    // The workers write into their own results, not into this clip.
    if (onWorker()) releaseMaking();
    if (ahead_.valid()) ahead_.wait();
    if (sourceAhead_.valid()) sourceAhead_.wait();
}

bool AudioClip::ready() const {
    if (made_ || source_) return true;
    const auto done = [](const auto& f) { return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    return done(ahead_) || done(sourceAhead_);
}

bool AudioClip::onWorker() const {
    if (made_ || source_) return false;
    return (ahead_.valid() || sourceAhead_.valid()) && !ready();
}

std::shared_ptr<const StreamSource> AudioClip::streamSource() const {
    if (!prepare_) return nullptr;
    if (!source_ && sourceAhead_.valid() && !ready()) releaseMaking();
    if (!source_) source_ = sourceAhead_.valid() ? sourceAhead_.get() : prepare_();
    return source_;
}

std::vector<int16_t> AudioClip::takeSamples16() const {
    if (made_ || !ahead_.valid() || !ready()) return {};
    return ahead_.get();
}

void AudioClip::make() const {
    if (ahead_.valid() && !ready()) releaseMaking();
    if (ahead_.valid()) {
        const std::vector<int16_t> ahead = ahead_.get();
        samples_.resize(ahead.size());
        for (size_t i = 0; i < ahead.size(); ++i) samples_[i] = float16(ahead[i]);
    } else {
        samples_ = maker_ ? maker_() : std::vector<float>{};
    }
    made_ = true;
    samples_.resize(frames_ * static_cast<size_t>(channels_), 0.0f);
}

void AudioClip::releaseSamples() const {
    if (!maker_ || !made_) return;
    std::vector<float>().swap(samples_);
    made_ = false;
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels == 2 ? 2 : 1),
      sampleRate_(sampleRate > 0 ? sampleRate : 44100),
      id_(g_nextClipId++) {
    // A stereo clip needs whole frames; drop a dangling half frame.
    if (channels_ == 2 && samples_.size() % 2) samples_.pop_back();
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> samples, int channels,
                                                  int sampleRate) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, const std::vector<int16_t>& samples,
                                                  int channels, int sampleRate) {
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return fromSamples(std::move(name), std::move(f), channels, sampleRate);
}

float AudioClip::peak() const {
    float p = 0.0f;
    for (float s : samples()) p = std::max(p, std::fabs(s));
    return p;
}

}  // namespace fb
