#include "scenes/sound/GameSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <type_traits>
#include <string>

#include "platform/audio/Synth.h"
#include "scenes/sound/SoundKit.h"

namespace fb::GameSounds {
namespace {
using namespace SoundKit;

size_t at(double seconds) { return seconds > 0 ? static_cast<size_t>(std::llround(seconds * kRate)) : 0; }
float frac(double x) { return static_cast<float>(x - std::floor(x)); }
float semitones(float s) { return std::exp2(s / 12.0f); }

ClipPtr finish(const std::string& name, Samples s, float peakLevel) {
    return Synth::toClip(name, Synth::normalize(std::move(s), peakLevel));
}

// A clip made when first played (or ahead on a worker when sound is on), never in a silent run.
// Its length is known up front, so a silent run can time it without making it.
ClipPtr later(const std::string& name, float seconds, std::function<Samples()> make, float peakLevel) {
    return AudioClip::deferred(
        name, Synth::sampleCount(seconds),
        [make = std::move(make), peakLevel] { return Synth::clip(Synth::normalize(make(), peakLevel)); },
        1, Synth::kSampleRate);
}

// ---- whistles ------------------------------------------------------------------------------

// One blast of a pea whistle: the pea rattling in the chamber chops the tone at ~28 Hz and
// bends its pitch a little with every turn; breath noise rides along.
Samples whistleBlast(float seconds, uint32_t seed) {
    Samples out(Synth::sampleCount(seconds));
    Noise noise(seed);
    Biquad breath = Biquad::bandPass(2800.0f, 3.0f), hissCut = Biquad::lowPass(5000.0f);
    double phase = 0.0, trillPhase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        trillPhase += (28.0 + 2.0 * fastSin(0.9 * t)) / kRate;
        const float trill = fastSin(trillPhase);
        const float onset = std::min(1.0f, t / 0.06f);
        const double f = 2800.0 * (0.94 + 0.06 * onset) * (1.0 + 0.012 * trill + 0.003 * fastSin(5.5 * t));
        phase += f / kRate;
        const float tone = fastSin(phase) + 0.22f * fastSin(2.0 * phase) + 0.06f * fastSin(3.0 * phase);
        const float am = 1.0f - 0.6f * (0.5f + 0.5f * trill);
        out[i] = (0.8f * tone * am + 0.6f * hissCut.process(breath.process(noise.next())) * (0.6f + 0.4f * am)) *
                 (1.0f - 0.15f * t / seconds);
    }
    return Synth::shape(std::move(out), Synth::Envelope::fade(0.03f, 0.07f));
}

// ---- goal stings ---------------------------------------------------------------------------

// A brass-like note: three detuned saws through a low-pass that opens on the attack,
// sliding up `riseSemis` into the pitch and gaining vibrato as it holds.
Samples brassNote(float hz, float seconds, float riseSemis, uint32_t seed) {
    Samples out(Synth::sampleCount(seconds));
    Noise r(seed);
    double ph[3] = {r.range(0, 1), r.range(0, 1), r.range(0, 1)};
    const double detune[3] = {1.0, 1.0045, 0.9957};
    float y1 = 0, y2 = 0, a = 0, glide = 1;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        if (i % 16 == 0) {
            const float bright = t < 0.05f ? t / 0.05f : std::max(0.6f, 1.0f - (t - 0.05f) * 1.4f);
            a = 1.0f - std::exp(-2.0f * 3.14159265f * (500.0f + 3800.0f * bright) / kRate);
            const float g = std::max(0.0f, 1.0f - t / 0.12f);
            glide = semitones(-riseSemis * g * g);
        }
        const float vib = t > 0.25f ? std::min(1.0f, (t - 0.25f) * 3.0f) * 0.006f * fastSin(5.5 * t) : 0.0f;
        float v = 0;
        for (int k = 0; k < 3; ++k) {
            ph[k] += hz * glide * (1.0f + vib) * detune[k] / kRate;
            v += 2.0f * frac(ph[k]) - 1.0f;
        }
        y1 += a * (v - y1);
        y2 += a * (y1 - y2);
        out[i] = y2;
    }
    return Synth::shape(std::move(out), {0.025f, 0.2f, 0.8f, 0.15f});
}

Samples fanfare() {
    Samples out(Synth::sampleCount(1.45f), 0.0f);
    const float g4 = Synth::noteFrequency(67);
    addAt(out, brassNote(g4, 0.12f, 0.0f, 3), at(0.0), 0.7f);
    addAt(out, brassNote(g4, 0.12f, 0.0f, 4), at(0.14), 0.7f);
    uint32_t seed = 10;
    for (int note : {48, 60, 64, 67, 72}) addAt(out, brassNote(Synth::noteFrequency(note), 1.15f, 4.0f, seed++), at(0.28));
    return out;
}

