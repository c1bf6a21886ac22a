#pragma once
// A sound held in memory: interleaved float PCM, mono or stereo, usually at 44100 Hz.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace fb {

/// One playing of a streamed clip: its 16-bit samples (clamped, times 32767, rounded), read in
/// order; after the clip's last frame it goes on from its first.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    /// The next `frames` sample frames, interleaved by the clip's channels.
    virtual void read(int16_t* out, size_t frames) = 0;
};

/// What a streamed clip plays from, made once and shared by every playing of it. A stream may
/// read from its source: whoever plays one keeps the source as long.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual std::unique_ptr<AudioStream> open() const = 0;
};

class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    /// Clip from interleaved float samples in -1..1; `channels` is 1 or 2, `sampleRate` usually 44100.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<float> samples, int channels = 1,
                                                  int sampleRate = 44100);
    /// Clip from interleaved signed 16-bit samples.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<int16_t>& samples,
                                                  int channels = 1, int sampleRate = 44100);

    /// Clip whose samples `make` produces when first needed, so a sound never played (a run without
    /// sound) is never made. With makeAhead on, it is made at once on a worker thread instead.
    /// Its length is given, `frames` sample frames, so it can be timed unmade; what `make` gives is
    /// cut or padded to it.
    static std::shared_ptr<AudioClip> deferred(std::string name, size_t frames, std::function<std::vector<float>()> make,
                                               int channels = 1, int sampleRate = 44100);
    /// deferred() for a maker that gives the 16-bit samples a device plays (clamped, times 32767,
    /// rounded), so a long sound is never held as floats whole while it is made; asked for as
    /// floats, the clip gives these divided by 32767.
    static std::shared_ptr<AudioClip> deferred16(std::string name, size_t frames,
                                                 std::function<std::vector<int16_t>()> make, int channels = 1,
                                                 int sampleRate = 44100);
    /// Clip too long to hold whole (the music): a backend plays it from a stream of the source
    /// `prepare` makes, a window at a time. Prepared when first needed, or at once on a worker with
    /// makeAhead on. Asked for its samples, it reads them whole from a stream.
    static std::shared_ptr<AudioClip> streamed(std::string name, size_t frames,
                                               std::function<std::shared_ptr<const StreamSource>()> prepare,
                                               int channels = 1, int sampleRate = 44100);
    /// Whether deferred clips created from now on are made ahead on a worker (a sound device is open).
    static void setMakeAhead(bool on);
    static bool makeAhead();
    /// Sounds made ahead wait until releaseMaking() before their workers start (the program holds
    /// them until its first frame is shown, which they would otherwise slow). Anything that must
    /// wait for one of them (its samples, its stream, its end) releases them first.
    static void holdMaking();
    static void releaseMaking();

    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
    ~AudioClip();

    const std::string& name() const { return name_; }
    /// 1 (mono) or 2 (stereo, interleaved left/right).
    int channels() const { return channels_; }
    /// Frames per second, usually 44100.
    int sampleRate() const { return sampleRate_; }
    /// Sample frames (one value per channel each).
    size_t frameCount() const { return made_ ? samples_.size() / static_cast<size_t>(channels_) : frames_; }
    /// The samples; a deferred clip makes them now (or waits for its worker).
    const std::vector<float>& samples() const {
        if (!made_) make();
        return samples_;
    }
    /// False while a deferred clip's samples are not made yet, or are being made on a worker.
    bool ready() const;
    /// False until a deferred clip's samples have been made.
    bool made() const { return made_; }
    /// A deferred clip gives its samples back (a backend that keeps its own converted copy
    /// calls this); they are made again if asked for. Other clips keep theirs.
    void releaseSamples() const;
    /// A clip made ahead whose samples nothing has asked for yet hands them over as 16-bit
    /// (clamped, times 32767, rounded: what a 16-bit device plays), half the size of the floats
    /// it keeps them as meanwhile; the clip is then unmade and makes them again if asked. Empty
    /// when there are none to hand over (not made ahead, made already, or its worker still busy).
    std::vector<int16_t> takeSamples16() const;
    /// True while a worker is still making the samples or the stream's source (samples() or
    /// streamSource() would wait for it).
    bool onWorker() const;
    bool isStreamed() const { return static_cast<bool>(prepare_); }
    /// The source a streamed clip plays from (prepared now, or waited for); null for other clips.
    std::shared_ptr<const StreamSource> streamSource() const;
    /// Duration in seconds.
    float length() const { return static_cast<float>(frameCount()) / static_cast<float>(sampleRate_); }
    /// Largest absolute sample value, 0..1 for well-formed clips.
    float peak() const;
    /// Unique for the life of the process; backends key their caches on it.
    uint64_t id() const { return id_; }

private:
    static std::shared_ptr<AudioClip> deferredWith(std::string name, size_t frames,
                                                   std::function<std::vector<float>()> make,
                                                   std::function<std::vector<int16_t>()> make16, int channels,
                                                   int sampleRate);
    void make() const;
    std::string name_;
    mutable std::vector<float> samples_;
    mutable bool made_ = true;
    size_t frames_ = 0;  // of a deferred clip
    std::function<std::vector<float>()> maker_;  // kept, so released samples can be made again
    mutable std::future<std::vector<int16_t>> ahead_;  // made ahead, as 16-bit until asked for
    std::function<std::shared_ptr<const StreamSource>()> prepare_;  // of a streamed clip
    mutable std::future<std::shared_ptr<const StreamSource>> sourceAhead_;
    mutable std::shared_ptr<const StreamSource> source_;
    int channels_;
    int sampleRate_;
    uint64_t id_;
};

}  // namespace fb
