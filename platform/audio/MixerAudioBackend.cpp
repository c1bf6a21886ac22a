#include "platform/audio/MixerAudioBackend.h"

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <cstdint>

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio/ChannelMixer.h"
#include "platform/services/Log.h"

namespace fb {

namespace {
// The sound libraries under SDL print their own complaints to stderr when there is no device;
// the one line we log says it all, so their chatter is kept off the terminal while opening.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};
}  // namespace

// Linux without a sound card and without a sound server has nothing to open; asking SDL anyway
// costs a device-watch thread that takes up to 100 ms to stop again.
static bool soundMayExist() {
#ifdef __linux__
    if (std::getenv("SDL_AUDIODRIVER")) return true;  // asked for by name (e.g. the dummy driver)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
        if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"))
        for (const char* server : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(std::filesystem::path(run) / server, ec)) return true;
    return std::getenv("PULSE_SERVER") != nullptr;
#else
    return true;
#endif
}

std::unique_ptr<AudioBackend> MixerAudioBackend::open() {
    if (!soundMayExist()) {
        Log::warning("audio: no sound device (no sound card or sound server), running silent");
        return nullptr;
    }
    int status = 0;
    std::unique_ptr<ChannelMixer> mixer;
    {
        QuietStderr quiet;
        status = SDL_InitSubSystem(SDL_INIT_AUDIO);
        // Mono: every sound is mono and none is panned, so the device (or the sound server) copies
        // each sample to both speakers and the kept sounds take half the memory.
        if (status == 0 && !(mixer = ChannelMixer::open(44100, 1, 1024, kChannels))) status = 1;
    }
    if (status < 0) {
        Log::warning(std::string("audio: no sound device (") + SDL_GetError() + "), running silent");
        return nullptr;
    }
    if (status > 0) {
        Log::warning(std::string("audio: cannot open the sound device (") + SDL_GetError() + "), running silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    AudioClip::setMakeAhead(true);  // sounds are made on workers from now on, not when first played
    return std::unique_ptr<AudioBackend>(new MixerAudioBackend(std::move(mixer)));
}

// A voice played from a stream: its channel's feed writes the stream's samples (the channel's
// volume is applied after it), so a streamed voice stops, fades and counts as every other one.
struct MixerAudioBackend::Streaming {
    static constexpr size_t kScratch = 2048;  // frames spread to both sides at a time
    std::shared_ptr<const StreamSource> source;  // kept while its stream reads from it
    std::unique_ptr<AudioStream> stream;
    size_t in = 1, out = 1;  // channels of the clip and of the device
    size_t left = SIZE_MAX;  // frames still to give; SIZE_MAX while looping
    std::atomic<bool> ended{false};
    std::vector<int16_t> scratch;  // made before it plays: the audio thread does not allocate

    // On the audio thread, under SDL's audio lock.
    static void feed(void* buffer, int bytes, void* self) {
        auto& s = *static_cast<Streaming*>(self);
        auto* out = static_cast<int16_t*>(buffer);
        const size_t frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * s.out);
        const size_t given = std::min(frames, s.left);
        if (s.in == s.out) {
            s.stream->read(out, given);
        } else {
            for (size_t f = 0; f < given;) {
                const size_t n = std::min(kScratch, given - f);
                s.stream->read(s.scratch.data(), n);
                for (size_t i = 0; i < n; ++i)
                    for (size_t ch = 0; ch < s.out; ++ch) out[(f + i) * s.out + ch] = s.scratch[i * s.in + std::min(ch, s.in - 1)];
                f += n;
            }
        }
        std::fill(out + given * s.out, out + frames * s.out, int16_t{0});
        if (s.left == SIZE_MAX) return;
        s.left -= given;
        if (s.left == 0) s.ended = true;
    }
};

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<ChannelMixer> mixer)
    : mix_(std::move(mixer)), frequency_(mix_->frequency()), format_(mix_->format()),
      deviceChannels_(mix_->deviceChannels()) {}

MixerAudioBackend::~MixerAudioBackend() {
    mix_->halt(-1);  // no stream or sample is read after this
    streams_.clear();
    cache_.clear();
    mix_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MixerAudioBackend::Cached* MixerAudioBackend::chunkFor(const AudioClip& clip) {
    if (auto it = cache_.find(clip.id()); it != cache_.end()) return &it->second;
    if (clip.frameCount() == 0) return nullptr;

    if (takesAsIs(clip)) {
        // The usual device: 16-bit at the clip's rate. Written straight into the chunk's buffer, as
        // SDL's converter would (clamped, scaled by 32767, rounded, mono copied to both sides),
        // without its float buffer of twice the result's size.
        Cached entry;
        entry.owner = clip.weak_from_this();
        const size_t frames = clip.frameCount(), in = static_cast<size_t>(clip.channels());
        const size_t out = static_cast<size_t>(deviceChannels_);
        // Made ahead, it waited as these very samples: a device of its channels takes them as they are.
        std::vector<int16_t> ahead = clip.takeSamples16();
        if (!ahead.empty() && out == in) {
            entry.pcm = std::move(ahead);
            return keep(clip, std::move(entry));
        }
        entry.pcm.resize(frames * out);
        int16_t* pcm = entry.pcm.data();
        if (!ahead.empty()) {
            for (size_t f = 0; f < frames; ++f)
                for (size_t ch = 0; ch < out; ++ch) pcm[f * out + ch] = ahead[f * in + std::min(ch, in - 1)];
            return keep(clip, std::move(entry));
        }
        const std::vector<float>& samples = clip.samples();
        for (size_t f = 0; f < frames; ++f)
            for (size_t ch = 0; ch < out; ++ch) {
                const float v = std::clamp(samples[f * in + std::min(ch, in - 1)], -1.0f, 1.0f);
                pcm[f * out + ch] = static_cast<int16_t>(std::lrint(v * 32767.0f));
            }
        return keep(clip, std::move(entry));
    }

    const std::vector<float>& samples = clip.samples();
    const int srcBytes = static_cast<int>(samples.size() * sizeof(float));
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(clip.channels()), clip.sampleRate(),
                                        format_, static_cast<Uint8>(deviceChannels_), frequency_);
    if (built < 0) {
        Log::warning(std::string("audio: cannot convert clip '") + clip.name() + "' (" + SDL_GetError() + ")");
        return nullptr;
    }
    Cached entry;
    entry.owner = clip.weak_from_this();
    // Clamped straight into the buffer the conversion works in.
    entry.pcm.resize(static_cast<size_t>(srcBytes) * static_cast<size_t>(built == 0 ? 1 : cvt.len_mult) / 2);
    auto* f = reinterpret_cast<float*>(entry.pcm.data());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = std::clamp(samples[i], -1.0f, 1.0f);
    if (built != 0) {
        cvt.buf = reinterpret_cast<Uint8*>(entry.pcm.data());
        cvt.len = srcBytes;
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::warning(std::string("audio: cannot convert clip '") + clip.name() + "' (" + SDL_GetError() + ")");
            return nullptr;
        }
        entry.bytes = static_cast<size_t>(cvt.len_cvt);
        entry.pcm.resize((entry.bytes + 1) / 2);
        entry.pcm.shrink_to_fit();  // the conversion needed room to grow; the result is smaller
    }
    return keep(clip, std::move(entry));
}

