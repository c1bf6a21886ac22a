#pragma once
// Sound output: 32 channels mixed onto SDL's audio device (platform/audio/ChannelMixer.h) at
// 44100 Hz, 16-bit mono (every sound is mono and unpanned; the device copies it to both
// speakers). Clips are converted to the device format once and cached until the clip is freed; a
// streamed clip is read from its stream as it plays, by its channel's feed.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace fb {

class ChannelMixer;

class MixerAudioBackend : public AudioBackend {
public:
    /// Opens the default audio device; nullptr (and one log line saying why) when there is none.
    static std::unique_ptr<AudioBackend> open();
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    int play(const AudioClip& clip, float volume, bool loop) override;
    void stop(int voice) override;
    void stopAll() override;
    bool isPlaying(int voice) const override;
    void setVoiceVolume(int voice, float volume) override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override { return master_; }
    void update(double realTimeNow) override;
    int playCount() const override { return playCount_; }
    int activeVoiceCount() const override;

    static constexpr int kChannels = 32;
    /// Converted clips held now (tests of the cache).
    size_t cachedClipCount() const { return cache_.size(); }

private:
    struct Cached {
        std::weak_ptr<const AudioClip> owner;  // empty for clips not held by a shared_ptr
        std::vector<int16_t> pcm;  // device-format samples the chunk points into (floats on the converter's path)
        size_t bytes = 0;          // of pcm that are sound; all when 0
    };
    struct Waiting {  // a voice whose clip is still being made on a worker
        int voice;
        std::shared_ptr<const AudioClip> clip;
        float volume;
        bool loop;
    };
    struct Streaming;
    struct VoiceState {
        int channel = -1;
        float volume = 1.0f;
        uint64_t clipId = 0;
    };

    explicit MixerAudioBackend(std::unique_ptr<ChannelMixer> mixer);
    Cached* chunkFor(const AudioClip& clip);
    Cached* keep(const AudioClip& clip, Cached entry);
    void applyVolume(int channel, float volume) const;
    bool owns(int voice, const VoiceState& v) const;
    // 16-bit at the clip's rate, with the clip's channels or mono copied to both sides.
    bool takesAsIs(const AudioClip& clip) const;
    bool streams(const AudioClip& clip) const;
    bool ended(int voice) const;
    void releaseFinished();
    void freeUnusedChunks();
    int start(const AudioClip& clip, float volume, bool loop, int voice);

    std::unique_ptr<ChannelMixer> mix_;
    int frequency_;
    uint16_t format_;
    int deviceChannels_;
    float master_ = 1.0f;
    int playCount_ = 0;
    std::unordered_map<uint64_t, Cached> cache_;  // by clip id
    std::unordered_map<int, VoiceState> voices_;
    std::vector<Waiting> waiting_;
    std::unordered_map<int, std::unique_ptr<Streaming>> streams_;  // by voice
    int channelVoice_[kChannels] = {};  // voice owning each channel, 0 when free
};

}  // namespace fb