Samples bell(float hz, float seconds) {
    return struck(hz, seconds,
                  {{0.5f, 0.15f, 0.9f}, {1.0f, 1.0f, 0.7f}, {2.0f, 0.45f, 0.4f}, {3.0f, 0.18f, 0.22f},
                   {4.2f, 0.12f, 0.12f}, {5.4f, 0.06f, 0.08f}});
}

Samples chime() {
    Samples out(Synth::sampleCount(2.4f), 0.0f);
    addAt(out, bell(Synth::noteFrequency(76), 1.9f), 0);
    addAt(out, bell(Synth::noteFrequency(72), 1.95f), at(0.42));
    fadeEnds(out, 0.0f, 0.25f);
    return out;
}

// ---- crowd ---------------------------------------------------------------------------------

// Filters a sum of voice-like saws into an open "ah/oh" vowel: three formant bands, in place, so
// a crowd sound being made holds no copies of its voices.
Samples vowel(Samples voices) {
    Biquad a = Biquad::bandPass(680.0f, 2.2f), b = Biquad::bandPass(1120.0f, 2.8f), c = Biquad::bandPass(2550.0f, 4.0f);
    for (float& v : voices) {
        const float first = a.process(v), second = b.process(v), third = c.process(v);
        v = first + (0.7f * second + 0.3f * third);
    }
    return voices;
}

// Babble: noise in a voice band whose loudness flutters at syllable rate.
Samples murmur(float seconds, uint32_t seed, float lowHz, float highHz) {
    Samples s(Synth::sampleCount(seconds));
    Noise n(seed);
    for (float& v : s) v = n.next();
    s = filtered(filtered(std::move(s), Biquad::lowPass(highHz)), Biquad::highPass(lowHz));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] *= 0.75f + 0.12f * fastSin(5.3 * t) + 0.08f * fastSin(7.9 * t + 0.3) + 0.05f * fastSin(3.1 * t + 0.6);
    }
    return s;
}

// Voices are rendered in short blocks: pitch and loudness are updated once per block and the
// loudness is ramped across it, which keeps the per-sample work to a saw step.
constexpr size_t kBlock = 32;

// Adds one saw voice over samples [s0, s1): `incAt(t)` is its phase step per sample and `envAt(t)`
// its loudness, both sampled at block edges, t in seconds from s0.
template <typename Inc, typename Env>
void addSawVoice(Samples& sum, size_t s0, size_t s1, float& ph, Inc incAt, Env envAt) {
    for (size_t b = s0; b < s1; b += kBlock) {
        const size_t e = std::min(b + kBlock, s1);
        const float t = static_cast<float>(b - s0) / kRate, t1 = static_cast<float>(e - s0) / kRate;
        const float inc = incAt(t);
        float g = envAt(t);
        const float dg = (envAt(t1) - g) / static_cast<float>(e - b);
        for (size_t i = b; i < e; ++i, g += dg) {
            ph += inc;
            ph -= ph >= 1.0f ? 1.0f : 0.0f;
            sum[i] += (2.0f * ph - 1.0f) * g;
        }
    }
}

// Many people shouting at once: each voice starts a little apart, rises in pitch with the
// excitement and sags towards the end.
Samples shoutingVoices(float seconds, int count, uint32_t seed, float riseSemis) {
    Samples sum(Synth::sampleCount(seconds), 0.0f);
    Noise r(seed);
    for (int v = 0; v < count; ++v) {
        const float base = r.range(150.0f, 420.0f);
        const float start = r.range(0.0f, 0.3f);
        const float end = seconds - r.range(0.1f, 0.6f);
        const float rate = r.range(4.5f, 7.0f), depth = r.range(0.008f, 0.02f), lfoOffset = r.range(0, 1);
        const float amp = r.range(0.5f, 1.0f), rise = r.range(riseSemis * 0.5f, riseSemis);
        const float len = end - start;
        auto envAt = [&](float t) { return amp * std::min(1.0f, t / 0.08f) * std::clamp((len - t) / 0.25f, 0.0f, 1.0f); };
        float ph = r.range(0, 1);
        const size_t s0 = at(start), s1 = std::min(at(end), sum.size());
        addSawVoice(sum, s0, s1, ph,
                    [&](float t) {
                        const float glide = semitones(rise * (1.0f - std::exp(-t / 0.25f)) - 0.8f * rise * t / len);
                        const float tri = 4.0f * std::fabs(frac(t * rate + lfoOffset) - 0.5f) - 1.0f;
                        return base * glide * (1.0f + depth * tri) / kRate;
                    },
                    envAt);
    }
    return vowel(std::move(sum));
}

