/*
 * Simulates playback by bookkeeping alone: play() records a voice with its start time and length,
 * and queries compare those with now() to tell whether it would still be heard. Finished voices
 * stay in the list until update() drops them, so the queries test the time themselves instead of
 * trusting that a listed voice sounds.
 */
#include "platform/audio/NullAudioBackend.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace fb {

double NullAudioBackend::now() const {
    // Within a frame the engine's clock is ahead of the last update, so a clip started
    // in update() begins at this frame's time rather than the previous one's.
    double t = lastUpdate_;
    if (Engine::exists()) t = std::max(t, Engine::current().time().realtimeSinceStartup());
    return t;
}

// The end is exclusive: a 0.5 s clip started at 2.0 sounds at 2.49 but not at 2.5. A looping voice
// ends only through stop() or stopAll().
bool NullAudioBackend::sounding(const Voice& v, double t) const { return v.loop || t < v.startTime + v.length; }

const NullAudioBackend::Voice* NullAudioBackend::find(int voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

int NullAudioBackend::play(const AudioClip& clip, float volume, bool loop) {
    // An empty clip gets no voice and does not count as played; 0 is the result for no voice.
    if (clip.frameCount() == 0) return 0;
    Voice v;
    v.id = newVoiceId();
    v.clipName = clip.name();
    v.clipId = clip.id();
    v.startTime = now();
    v.length = static_cast<double>(clip.frameCount()) / clip.sampleRate();
    v.loop = loop;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    voices_.push_back(std::move(v));
    ++playCount_;
    return voices_.back().id;
}

void NullAudioBackend::stop(int voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudioBackend::stopAll() { voices_.clear(); }

bool NullAudioBackend::isPlaying(int voice) const {
    const Voice* v = find(voice);
    return v && sounding(*v, now());
}

void NullAudioBackend::setVoiceVolume(int voice, float volume) {
    for (Voice& v : voices_)
        if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

void NullAudioBackend::setMasterVolume(float volume) { master_ = std::clamp(volume, 0.0f, 1.0f); }

void NullAudioBackend::update(double realTimeNow) {
    // The clock never runs backwards, so an update with an earlier time cannot revive a voice or
    // lengthen it.
    lastUpdate_ = std::max(lastUpdate_, realTimeNow);
    const double t = now();
    std::erase_if(voices_, [this, t](const Voice& v) { return !sounding(v, t); });
}

int NullAudioBackend::activeVoiceCount() const {
    const double t = now();
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [this, t](const Voice& v) { return sounding(v, t); }));
}

std::vector<NullAudioBackend::Voice> NullAudioBackend::playing() const {
    std::vector<Voice> out;
    const double t = now();
    for (const Voice& v : voices_)
        if (sounding(v, t)) out.push_back(v);
    return out;
}

float NullAudioBackend::effectiveVolume(int voice) const {
    const Voice* v = find(voice);
    // A voice muted to volume 0 gives 0 here, so -1 stays distinct as the mark of one that is not
    // sounding.
    return v && sounding(*v, now()) ? v->volume * master_ : -1.0f;
}

std::vector<std::string> NullAudioBackend::playingClipNames() const {
    std::vector<std::string> out;
    for (const Voice& v : playing()) out.push_back(v.clipName);
    return out;
}

}  // namespace fb
