#pragma once
// Sound output through SDL2_mixer: 32 channels at 44100 Hz, 16-bit mono (every sound is
// mono and unpanned; the device copies it to both speakers). Clips are converted to the device format once and cached until the
// clip is freed; a streamed clip is read from its stream as it plays, by an effect on a channel
// that loops silence.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace fb::late {
struct Mixer;
}

namespace fb {

class MixerAudioBackend : public AudioBackend {
public:
    /// Opens the default audio device; nullptr (and one log line saying why) when there is none.
    static std::unique_ptr<AudioBackend> open();
    /// Where a device may exist, starts loading SDL2_mixer on a worker now (it brings ~30
    /// libraries), so that open() later finds it loaded; open() waits for it.
    static void preload();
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
        Mix_Chunk* chunk = nullptr;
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

    MixerAudioBackend(const late::Mixer& mix, int frequency, uint16_t format, int channels);
    Cached* chunkFor(const AudioClip& clip);
    Cached* keep(const AudioClip& clip, Cached entry);
    void applyVolume(int channel, float volume) const;
    bool owns(int voice, const VoiceState& v) const;
    // 16-bit at the clip's rate, with the clip's channels or mono copied to both sides.
    bool takesAsIs(const AudioClip& clip) const;
    bool streams(const AudioClip& clip) const;
    bool ended(int voice) const;
    Mix_Chunk* silence();
    void releaseFinished();
    void freeUnusedChunks();
    int start(const AudioClip& clip, float volume, bool loop, int voice);

    const late::Mixer& mix_;  // SDL2_mixer, loaded when the device was opened
    int frequency_;
    uint16_t format_;
    int deviceChannels_;
    float master_ = 1.0f;
    int playCount_ = 0;
    std::unordered_map<uint64_t, Cached> cache_;  // by clip id
    std::unordered_map<int, VoiceState> voices_;
    std::vector<Waiting> waiting_;
    std::unordered_map<int, std::unique_ptr<Streaming>> streams_;  // by voice
    std::vector<int16_t> silence_;  // what a streamed voice's channel plays under its effect
    Mix_Chunk* silentChunk_ = nullptr;
    int channelVoice_[kChannels] = {};  // voice owning each channel, 0 when free
};

}  // namespace fb