Samples cheer(float seconds, uint32_t seed, bool secondWave) {
    Samples bed = murmur(seconds, seed, 240.0f, 2600.0f);
    const Samples voices = shoutingVoices(seconds, 28, seed * 7 + 1, 4.0f);
    const float pv = Synth::peak(voices), pb = Synth::peak(bed);
    Samples& out = bed;  // mixed in place: each sample is read before it is written
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float rise = std::min(1.0f, t / 0.45f);
        const float hold = seconds * 0.4f;
        float env = rise * rise * (3.0f - 2.0f * rise);
        if (t > hold) env *= std::exp(-(t - hold) * 1.6f);
        if (secondWave) env *= 1.0f + 0.4f * std::exp(-std::pow((t - 1.5f) / 0.3f, 2.0f));
        env *= 1.0f + 0.12f * fastSin(0.9 * t) + 0.08f * fastSin(1.7 * t + 0.25);
        out[i] = (0.55f * bed[i] / pb + 0.6f * voices[i] / pv) * env;
    }
    fadeEnds(out, 0.01f, 0.35f);
    return bed;
}

struct Syllable {
    float time, length, semis;
};

// A crowd singing the same syllables: voices a little out of tune and out of time, a third
// of them an octave up.
Samples singing(float seconds, const std::vector<Syllable>& syllables, float rootHz, int voices, uint32_t seed) {
    Samples sum(Synth::sampleCount(seconds), 0.0f);
    Noise r(seed);
    for (int v = 0; v < voices; ++v) {
        const float tune = semitones(r.range(-0.3f, 0.3f)) * (v % 3 == 0 ? 2.0f : 1.0f);
        const float lag = r.range(0.0f, 0.05f), amp = r.range(0.6f, 1.0f), rate = r.range(4.5f, 6.5f);
        float ph = r.range(0, 1);
        for (const Syllable& s : syllables) {
            const float hz = rootHz * tune * semitones(s.semis);
            const float len = s.length - lag * 0.5f;
            // Accented start, a slight sag while held, a quick release.
            auto envAt = [&](float t) {
                return amp * std::min(1.0f, t / 0.035f) * std::clamp((len - t) / 0.07f, 0.0f, 1.0f) *
                       (1.0f - 0.25f * std::min(1.0f, t / 0.15f));
            };
            const size_t s0 = at(s.time + lag), s1 = std::min(at(s.time + lag + len), sum.size());
            addSawVoice(sum, s0, s1, ph,
                        [&](float t) {
                            const float tri = 4.0f * std::fabs(frac(t * rate) - 0.5f) - 1.0f;
                            return hz * (1.0f + 0.01f * tri * std::min(1.0f, t / 0.3f)) / kRate;
                        },
                        envAt);
        }
    }
    return vowel(std::move(sum));
}

// Hand claps: each one is a dozen people clapping within a few tens of milliseconds.
Samples claps(float seconds, const std::vector<float>& times, uint32_t seed) {
    Samples sum(Synth::sampleCount(seconds), 0.0f);
    Noise r(seed);
    for (float when : times)
        for (int k = 0; k < 12; ++k) {
            const size_t s0 = at(when + r.range(-0.015f, 0.025f));
            const float amp = r.range(0.4f, 1.0f);
            float g = amp;
            for (size_t i = s0; i < std::min(s0 + at(0.05), sum.size()); ++i) {
                sum[i] += r.next() * g;
                g *= 0.9975f;  // ~6 ms half-life
            }
        }
    return filtered(filtered(std::move(sum), Biquad::bandPass(1500.0f, 0.9f)), Biquad::highPass(500.0f));
}

Samples drum(float seconds, const std::vector<float>& times) {
    Samples out(Synth::sampleCount(seconds), 0.0f);
    for (float when : times) addAt(out, struck(95.0f, 0.4f, {{1.0f, 1.0f, 0.09f}, {1.6f, 0.4f, 0.05f}}), at(when));
    return out;
}