MixerAudioBackend::Cached* MixerAudioBackend::keep(const AudioClip& clip, Cached entry) {
    if (entry.bytes == 0) entry.bytes = entry.pcm.size() * sizeof(int16_t);
    if (entry.bytes == 0) return nullptr;
    // The device copy is all that is played: the clip's own samples go until something asks for
    // them again.
    clip.releaseSamples();
    // The vector's buffer does not move when the entry is moved into the map.
    return &cache_.emplace(clip.id(), std::move(entry)).first->second;
}

void MixerAudioBackend::applyVolume(int channel, float volume) const {
    mix_->setVolume(channel, static_cast<int>(std::lround(std::clamp(volume * master_, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME)));
}

bool MixerAudioBackend::owns(int voice, const VoiceState& v) const {
    return v.channel >= 0 && v.channel < kChannels && channelVoice_[v.channel] == voice;
}

int MixerAudioBackend::play(const AudioClip& clip, float volume, bool loop) {
    if (clip.onWorker()) {
        if (auto owner = clip.weak_from_this().lock()) {
            // Not made yet: it starts as soon as its worker is done, without holding up the frame.
            const int id = newVoiceId();
            waiting_.push_back({id, std::move(owner), std::clamp(volume, 0.0f, 1.0f), loop});
            ++playCount_;
            return id;
        }
    }
    const int id = start(clip, volume, loop, 0);
    if (id) ++playCount_;
    return id;
}

bool MixerAudioBackend::takesAsIs(const AudioClip& clip) const {
    return clip.sampleRate() == frequency_ && format_ == AUDIO_S16SYS && clip.channels() <= deviceChannels_ &&
           deviceChannels_ <= 2;
}

// A device that takes the clip's samples as they are plays it from its stream; any other converts
// it whole, as a held clip.
bool MixerAudioBackend::streams(const AudioClip& clip) const { return clip.isStreamed() && takesAsIs(clip); }

bool MixerAudioBackend::ended(int voice) const {
    auto it = streams_.find(voice);
    return it != streams_.end() && it->second->ended;
}

int MixerAudioBackend::start(const AudioClip& clip, float volume, bool loop, int voice) {
    std::unique_ptr<Streaming> streaming;
    const Cached* chunk = nullptr;
    if (streams(clip)) {
        if (auto source = clip.streamSource()) {
            streaming = std::make_unique<Streaming>();
            streaming->stream = source->open();
            streaming->source = std::move(source);
            streaming->in = static_cast<size_t>(clip.channels());
            streaming->out = static_cast<size_t>(deviceChannels_);
            if (!loop) streaming->left = clip.frameCount();
            if (streaming->in != streaming->out) streaming->scratch.resize(Streaming::kScratch * streaming->in);
        }
    }
    if (!streaming) chunk = chunkFor(clip);
    if (!streaming && !chunk) return 0;
    int channel = -1;
    for (int i = 0; i < kChannels && channel < 0; ++i)
        if (!mix_->playing(i)) channel = i;
    if (channel < 0) return 0;  // every channel busy: drop the sound rather than cut another
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Volume first, so the first samples are not heard at the previous voice's level.
    applyVolume(channel, volume);
    const bool started = streaming ? mix_->play(channel, &Streaming::feed, streaming.get())
                                   : mix_->play(channel, chunk->pcm.data(), static_cast<uint32_t>(chunk->bytes), loop);
    if (!started) return 0;
    const int id = voice ? voice : newVoiceId();
    if (int old = channelVoice_[channel]) {
        voices_.erase(old);
        streams_.erase(old);
    }
    channelVoice_[channel] = id;
    voices_[id] = VoiceState{channel, volume, clip.id()};
    if (streaming) streams_[id] = std::move(streaming);
    return id;
}

void MixerAudioBackend::stop(int voice) {
    std::erase_if(waiting_, [voice](const Waiting& w) { return w.voice == voice; });
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (owns(voice, it->second)) {
        mix_->halt(it->second.channel);
        channelVoice_[it->second.channel] = 0;
    }
    voices_.erase(it);
    streams_.erase(voice);
}

void MixerAudioBackend::stopAll() {
    waiting_.clear();
    mix_->halt(-1);
    voices_.clear();
    streams_.clear();
    std::fill(std::begin(channelVoice_), std::end(channelVoice_), 0);
}

bool MixerAudioBackend::isPlaying(int voice) const {
    if (std::any_of(waiting_.begin(), waiting_.end(), [voice](const Waiting& w) { return w.voice == voice; })) return true;
    auto it = voices_.find(voice);
    return it != voices_.end() && owns(voice, it->second) && mix_->playing(it->second.channel) && !ended(voice);
}

void MixerAudioBackend::setVoiceVolume(int voice, float volume) {
    for (Waiting& w : waiting_)
        if (w.voice == voice) w.volume = std::clamp(volume, 0.0f, 1.0f);
    auto it = voices_.find(voice);
    if (it == voices_.end() || !owns(voice, it->second)) return;
    it->second.volume = std::clamp(volume, 0.0f, 1.0f);
    applyVolume(it->second.channel, it->second.volume);
}

void MixerAudioBackend::setMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.0f, 1.0f);
    for (auto& [id, v] : voices_)
        if (owns(id, v)) applyVolume(v.channel, v.volume);
}

