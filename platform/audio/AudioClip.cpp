#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace fb {
namespace {
std::atomic<uint64_t> g_nextClipId{1};
std::atomic<bool> g_makeAhead{false};
}  // namespace

void AudioClip::setMakeAhead(bool on) { g_makeAhead = on; }
bool AudioClip::makeAhead() { return g_makeAhead; }

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, size_t frames,
                                               std::function<std::vector<float>()> make, int channels, int sampleRate) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, channels, sampleRate);
    clip->made_ = false;
    clip->frames_ = frames;
    clip->maker_ = std::move(make);
    if (g_makeAhead) clip->ahead_ = std::async(std::launch::async, clip->maker_);
    return clip;
}

AudioClip::~AudioClip() {
    if (ahead_.valid()) ahead_.wait();  // the worker writes into its own result, not into this clip
}

bool AudioClip::ready() const {
    if (made_) return true;
    if (!ahead_.valid() || ahead_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    make();
    return true;
}

void AudioClip::make() const {
    samples_ = ahead_.valid() ? ahead_.get() : maker_ ? maker_() : std::vector<float>{};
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