Samples chant(float seconds, std::vector<Syllable> syllables, std::vector<float> clapTimes,
              std::vector<float> drumTimes, float rootHz, uint32_t seed) {
    // The chant starts a moment in, so its first beat is not lost in the fade-in.
    constexpr float lead = 0.1f;
    for (Syllable& s : syllables) s.time += lead;
    for (float& t : clapTimes) t += lead;
    for (float& t : drumTimes) t += lead;
    // Each part is made, added and let go in turn, so no more than two are held at once; the sums
    // run in the same order as one long expression would, so the samples are the same.
    Samples out = singing(seconds, syllables, rootHz, 18, seed);
    const float ps = std::max(Synth::peak(out), 1e-6f);
    for (float& v : out) v = 0.6f * v / ps;
    auto add = [&out](const Samples& part, float gain, bool byPeak) {
        const float p = byPeak ? std::max(Synth::peak(part), 1e-6f) : 1.0f;
        for (size_t i = 0; i < out.size(); ++i) out[i] += byPeak ? gain * part[i] / p : gain * part[i];
    };
    add(claps(seconds, clapTimes, seed + 1), 0.55f, true);
    add(murmur(seconds, seed + 2, 200.0f, 1200.0f), 0.12f, true);
    add(drum(seconds, drumTimes), 0.5f, false);
    fadeEnds(out, 0.06f, 0.3f);
    return out;
}

std::vector<float> steps(float from, float step, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i) v.push_back(from + step * static_cast<float>(i));
    return v;
}

// ---- knocks and blips ----------------------------------------------------------------------

Samples transient(float seconds, float halfLife, Biquad filter, uint32_t seed) {
    return filtered(Synth::decay(Synth::noise(seconds, {0.0005f, 0, 1, 0.002f}, 1.0f, seed), halfLife), filter);
}

Samples knock(float hz, float seconds, std::initializer_list<Partial> partials, float clickLevel, Biquad clickFilter,
              uint32_t seed) {
    Samples body = struck(hz, seconds, partials);
    addAt(body, transient(0.02f, 0.003f, clickFilter, seed), 0, clickLevel);
    return body;
}

// ---- music ---------------------------------------------------------------------------------

constexpr double kBeat = 0.5;  // 120 bpm
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 16;

Samples padNote(float hz, float seconds, uint32_t seed) {
    Samples s(Synth::sampleCount(seconds));
    Noise r(seed);
    double p1 = r.range(0, 1), p2 = r.range(0, 1);
    for (float& v : s) {
        p1 += hz / kRate;
        p2 += hz * 1.004 / kRate;
        const float tri = 4.0f * std::fabs(frac(p1) - 0.5f) - 1.0f;
        v = tri + 0.3f * (2.0f * frac(p2) - 1.0f);
    }
    s = filtered(std::move(s), Biquad::lowPass(1400.0f, 0.6f));
    return Synth::shape(std::move(s), Synth::Envelope::fade(0.08f, 0.35f));
}

Samples pluckNote(float hz, float seconds, float halfLife) {
    Samples s = struck(hz, seconds, {{1.0f, 1.0f, halfLife}, {2.0f, 0.3f, halfLife * 0.6f}, {3.0f, 0.1f, halfLife * 0.4f}});
    fadeEnds(s, 0.002f, 0.03f);
    return s;
}

Samples bassNote(float hz, float seconds) {
    Samples s(Synth::sampleCount(seconds));
    double p = 0;
    for (float& v : s) {
        p += hz / kRate;
        v = fastSin(p) + 0.25f * fastSin(2 * p) + 0.08f * fastSin(3 * p);
    }
    return Synth::shape(std::move(s), {0.006f, 0.15f, 0.6f, 0.05f});
}

Samples kick() {
    Samples s(Synth::sampleCount(0.3f));
    double p = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        p += (48.0f + 92.0f * std::exp(-t / 0.03f)) / kRate;
        s[i] = fastSin(p);
    }
    s = Synth::decay(std::move(s), 0.07f);
    fadeEnds(s, 0.001f, 0.03f);
    return s;
}

Samples snare(uint32_t seed) {
    Samples s = filtered(Synth::decay(Synth::noise(0.12f, {}, 1.0f, seed), 0.035f), Biquad::bandPass(1800.0f, 0.8f));
    addAt(s, struck(190.0f, 0.12f, {{1.0f, 0.5f, 0.03f}}), 0);
    fadeEnds(s, 0.0f, 0.02f);
    return s;
}

Samples hat(uint32_t seed) {
    Samples s = filtered(Synth::decay(Synth::noise(0.06f, {}, 1.0f, seed), 0.012f), Biquad::highPass(7000.0f));
    fadeEnds(s, 0.0f, 0.01f);
    return s;
}

