#pragma once
// Channels mixed onto SDL's own audio device: each plays a buffer of device samples once or
// round and round, at its own volume, or is fed by a function. This is all the game asks of a
// mixer (every sound is made in code, already in the device's format), so no mixer library and
// none of the decoders such a library brings (MIDI, MOD, Ogg, Opus, FLAC, MP3) are loaded.
// The sums are SDL's own (SDL_MixAudioFormat over silence), so what reaches the device is what
// SDL_mixer gave for the same calls.
#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace fb {

class ChannelMixer {
public:
    /// Writes `bytes` of the channel's samples into `buffer` (device format), on the audio thread.
    using Feed = void (*)(void* buffer, int bytes, void* user);

    /// Opens the default device (16-bit, the rate and channels asked for unless the device takes
    /// others; frequency() and deviceChannels() tell) with `channels` mixing channels, and starts
    /// it. Null when no device opens (SDL_GetError() says why); SDL's audio must be initialised.
    static std::unique_ptr<ChannelMixer> open(int frequency, int deviceChannels, int bufferFrames, int channels);
    ~ChannelMixer();
    ChannelMixer(const ChannelMixer&) = delete;
    ChannelMixer& operator=(const ChannelMixer&) = delete;

    int frequency() const { return spec_.freq; }
    SDL_AudioFormat format() const { return spec_.format; }
    int deviceChannels() const { return spec_.channels; }

    /// Starts `bytes` of `samples` (device format; kept by the caller while it plays) on
    /// `channel`, in place of what it played; false for a channel out of range or no samples.
    bool play(int channel, const void* samples, uint32_t bytes, bool loop);
    /// Starts `channel` on what `feed` writes, until halted.
    bool play(int channel, Feed feed, void* user);
    /// Stops `channel`, or every channel for -1. Once it returns, the audio thread no longer reads
    /// what the channel played nor calls its feed.
    void halt(int channel);
    /// Stops every channel playing from `samples` (before they are freed).
    void haltSamples(const void* samples);
    bool playing(int channel) const;
    /// 0 to SDL_MIX_MAXVOLUME (128); applied as SDL applies it.
    void setVolume(int channel, int volume);
    int channelCount() const { return static_cast<int>(channels_.size()); }

private:
    struct Channel {
        const uint8_t* data = nullptr;
        uint32_t bytes = 0, at = 0;
        bool loop = false;
        Feed feed = nullptr;
        void* user = nullptr;
        int volume = SDL_MIX_MAXVOLUME;
        bool playing = false;
    };
    ChannelMixer(SDL_AudioDeviceID device, const SDL_AudioSpec& spec, int channels);
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void mix(Uint8* stream, int len);

    SDL_AudioDeviceID device_;
    SDL_AudioSpec spec_;
    std::vector<Channel> channels_;  // touched under the device's lock, or on its thread
    std::vector<uint8_t> fed_;       // a feed's samples for one buffer; sized before the device starts
};

}  // namespace fb
