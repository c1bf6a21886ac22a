/*
 * Mixes a fixed set of channels into the buffer SDL's audio thread asks for, starting from silence
 * and adding each playing channel at its own volume. Control calls change a channel's state under
 * the device lock, which keeps the callback out, so the next buffer sees a change whole or not at
 * all. A channel draws either on caller-owned samples, tracked by a byte position, or on a feed
 * function, which takes precedence in the mix.
 */
#include "platform/audio/ChannelMixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace fb {

std::unique_ptr<ChannelMixer> ChannelMixer::open(int frequency, int deviceChannels, int bufferFrames, int channels) {
    // Made before the device so that the callback has somewhere to go; started once it is set up.
    std::unique_ptr<ChannelMixer> m(new ChannelMixer(0, SDL_AudioSpec{}, channels));
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(deviceChannels);
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &ChannelMixer::callback;
    want.userdata = m.get();
    // The rate and the channels may be the device's own; the samples stay 16-bit (SDL converts).
    m->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &m->spec_,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    // The device id is still 0 here, so destroying the mixer closes nothing.
    if (m->device_ == 0) return nullptr;
    // The device opens paused, so the callback cannot run while this buffer is resized.
    m->fed_.resize(std::max<size_t>(m->spec_.size, 4096));
    SDL_PauseAudioDevice(m->device_, 0);
    return m;
}

ChannelMixer::ChannelMixer(SDL_AudioDeviceID device, const SDL_AudioSpec& spec, int channels)
    : device_(device), spec_(spec), channels_(static_cast<size_t>(std::max(channels, 1))) {}

ChannelMixer::~ChannelMixer() {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to return
}

void SDLCALL ChannelMixer::callback(void* self, Uint8* stream, int len) { static_cast<ChannelMixer*>(self)->mix(stream, len); }

void ChannelMixer::mix(Uint8* stream, int len) {
    std::memset(stream, spec_.silence, static_cast<size_t>(len));
    const uint32_t total = static_cast<uint32_t>(len);
    for (Channel& c : channels_) {
        if (!c.playing) continue;
        if (c.feed) {
            // A request larger than the scratch buffer is fed in pieces: 10000 bytes through 4096
            // become 4096, 4096 and 1808.
            for (uint32_t done = 0; done < total;) {
                const uint32_t n = std::min<uint32_t>(total - done, static_cast<uint32_t>(fed_.size()));
                c.feed(fed_.data(), static_cast<int>(n), c.user);
                SDL_MixAudioFormat(stream + done, fed_.data(), spec_.format, n, c.volume);
                done += n;
            }
            continue;
        }
        // A looping clip of 1000 bytes at position 800 fills 2048 bytes as 200, 1000 and 848,
        // leaving the position at 848. Played once, it stops after the 200 and the rest stays
        // silent. play() refuses empty clips, so every pass advances.
        for (uint32_t done = 0; done < total && c.playing;) {
            const uint32_t n = std::min(c.bytes - c.at, total - done);
            SDL_MixAudioFormat(stream + done, c.data + c.at, spec_.format, n, c.volume);
            c.at += n;
            done += n;
            if (c.at < c.bytes) continue;
            c.at = 0;
            if (!c.loop) c.playing = false;
        }
    }
}

bool ChannelMixer::play(int channel, const void* samples, uint32_t bytes, bool loop) {
    if (channel < 0 || channel >= channelCount() || !samples || bytes == 0) return false;
    SDL_LockAudioDevice(device_);
    Channel& c = channels_[static_cast<size_t>(channel)];
    const int volume = c.volume;
    // The reset also drops an earlier feed, which mix() would otherwise call instead of reading
    // these samples. The volume is carried over because callers may set it before playing.
    c = Channel{};
    c.data = static_cast<const uint8_t*>(samples);
    c.bytes = bytes;
    c.loop = loop;
    c.volume = volume;
    c.playing = true;
    SDL_UnlockAudioDevice(device_);
    return true;
}

bool ChannelMixer::play(int channel, Feed feed, void* user) {
    if (channel < 0 || channel >= channelCount() || !feed) return false;
    SDL_LockAudioDevice(device_);
    Channel& c = channels_[static_cast<size_t>(channel)];
    const int volume = c.volume;
    c = Channel{};
    c.feed = feed;
    c.user = user;
    c.volume = volume;
    c.playing = true;
    SDL_UnlockAudioDevice(device_);
    return true;
}

// Any negative channel halts them all; one past the end matches nothing.
void ChannelMixer::halt(int channel) {
    SDL_LockAudioDevice(device_);
    for (int i = 0; i < channelCount(); ++i)
        if (channel < 0 || i == channel) {
            Channel& c = channels_[static_cast<size_t>(i)];
            const int volume = c.volume;
            c = Channel{};
            c.volume = volume;
        }
    SDL_UnlockAudioDevice(device_);
}

void ChannelMixer::haltSamples(const void* samples) {
    SDL_LockAudioDevice(device_);
    // Finished channels may keep the old pointer, but mix() skips them, so only playing ones
    // matter.
    for (Channel& c : channels_)
        if (c.playing && c.data == samples) {
            const int volume = c.volume;
            c = Channel{};
            c.volume = volume;
        }
    SDL_UnlockAudioDevice(device_);
}

// A fed channel reports true until it is halted or replaced, since mix() never ends it.
bool ChannelMixer::playing(int channel) const {
    if (channel < 0 || channel >= channelCount()) return false;
    SDL_LockAudioDevice(device_);
    const bool p = channels_[static_cast<size_t>(channel)].playing;
    SDL_UnlockAudioDevice(device_);
    return p;
}

void ChannelMixer::setVolume(int channel, int volume) {
    if (channel < 0 || channel >= channelCount()) return;
    SDL_LockAudioDevice(device_);
    channels_[static_cast<size_t>(channel)].volume = std::clamp(volume, 0, SDL_MIX_MAXVOLUME);
    SDL_UnlockAudioDevice(device_);
}

}  // namespace fb
