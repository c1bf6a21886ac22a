/*
 * Builds sounds as vectors of float samples at the fixed rate kSampleRate and turns them into mono
 * clips. The functions tone, sweep and noise fill in an Oscillator and leave the work to render,
 * which multiplies a wave by an Envelope's gain. The rest combine or reshape finished samples and
 * return a new vector, so calls can be nested. Sums and gains may leave -1..1 on the way; toClip
 * clamps them at the end.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fb::Synth {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;


// Time from the first to the last sample: n samples have n - 1 steps between them. One sample or
// none gives 0, for which gainAt is silent.
float envelopeSpan(size_t n) { return n > 1 ? static_cast<float>(n - 1) / static_cast<float>(kSampleRate) : 0.0f; }

// The phase counts cycles and must lie in 0..1, as render keeps it. The triangle starts at its
// top: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1. Noise ignores the phase and draws the next
// random value.
float waveValue(Wave w, double phase, Noise& noise) {
    switch (w) {
        case Wave::Sine: return static_cast<float>(std::sin(kTwoPi * phase));
        case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
        case Wave::Triangle: return static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
        case Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
        case Wave::Noise: return noise.next();
    }
    return 0.0f;
}
}  // namespace

float Envelope::gainAt(float t, float total) const {
    if (t < 0.0f || t >= total) return 0.0f;
    float a = std::max(attack, 0.0f), d = std::max(decay, 0.0f), r = std::max(release, 0.0f);
    const float sum = a + d + r;
    // For example, attack 0.1, decay 0.1 and release 0.2 in a sound of 0.2 s are all halved, to
    // 0.05, 0.05 and 0.1.
    if (sum > total && sum > 0.0f) {
        // Short sounds keep the envelope's proportions.
        const float k = total / sum;
        a *= k;
        d *= k;
        r *= k;
    }
    const float s = std::clamp(sustain, 0.0f, 1.0f);
    float level;
    // The strict comparisons also guard the divisions: with an attack or decay of 0 its branch is
    // not reached.
    if (t < a) level = t / a;
    else if (t < a + d) level = 1.0f - (1.0f - s) * (t - a) / d;
    else level = s;
    if (r > 0.0f && t > total - r) level = std::min(level, s * (total - t) / r);
    return level;
}

size_t sampleCount(float secs) {
    return secs > 0.0f ? static_cast<size_t>(std::lround(static_cast<double>(secs) * kSampleRate)) : 0;
}

float seconds(const Samples& s) { return static_cast<float>(s.size()) / static_cast<float>(kSampleRate); }

Samples render(const Oscillator& osc, float secs, const Envelope& env) {
    const size_t n = sampleCount(secs);
    Samples out(n);
    Noise noise(osc.seed);
    const double total = static_cast<double>(n) / kSampleRate;
    // The envelope spans first to last sample, so both ends are exactly silent.
    const float span = envelopeSpan(n);
    const double f0 = std::max(osc.frequency, 0.0f);
    const double f1 = osc.endFrequency > 0.0f ? osc.endFrequency : f0;
    // The glide multiplies by a ratio, so it needs a start above 0; from 0 the end frequency is
    // ignored.
    const bool glide = f1 != f0 && f0 > 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Equal times cover equal musical intervals: a glide from 200 to 800 Hz passes 400 Hz
        // halfway, not 500.
        double f = glide ? f0 * std::pow(f1 / f0, t / total) : f0;
        if (osc.vibratoRate > 0.0f) f *= 1.0 + osc.vibratoDepth * std::sin(kTwoPi * osc.vibratoRate * t);
        float v = waveValue(osc.wave, phase, noise);
        // Starts at full level and dips to 1 - tremoloDepth half a tremolo cycle later.
        if (osc.tremoloRate > 0.0f)
            v *= 1.0f - osc.tremoloDepth * static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * osc.tremoloRate * t));
        out[i] = v * osc.amplitude * env.gainAt(static_cast<float>(t), span);
        // The phase is summed step by step instead of computed from t, so the wave has no jumps
        // while glide or vibrato changes the frequency.
        phase += f / kSampleRate;
        phase -= std::floor(phase);
    }
    return out;
}

Samples tone(float frequency, float secs, Wave wave, const Envelope& env, float amplitude) {
    Oscillator o;
    o.wave = wave;
    o.frequency = frequency;
    o.amplitude = amplitude;
    return render(o, secs, env);
}

// A target of 0 or less means no sweep: render then holds the starting frequency.
Samples sweep(float from, float to, float secs, Wave wave, const Envelope& env, float amplitude) {
    Oscillator o;
    o.wave = wave;
    o.frequency = from;
    o.endFrequency = to;
    o.amplitude = amplitude;
    return render(o, secs, env);
}

Samples noise(float secs, const Envelope& env, float amplitude, uint32_t seed) {
    Oscillator o;
    o.wave = Wave::Noise;
    o.amplitude = amplitude;
    o.seed = seed;
    return render(o, secs, env);
}

Samples silence(float secs) { return Samples(sampleCount(secs), 0.0f); }

// Twelve notes double the frequency: 69 gives 440 Hz, 81 gives 880 and 57 gives 220.
float noteFrequency(int midiNote) { return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f); }

Samples mix(const Samples& a, const Samples& b, float gainB, float offsetSeconds) {
    const size_t offset = sampleCount(offsetSeconds);
    // Long enough for whichever ends last: 100 samples mixed with 50 at offset 80 give 130. A
    // negative offset counts as 0.
    Samples out(std::max(a.size(), offset + b.size()), 0.0f);
    std::copy(a.begin(), a.end(), out.begin());
    for (size_t i = 0; i < b.size(); ++i) out[offset + i] += b[i] * gainB;
    return out;
}

Samples concat(const Samples& a, const Samples& b) { return concat({a, b}); }

Samples concat(std::initializer_list<Samples> parts) {
    size_t n = 0;
    for (const Samples& p : parts) n += p.size();
    Samples out;
    out.reserve(n);
    for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Samples repeat(const Samples& s, int times) {
    Samples out;
    if (times <= 0) return out;
    out.reserve(s.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out.insert(out.end(), s.begin(), s.end());
    return out;
}

Samples scale(Samples s, float gain) {
    for (float& v : s) v *= gain;
    return s;
}

Samples shape(Samples s, const Envelope& env) {
    const float span = envelopeSpan(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= env.gainAt(static_cast<float>(i) / static_cast<float>(kSampleRate), span);
    return s;
}

Samples decay(Samples s, float halfLifeSeconds) {
    if (halfLifeSeconds <= 0.0f) return s;
    // The per-sample factor whose product over one half-life is 0.5, so with 0.1 s the gain is 0.5
    // after 0.1 s and 0.25 after 0.2 s.
    const double perSample = std::pow(0.5, 1.0 / (static_cast<double>(halfLifeSeconds) * kSampleRate));
    double g = 1.0;
    for (float& v : s) {
        v = static_cast<float>(v * g);
        g *= perSample;
    }
    return s;
}

Samples tremolo(Samples s, float rateHz, float depth, float phase) {
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The phase is in cycles: 0 starts at full level, 0.5 at the lowest.
        s[i] *= 1.0f - depth * static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * (rateHz * t + phase)));
    }
    return s;
}

Samples lowPass(const Samples& s, float cutoffHz, int poles) {
    Samples out = s;
    // Nothing passes a cutoff of 0 or below, so highPass, which subtracts this result, then
    // returns its input unchanged.
    if (cutoffHz <= 0.0f) return Samples(s.size(), 0.0f);
    const float a = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / kSampleRate));
    for (int p = 0; p < std::max(poles, 1); ++p) {
        float y = 0.0f;
        // Moves y a fraction a of the way to each sample. Every further pole filters the previous
        // pass's output again, which cuts the highs more steeply.
        for (float& v : out) {
            y += a * (v - y);
            v = y;
        }
    }
    return out;
}

Samples highPass(const Samples& s, float cutoffHz, int poles) {
    Samples low = lowPass(s, cutoffHz, poles);
    for (size_t i = 0; i < low.size(); ++i) low[i] = s[i] - low[i];
    return low;
}

float peak(const Samples& s) {
    float p = 0.0f;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

Samples normalize(Samples s, float target) {
    const float p = peak(s);
    // Silence has no peak to scale by and would divide by zero.
    if (p <= 0.0f) return s;
    return scale(std::move(s), target / p);
}

Samples clip(Samples s) {
    for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
    return s;
}

std::shared_ptr<AudioClip> toClip(std::string name, const Samples& s) {
    return AudioClip::fromSamples(std::move(name), clip(s), 1, kSampleRate);
}

}  // namespace fb::Synth