struct Chord {
    int root;               // bass MIDI note
    std::array<int, 3> pad; // close voicing around middle C
    std::array<int, 4> arp; // broken-chord notes an octave up
};
// I - V - vi - IV in G major.
constexpr std::array<Chord, 4> kChords = {{
    {43, {55, 59, 62}, {67, 71, 74, 79}},
    {38, {54, 57, 62}, {66, 69, 74, 78}},
    {40, {55, 59, 64}, {64, 67, 71, 76}},
    {36, {55, 60, 64}, {64, 67, 72, 76}},
}};

struct Note {
    float beat, beats;
    int midi;
};
// The tune played over the second four bars of each eight-bar phrase; beats from the phrase's bar 5.
const std::vector<Note> kTuneA = {
    {0, 1, 71}, {1, 1, 74}, {2, 2, 79},                     // G
    {4, 1, 78}, {5, 1, 76}, {6, 1, 74}, {7, 1, 69},         // D
    {8, 1, 79}, {9, 0.5f, 78}, {9.5f, 0.5f, 76}, {10, 2, 71},  // Em
    {12, 1, 72}, {13, 1, 76}, {14, 2, 74},                  // C
};
const std::vector<Note> kTuneB = {
    {0, 1, 74}, {1, 1, 79}, {2, 2, 83},
    {4, 1, 81}, {5, 1, 78}, {6, 2, 74},
    {8, 1, 76}, {9, 1, 79}, {10, 1, 83}, {11, 1, 79},
    {12, 1, 76}, {13, 1, 74}, {14, 1, 72}, {15, 1, 71},
};

// One bar's worth of pad, arpeggio and bass for a chord; every bar of that chord reuses it.
struct ChordParts {
    Samples pad;
    std::array<Samples, 4> arp;
    std::array<Samples, 4> bass;  // root, short root, fifth, octave
};

ChordParts renderChord(const Chord& c, uint32_t seed) {
    ChordParts p;
    p.pad = Synth::silence(static_cast<float>(kBar));
    for (int n : c.pad) addAt(p.pad, padNote(Synth::noteFrequency(n), static_cast<float>(kBar), seed++), 0);
    for (size_t k = 0; k < 4; ++k) p.arp[k] = pluckNote(Synth::noteFrequency(c.arp[k]), 0.24f, 0.09f);
    const float root = Synth::noteFrequency(c.root);
    p.bass = {bassNote(root, 0.42f), bassNote(root, 0.22f), bassNote(root * semitones(7), 0.42f),
              bassNote(root * 2.0f, 0.4f)};
    return p;
}

// The loop as sounds placed on its timeline. Every bar's notes end inside the bar, so the bars
// of one chord sound the same but for the roll before each phrase and the tune over its second
// half: each chord's bar is mixed once (its bed), and the roll's and the tune's notes are added
// over the beds as the loop is played, a window at a time. Each sample sums the same terms in the
// same order as placing every sound over the whole loop would; what is held is the four beds
// (1.4 MB of floats), not the 32 s.
class MusicLoop : public StreamSource {
public:
    explicit MusicLoop(float peakLevel) {
        const Samples kickHit = kick(), hatHit = hat(22);
        snare_ = snare(21);
        const size_t arpPattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (size_t k = 0; k < 4; ++k) {
            const ChordParts c = renderChord(kChords[k], 100 + 10 * static_cast<uint32_t>(k));
            Samples& bed = beds_[k];
            bed.assign(bar_, 0.0f);
            place(bed, c.pad, 0, 0.11f);
            for (int e = 0; e < 8; ++e) place(bed, c.arp[arpPattern[e]], at(e * kBeat / 2), e % 2 == 0 ? 0.12f : 0.08f);
            place(bed, c.bass[0], 0, 0.34f);
            place(bed, c.bass[1], at(1.5 * kBeat), 0.26f);
            place(bed, c.bass[2], at(2 * kBeat), 0.3f);
            place(bed, c.bass[3], at(3 * kBeat), 0.26f);
            place(bed, kickHit, 0, 0.4f);
            place(bed, kickHit, at(2 * kBeat), 0.36f);
            place(bed, snare_, at(kBeat), 0.14f);
            place(bed, snare_, at(3 * kBeat), 0.14f);
            for (int e = 0; e < 4; ++e) place(bed, hatHit, at((e + 0.5) * kBeat), 0.05f);
        }
        // A short roll leads into each new phrase; it stops an eighth before the bar line.
        for (int k = 0; k < 3; ++k) roll_.push_back({at(3 * kBeat + k * kBeat / 4), 0.06f + 0.03f * k});
        for (int phrase = 0; phrase < kBars / 8; ++phrase) {
            const double t0 = (phrase * 8 + 4) * kBar;
            for (const Note& n : phrase == 0 ? kTuneA : kTuneB) tune_.push_back({at(t0 + n.beat * kBeat), n});
        }
        float peak = 0.0f;
        Playing p;
        std::vector<float> window(kWindow);
        for (size_t w0 = 0; w0 < length_; w0 += kWindow) {
            const size_t n = std::min(kWindow, length_ - w0);
            mix(p, w0, window.data(), n);
            for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(window[i]));
        }
        peak_ = peak;
        gain_ = peakLevel / peak;
    }

    size_t frames() const { return length_; }
    std::unique_ptr<AudioStream> open() const override { return std::make_unique<Stream>(*this); }

