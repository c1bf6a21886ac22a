#pragma once
// Sound generation in code: oscillators, envelopes, noise, filters and buffer arithmetic.
// Buffers are mono float samples at Synth::kSampleRate; turn one into a clip with toClip().
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace fb {

namespace Synth {

constexpr int kSampleRate = 44100;

/// Repeatable white noise (xorshift32): the same seed gives the same hiss everywhere.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    /// Next value in -1..1.
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
    /// Uniform in [lo, hi].
    float range(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }
};
using Samples = std::vector<float>;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

/// Linear attack-decay-sustain-release shape fitted inside the sound's duration.
struct Envelope {
    float attack = 0.002f;   ///< seconds from 0 to full level
    float decay = 0.0f;      ///< seconds from full level down to `sustain`
    float sustain = 1.0f;    ///< level 0..1 held until the release
    float release = 0.002f;  ///< seconds from the sustain level to 0 at the end

    /// Struck sound: near-instant attack, then a fall to silence over `seconds`.
    static Envelope pluck(float seconds) { return {0.001f, seconds, 0.0f, 0.0f}; }
    /// Slow fade in and out, e.g. for swells and pads.
    static Envelope fade(float in, float out) { return {in, 0.0f, 1.0f, out}; }
    /// Gain of this envelope at `t` seconds into a sound `total` seconds long.
    float gainAt(float t, float total) const;
};

/// One oscillator voice with optional pitch glide, vibrato and tremolo.
struct Oscillator {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;   ///< Hz at the start
    float endFrequency = 0.0f;  ///< Hz at the end (exponential glide); 0 holds `frequency`
    float vibratoRate = 0.0f;   ///< Hz of pitch wobble, usually 4-8
    float vibratoDepth = 0.0f;  ///< pitch wobble as a fraction of the frequency, usually 0.005-0.05
    float tremoloRate = 0.0f;   ///< Hz of loudness wobble; 20-40 gives a trill
    float tremoloDepth = 0.0f;  ///< 0..1, how far the loudness dips
    float amplitude = 1.0f;     ///< peak level 0..1
    uint32_t seed = 1;          ///< noise seed, so generated sounds are repeatable
};

/// Renders an oscillator for `seconds` shaped by `env`.
Samples render(const Oscillator& osc, float seconds, const Envelope& env = {});
/// Plain tone: `frequency` Hz for `seconds`, peak `amplitude` 0..1.
Samples tone(float frequency, float seconds, Wave wave = Wave::Sine, const Envelope& env = {},
             float amplitude = 1.0f);
/// Tone gliding exponentially from `from` to `to` Hz.
Samples sweep(float from, float to, float seconds, Wave wave = Wave::Sine, const Envelope& env = {},
              float amplitude = 1.0f);
/// White noise, repeatable for a given seed.
Samples noise(float seconds, const Envelope& env = {}, float amplitude = 1.0f, uint32_t seed = 1);
Samples silence(float seconds);

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz, 60 = middle C).
float noteFrequency(int midiNote);

/// Sum of `a` and `b * gainB`, with `b` starting `offsetSeconds` in; as long as the longer of the two.
Samples mix(const Samples& a, const Samples& b, float gainB = 1.0f, float offsetSeconds = 0.0f);
/// `a` followed by `b`.
Samples concat(const Samples& a, const Samples& b);
Samples concat(std::initializer_list<Samples> parts);
/// The buffer played `times` times back to back.
Samples repeat(const Samples& s, int times);
/// Multiplies every sample by `gain`.
Samples scale(Samples s, float gain);
/// Multiplies by an envelope stretched over the whole buffer.
Samples shape(Samples s, const Envelope& env);
/// Exponential fade: the level halves every `halfLifeSeconds`.
Samples decay(Samples s, float halfLifeSeconds);
/// Sine loudness wobble at `rateHz` dipping by `depth` 0..1 (swells at 0.2-1 Hz, trills at 20-40 Hz).
Samples tremolo(Samples s, float rateHz, float depth, float phase = 0.0f);
/// Low-pass filter: `poles` cascaded one-pole stages (6 dB per octave each) at `cutoffHz`.
Samples lowPass(const Samples& s, float cutoffHz, int poles = 1);
/// High-pass filter: the input minus its low-pass.
Samples highPass(const Samples& s, float cutoffHz, int poles = 1);
/// Scales so the loudest sample reaches `peak` (silence stays silent).
Samples normalize(Samples s, float peak = 0.9f);
/// Clamps every sample to -1..1.
Samples clip(Samples s);

/// Largest absolute sample value.
float peak(const Samples& s);
/// Duration in seconds at kSampleRate.
float seconds(const Samples& s);
/// Number of samples in `seconds` at kSampleRate.
size_t sampleCount(float seconds);

/// Mono clip from a buffer (clamped to -1..1).
std::shared_ptr<AudioClip> toClip(std::string name, const Samples& s);

}  // namespace Synth

}  // namespace fb
