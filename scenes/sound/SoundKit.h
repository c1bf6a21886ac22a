#pragma once
// Small DSP pieces for the game's generated sounds, on top of Synth: a table sine, repeatable
// noise, biquad filters and in-place mixing into a long buffer.
#include <cmath>
#include <cstdint>

#include "platform/audio/Synth.h"

namespace fb::SoundKit {

using Synth::Samples;
constexpr float kRate = static_cast<float>(Synth::kSampleRate);

/// sin(2 pi * cycles) from a table; error below 1e-4, plenty for sound.
float fastSin(double cycles);

using Synth::Noise;

/// Two-pole filter (the usual cookbook shapes); `q` 0.5-10, 0.707 is flat.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    static Biquad lowPass(float hz, float q = 0.707f);
    static Biquad highPass(float hz, float q = 0.707f);
    /// Band-pass with 0 dB at `hz`.
    static Biquad bandPass(float hz, float q);

    float process(float x) {
        // A whisper of DC keeps the state out of denormal range during silence (denormals are slow).
        x += 1e-18f;
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/// `s` run through `f` (a fresh copy of the filter state).
Samples filtered(Samples s, Biquad f);
/// Adds `src * gain` into `dst` starting at sample `offset`; what would fall past the end is dropped.
void addAt(Samples& dst, const Samples& src, size_t offset, float gain = 1.0f);
/// Multiplies samples [begin, end) of `s` by a straight line from `from` (first) to `to` (last).
void ramp(Samples& s, size_t begin, size_t end, float from, float to);
/// Raised-cosine fade in and out over the given seconds, so both ends reach exactly 0.
void fadeEnds(Samples& s, float inSeconds, float outSeconds);
/// One mode of a struck body: frequency ratio to the base, level, decay half-life in seconds.
struct Partial {
    float ratio, level, halfLife;
};
/// Sum of sine partials struck at once, `seconds` long, with click-free ends.
Samples struck(float baseHz, float seconds, std::initializer_list<Partial> partials);

}  // namespace fb::SoundKit