private:
    static constexpr size_t kWindow = 8192;
    struct TuneNote {
        size_t at;
        Note note;
    };
    // The tune's notes sounding now: made when their window comes, freed once played out.
    struct Playing {
        size_t next = 0;  // first of tune_ not yet made
        std::vector<std::pair<size_t, Samples>> notes;  // index into tune_, samples
    };
    class Stream : public AudioStream {
    public:
        explicit Stream(const MusicLoop& loop) : loop_(loop), window_(kWindow) {}
        void read(int16_t* out, size_t frames) override {
            while (frames > 0) {
                if (cursor_ == loop_.length_) {
                    cursor_ = 0;
                    playing_ = {};
                }
                const size_t n = std::min({frames, kWindow, loop_.length_ - cursor_});
                loop_.mix(playing_, cursor_, window_.data(), n);
                for (size_t i = 0; i < n; ++i) {
                    const float v = window_[i];
                    const float x = std::clamp(loop_.peak_ > 0.0f ? v * loop_.gain_ : v, -1.0f, 1.0f);
                    out[i] = static_cast<int16_t>(std::lrint(x * 32767.0f));
                }
                out += n;
                frames -= n;
                cursor_ += n;
            }
        }

    private:
        const MusicLoop& loop_;
        Playing playing_;
        std::vector<float> window_;
        size_t cursor_ = 0;
    };

    static void place(Samples& bed, const Samples& s, size_t at, float gain) {
        const size_t end = std::min(bed.size(), at + s.size());
        for (size_t i = at; i < end; ++i) bed[i] += s[i - at] * gain;
    }

    // The loop's samples [w0, w0 + n), before the gain; windows are asked for in order.
    void mix(Playing& p, size_t w0, float* v, size_t n) const {
        const size_t w1 = w0 + n;
        for (size_t b = w0 / bar_; b * bar_ < w1; ++b) {
            const size_t b0 = b * bar_, lo = std::max(w0, b0), hi = std::min(w1, b0 + bar_);
            std::copy(beds_[b % 4].begin() + static_cast<std::ptrdiff_t>(lo - b0),
                      beds_[b % 4].begin() + static_cast<std::ptrdiff_t>(hi - b0), v + (lo - w0));
            if (b % 8 != 7) continue;
            for (const auto& [at, gain] : roll_)
                for (size_t i = std::max(lo, b0 + at); i < std::min(hi, b0 + at + snare_.size()); ++i)
                    v[i - w0] += snare_[i - b0 - at] * gain;
        }
        for (; p.next < tune_.size() && tune_[p.next].at < w1; ++p.next) {
            const Note& n = tune_[p.next].note;
            p.notes.emplace_back(p.next, pluckNote(Synth::noteFrequency(n.midi), n.beats * static_cast<float>(kBeat), 0.35f));
        }
        for (const auto& [index, s] : p.notes) {
            const size_t start = tune_[index].at, end = start + std::min(s.size(), length_ - start);
            for (size_t i = std::max(start, w0); i < std::min(end, w1); ++i) v[i - w0] += s[i - start] * 0.15f;
        }
        std::erase_if(p.notes, [&](const auto& note) { return tune_[note.first].at + note.second.size() <= w1; });
    }

    size_t bar_ = at(kBar);
    size_t length_ = Synth::sampleCount(static_cast<float>(kBars * kBar));
    std::array<Samples, 4> beds_;
    Samples snare_;
    std::vector<std::pair<size_t, float>> roll_;  // from the bar's start
    std::vector<TuneNote> tune_;  // in the order they are mixed
    float peak_ = 0.0f, gain_ = 1.0f;
};

