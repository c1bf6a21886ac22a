/*
 * Generates and shapes float sample buffers. A typical path starts with struck() or another
 * source, colours it with filtered() and a Biquad, shapes its level with ramp() or fadeEnds(), and
 * mixes it into a longer buffer with addAt(). Filter and partial frequencies become angles per
 * sample through kRate, so pitches hold only at that playback rate. The sole state shared between
 * calls is the constant sine table behind fastSin().
 */
#include "scenes/sound/SoundKit.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace fb::SoundKit {
namespace {
constexpr int kTableSize = 4096;

// Built once, on the first call. The extra last entry gives interpolation from index 4095 a
// right-hand neighbour.
const std::array<float, kTableSize + 1>& sineTable() {
    static const auto table = [] {
        std::array<float, kTableSize + 1> t{};
        for (int i = 0; i <= kTableSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize));
        return t;
    }();
    return table;
}

// Dividing everything by a0 lets Biquad::process() leave that term out; z1 and z2 start at zero.
Biquad normalised(float b0, float b1, float b2, float a0, float a1, float a2) {
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}
}  // namespace

float fastSin(double cycles) {
    // Subtracting the floor wraps negative phases too: -0.25 becomes 0.75, which reads entry 3072,
    // the sine's minimum.
    const double c = cycles - std::floor(cycles);
    const double x = c * kTableSize;
    const int i = static_cast<int>(x);
    const float frac = static_cast<float>(x - i);
    const auto& t = sineTable();
    return t[static_cast<size_t>(i)] + (t[static_cast<size_t>(i) + 1] - t[static_cast<size_t>(i)]) * frac;
}

Biquad Biquad::lowPass(float hz, float q) {
    const float w = 2.0f * std::numbers::pi_v<float> * hz / kRate;
    const float cw = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    // At 0 Hz both coefficient sets sum to 2 - 2cw, so low frequencies pass at gain 1.
    return normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

Biquad Biquad::highPass(float hz, float q) {
    const float w = 2.0f * std::numbers::pi_v<float> * hz / kRate;
    const float cw = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    // The b terms sum to zero, which removes any constant offset.
    return normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

Biquad Biquad::bandPass(float hz, float q) {
    const float w = 2.0f * std::numbers::pi_v<float> * hz / kRate;
    const float cw = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    return normalised(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
}

Samples filtered(Samples s, Biquad f) {
    for (float& v : s) v = f.process(v);
    return s;
}

void addAt(Samples& dst, const Samples& src, size_t offset, float gain) {
    // This also keeps the unsigned subtraction below from wrapping. With 100 samples in dst,
    // offset 90 and 20 in src, 10 are mixed.
    if (offset >= dst.size()) return;
    const size_t n = std::min(src.size(), dst.size() - offset);
    for (size_t i = 0; i < n; ++i) dst[offset + i] += src[i] * gain;
}

void fadeEnds(Samples& s, float inSeconds, float outSeconds) {
    const size_t n = s.size();
    if (n == 0) return;
    // Each fade is clamped to the buffer; where the two overlap, their gains multiply.
    const size_t fin = std::min(Synth::sampleCount(inSeconds), n), fout = std::min(Synth::sampleCount(outSeconds), n);
    for (size_t i = 0; i < fin; ++i)
        s[i] *= 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(fin));
    for (size_t i = 0; i < fout; ++i)
        s[n - 1 - i] *=
            0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(fout));
}

Samples struck(float baseHz, float seconds, std::initializer_list<Partial> partials) {
    Samples out(Synth::sampleCount(seconds), 0.0f);
    for (const Partial& p : partials) {
        // A decaying phasor: one complex multiply per sample turns and shrinks it.
        const double w = 2.0 * std::numbers::pi * baseHz * p.ratio / kRate;
        if (w >= std::numbers::pi) continue;  // above Nyquist
        // Per-sample decay: a half-life of 0.1 s at 44.1 kHz halves the level after 4410 steps.
        const double fall = std::pow(0.5, 1.0 / (static_cast<double>(p.halfLife) * kRate));
        const double cr = std::cos(w) * fall, ci = std::sin(w) * fall;
        // Output is taken from the imaginary part, so each partial starts at zero, as a sine.
        double re = p.level, im = 0.0;
        for (float& v : out) {
            v += static_cast<float>(im);
            // The new real part waits in nr because the next line still needs the old one.
            const double nr = re * cr - im * ci;
            im = re * ci + im * cr;
            re = nr;
        }
    }
    // A few milliseconds of fade at both ends keep the strike free of clicks.
    fadeEnds(out, 0.0015f, 0.01f);
    return out;
}

void ramp(Samples& s, size_t begin, size_t end, float from, float to) {
    end = std::min(end, s.size());
    if (begin >= end) return;
    // Reaches `to` exactly on the last sample.
    const float step = end - begin > 1 ? (to - from) / static_cast<float>(end - begin - 1) : 0.0f;
    // A single sample is both first and last; it takes the end gain, so a ramp to 0 still ends
    // silent.
    if (end - begin == 1) from = to;
    float g = from;
    for (size_t i = begin; i < end; ++i, g += step) s[i] *= g;
}

}  // namespace fb::SoundKit
