#pragma once
// Plays nothing, but keeps track of what would be sounding and for how long, on the
// engine's unscaled time (audio is not slowed or paused by the time scale).
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace fb {

class NullAudioBackend : public AudioBackend {
public:
    struct Voice {
        int id = 0;
        std::string clipName;
        uint64_t clipId = 0;
        double startTime = 0.0;  ///< unscaled seconds
        double length = 0.0;     ///< seconds
        bool loop = false;
        float volume = 1.0f;     ///< before the master volume
    };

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

    /// Voices sounding now, in start order.
    std::vector<Voice> playing() const;
    /// Volume the voice would be heard at (its volume times the master volume); -1 when it is not sounding.
    float effectiveVolume(int voice) const;
    /// Names of the clips sounding now, in start order.
    std::vector<std::string> playingClipNames() const;

private:
    double now() const;
    bool sounding(const Voice& v, double t) const;
    const Voice* find(int voice) const;

    std::vector<Voice> voices_;
    float master_ = 1.0f;
    double lastUpdate_ = 0.0;
    int playCount_ = 0;
};

}  // namespace fb