// A sound is kept only while a scene holds it: the menu after a match does not keep the match's
// 2 MB of samples, and the next match makes them again, the same, from their makers. The click,
// the coins and the music are held by the single instances that outlive every scene.
template <class Make>
auto whileHeld(Make make) {
    using Held = decltype(make());
    static std::mutex mutex;
    static Held held;
    static auto weak = [] {
        if constexpr (std::is_same_v<Held, ClipPtr>) return std::weak_ptr<AudioClip>();
        else return std::vector<std::weak_ptr<AudioClip>>();
    }();
    std::lock_guard lock(mutex);
    if constexpr (std::is_same_v<Held, ClipPtr>) {
        if (ClipPtr c = weak.lock()) return c;
        ClipPtr c = make();
        weak = c;
        return c;
    } else {
        Held out;
        bool whole = !weak.empty();
        for (const auto& w : weak) {
            out.push_back(w.lock());
            whole = whole && out.back();
        }
        if (whole) return out;
        Held made = make();
        for (size_t i = 0; i < made.size(); ++i)  // those still held stay the same clips
            if (i < out.size() && out[i]) made[i] = out[i];
        weak.assign(made.begin(), made.end());
        return made;
    }
}

}  // namespace

ClipPtr startWhistle() {
    return whileHeld([] {
    return later("start-whistle", 0.9f, [=] { return whistleBlast(0.9f, 11); }, 0.8f);
    });
}

ClipPtr finishWhistle() {
    return whileHeld([] {
    return later("finish-whistle", 1.94f, [=] { return Synth::concat({whistleBlast(0.28f, 12), Synth::silence(0.14f),
                                                      whistleBlast(0.28f, 13), Synth::silence(0.14f),
                                                      whistleBlast(1.1f, 14)}); },
                                       0.8f);
    });
}

std::vector<ClipPtr> goalSounds() {
    return whileHeld([] {
    return std::vector<ClipPtr>{later("goal-fanfare", 1.45f, [=] { return fanfare(); }, 0.8f),
                                               later("goal-chime", 2.4f, [=] { return chime(); }, 0.75f)};
    });
}

std::vector<ClipPtr> goalCheers() {
    return whileHeld([] {
    return std::vector<ClipPtr>{later("goal-cheer-1", 3.0f, [=] { return cheer(3.0f, 31, false); }, 0.8f),
                                               later("goal-cheer-2", 3.4f, [=] { return cheer(3.4f, 32, true); }, 0.8f)};
    });
}

std::vector<ClipPtr> crowdChants() {
    return whileHeld([] {
    
        // Clap, clap, clap-clap-clap with a shout.
        const std::vector<Syllable> callA = {{0.0f, 0.3f, 0}, {0.5f, 0.3f, 0}, {1.0f, 0.2f, 3}, {1.25f, 0.2f, 3},
                                             {1.5f, 0.2f, 0}, {1.75f, 0.22f, 5}};
        std::vector<Syllable> a;
        for (float bar : {0.0f, 2.0f})
            for (Syllable s : callA) a.push_back({s.time + bar, s.length, s.semis});
        const std::vector<float> clapsA = {0.0f, 0.5f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 3.25f, 3.5f};
        // "O-le, o-le, o-le-o-le..." sung over claps on the beat.
        const std::vector<Syllable> b = {{0.0f, 0.22f, 0}, {0.25f, 0.6f, 4},   {1.0f, 0.22f, 0}, {1.25f, 0.6f, 4},
                                         {2.0f, 0.22f, 0}, {2.25f, 0.22f, 4},  {2.5f, 0.22f, 7}, {2.75f, 0.22f, 4},
                                         {3.0f, 0.22f, 2}, {3.25f, 0.6f, 0}};
        // A slow anthem on a big drum, claps between the beats.
        const std::vector<Syllable> c = {{0.0f, 0.55f, 0}, {0.6f, 0.55f, 0}, {1.2f, 1.1f, 5},
                                         {2.4f, 0.55f, 3}, {3.0f, 0.55f, 3}, {3.6f, 0.8f, 0}};
        return std::vector<ClipPtr>{
            later("crowd-chant-1", 4.3f, [=] { return chant(4.3f, a, clapsA, {}, 196.0f, 41); }, 0.5f),
            later("crowd-chant-2", 4.3f, [=] { return chant(4.3f, b, steps(0.0f, 1.0f, 4), {}, 220.0f, 42); }, 0.5f),
            later("crowd-chant-3", 5.0f, [=] { return chant(5.0f, c, steps(0.3f, 0.6f, 8), steps(0.0f, 0.6f, 8), 185.0f, 43); }, 0.5f),
        };
    });
}

ClipPtr discHit() {
    return whileHeld([] {
    return
        later("disc-hit", 0.16f, [=] { return knock(380.0f, 0.16f, {{1.0f, 1.0f, 0.018f}, {2.3f, 0.6f, 0.01f}, {4.1f, 0.35f, 0.006f}, {6.7f, 0.2f, 0.004f}},
                     0.5f, Biquad::lowPass(3000.0f), 51); },
               0.8f);
    });
}

