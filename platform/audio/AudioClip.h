#pragma once
// A sound held in memory: interleaved float PCM, mono or stereo, usually at 44100 Hz.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fb {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    /// Clip from interleaved float samples in -1..1; `channels` is 1 or 2, `sampleRate` usually 44100.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<float> samples, int channels = 1,
                                                  int sampleRate = 44100);
    /// Clip from interleaved signed 16-bit samples.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<int16_t>& samples,
                                                  int channels = 1, int sampleRate = 44100);

    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);

    const std::string& name() const { return name_; }
    /// 1 (mono) or 2 (stereo, interleaved left/right).
    int channels() const { return channels_; }
    /// Frames per second, usually 44100.
    int sampleRate() const { return sampleRate_; }
    /// Sample frames (one value per channel each).
    size_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
    const std::vector<float>& samples() const { return samples_; }
    /// Duration in seconds.
    float length() const { return static_cast<float>(frameCount()) / static_cast<float>(sampleRate_); }
    /// Largest absolute sample value, 0..1 for well-formed clips.
    float peak() const;
    /// Unique for the life of the process; backends key their caches on it.
    uint64_t id() const { return id_; }

private:
    std::string name_;
    std::vector<float> samples_;
    int channels_;
    int sampleRate_;
    uint64_t id_;
};

}  // namespace fb