void MixerAudioBackend::releaseFinished() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        const VoiceState& v = it->second;
        const bool playing = owns(it->first, v) && mix_->playing(v.channel);
        if (playing && !ended(it->first)) {
            ++it;
            continue;
        }
        if (playing) mix_->halt(v.channel);  // a stream played out over its looping silence
        if (owns(it->first, v)) channelVoice_[v.channel] = 0;
        streams_.erase(it->first);
        it = voices_.erase(it);
    }
}

void MixerAudioBackend::freeUnusedChunks() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool inUse = std::any_of(voices_.begin(), voices_.end(),
                                       [&](const auto& kv) { return kv.second.clipId == it->first; });
        if (!it->second.owner.expired() || inUse) {
            ++it;
            continue;
        }
        mix_->haltSamples(it->second.pcm.data());
        it = cache_.erase(it);
    }
}

void MixerAudioBackend::update(double) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->clip->onWorker()) {
            ++it;
            continue;
        }
        start(*it->clip, it->volume, it->loop, it->voice);
        it = waiting_.erase(it);
    }
    releaseFinished();
    freeUnusedChunks();
}

int MixerAudioBackend::activeVoiceCount() const {
    int n = static_cast<int>(waiting_.size());
    for (const auto& [id, v] : voices_)
        if (owns(id, v) && mix_->playing(v.channel) && !ended(id)) ++n;
    return n;
}

}  // namespace fb