ClipPtr ballHit() {
    return whileHeld([] {
    return later("ball-hit", 0.12f, [=] { return knock(820.0f, 0.12f, {{1.0f, 1.0f, 0.012f}, {2.1f, 0.5f, 0.007f}, {3.9f, 0.3f, 0.004f}}, 0.4f,
              Biquad::highPass(2000.0f), 52); },
        0.75f);
    });
}

ClipPtr postHit() {
    return whileHeld([] {
    return later("post-hit", 0.8f, [=] { return knock(1380.0f, 0.8f,
              {{1.0f, 1.0f, 0.22f}, {1.003f, 0.6f, 0.25f}, {2.756f, 0.55f, 0.12f}, {5.404f, 0.35f, 0.06f},
               {8.933f, 0.15f, 0.03f}},
              0.4f, Biquad::highPass(3000.0f), 53); },
        0.8f);
    });
}

ClipPtr click() {
    return whileHeld([] {
    return
        later("click", 0.04f, [=] { return knock(2200.0f, 0.04f, {{1.0f, 1.0f, 0.004f}, {2.7f, 0.4f, 0.002f}}, 0.5f, Biquad::highPass(4000.0f), 54); },
               0.6f);
    });
}

ClipPtr coins() {
    return whileHeld([] {
    return later("coins", 0.5f, [] {
        Samples s(Synth::sampleCount(0.5f), 0.0f);
        addAt(s, Synth::tone(Synth::noteFrequency(83), 0.08f, Synth::Wave::Square, {0.002f, 0, 1, 0.01f}), 0, 0.5f);
        Samples high = Synth::decay(Synth::tone(Synth::noteFrequency(88), 0.42f, Synth::Wave::Square, {0.002f, 0, 1, 0.05f}),
                                    0.09f);
        addAt(s, high, at(0.08), 0.5f);
        addAt(s, struck(Synth::noteFrequency(100), 0.3f, {{1.0f, 1.0f, 0.05f}}), at(0.08), 0.2f);
        return Synth::lowPass(s, 6000.0f, 2);
    }, 0.7f);
    });
}

// A till: the drawer's latch clacks, the bell rings twice high and bright ("ka-ching"), and a few
// coins drop into the tray.
ClipPtr checkout() {
    static const ClipPtr clip = [] {
        Samples s(Synth::sampleCount(0.9f), 0.0f);
        Noise r(77);
        // Latch: a short band of noise with a wooden knock under it.
        Samples latch(Synth::sampleCount(0.05f));
        for (float& v : latch) v = r.next();
        latch = Synth::shape(filtered(std::move(latch), Biquad::bandPass(1800.0f, 1.5f)), Synth::Envelope::pluck(0.04f));
        addAt(s, latch, 0, 0.7f);
        addAt(s, struck(420.0f, 0.08f, {{1.0f, 1.0f, 0.012f}, {2.3f, 0.5f, 0.006f}}), 0, 0.5f);
        // Bell: inharmonic partials of a small struck bell, the second stroke a little louder.
        const float bell = 2093.0f;  // C7
        for (const auto& [when, level] : {std::pair{0.07, 0.6f}, std::pair{0.16, 1.0f}})
            addAt(s, struck(bell, 0.7f, {{1.0f, 1.0f, 0.16f}, {2.76f, 0.45f, 0.07f}, {5.4f, 0.2f, 0.03f}, {0.5f, 0.25f, 0.2f}}),
                  at(when), level);
        // Coins: light, random, falling in pitch as the tray fills.
        for (int i = 0; i < 5; ++i) {
            const float hz = r.range(3800.0f, 5200.0f) * (1.0f - 0.04f * i);
            addAt(s, struck(hz, 0.12f, {{1.0f, 1.0f, 0.02f}, {1.48f, 0.5f, 0.012f}}), at(0.3 + 0.055 * i + r.range(0, 0.02f)),
                  0.22f - 0.02f * i);
        }
        fadeEnds(s, 0.001f, 0.05f);
        return finish("checkout", Synth::lowPass(s, 9000.0f, 2), 0.75f);
    }();
    return clip;
}

ClipPtr music() {
    return whileHeld([] {
    return AudioClip::streamed(
        "music-loop", Synth::sampleCount(static_cast<float>(kBars * kBar)),
        [] { return std::make_shared<const MusicLoop>(0.55f); }, 1, Synth::kSampleRate);
    });
}

}  // namespace fb::GameSounds
