#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {
using GameSounds::ClipPtr;

// Power of one frequency over a stretch of a clip (Goertzel).
double powerAt(const ClipPtr& c, double hz, size_t from, size_t count) {
    const auto& s = c->samples();
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / c->sampleRate());
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < std::min(from + count, s.size()); ++i) {
        const double s0 = s[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

double rms(const ClipPtr& c, size_t from = 0, size_t count = SIZE_MAX) {
    const auto& s = c->samples();
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < s.size() && n < count; ++i, ++n) sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Loudest frequency between lo and hi Hz, searched in `step` Hz steps.
double loudestBetween(const ClipPtr& c, double lo, double hi, double step) {
    double best = lo, bestPower = -1;
    for (double f = lo; f <= hi; f += step) {
        const double p = powerAt(c, f, 0, c->frameCount());
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

// Frequency below which half the spectral power lies, from a coarse Goertzel scan of the first 50 ms.
double medianFrequency(const ClipPtr& c) {
    std::vector<double> p;
    double total = 0;
    for (double f = 100; f < 10000; f += 50) {
        p.push_back(powerAt(c, f, 0, 2205));
        total += p.back();
    }
    double acc = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if ((acc += p[i]) >= total / 2) return 100 + 50.0 * static_cast<double>(i);
    return 10000;
}

// A match's sounds are shared while something holds them and go with the last holder (the scene
// left); asked for again they are made anew with the very same samples.
TEST(GameSoundsTest, SoundOfALeftSceneComesBackWithTheSameSamples) {
    for (auto get : {+[] { return GameSounds::startWhistle(); }, +[] { return GameSounds::goalCheers().at(1); },
                     +[] { return GameSounds::crowdChants().at(2); }}) {
        ClipPtr held = get();
        EXPECT_EQ(get(), held) << held->name() << " is shared while held";
        const std::vector<float> samples = held->samples();
        const std::string name = held->name();
        std::weak_ptr<AudioClip> gone = held;
        held.reset();
        EXPECT_TRUE(gone.expired()) << name << " is not kept once no scene holds it";
        const ClipPtr again = get();
        EXPECT_EQ(again->name(), name);
        EXPECT_EQ(again->samples(), samples) << name;
    }
    EXPECT_EQ(GameSounds::music(), GameSounds::music()) << "the music stays for every scene";
}

TEST(GameSoundsTest, LengthsAndLevels) {
    struct Case {
        std::string name;
        ClipPtr clip;
        float minSeconds, maxSeconds;
    };
    const std::vector<Case> cases = {
        {"start whistle", GameSounds::startWhistle(), 0.8f, 1.0f},
        {"finish whistle", GameSounds::finishWhistle(), 1.5f, 2.5f},
        {"fanfare", GameSounds::goalSounds().at(0), 0.8f, 2.0f},
        {"chime", GameSounds::goalSounds().at(1), 1.0f, 3.0f},
        {"cheer 1", GameSounds::goalCheers().at(0), 2.5f, 3.5f},
        {"cheer 2", GameSounds::goalCheers().at(1), 2.5f, 3.5f},
        {"chant 1", GameSounds::crowdChants().at(0), 3.0f, 5.0f},
        {"chant 2", GameSounds::crowdChants().at(1), 3.0f, 5.0f},
        {"chant 3", GameSounds::crowdChants().at(2), 3.0f, 5.0f},
        {"disc hit", GameSounds::discHit(), 0.05f, 0.3f},
        {"ball hit", GameSounds::ballHit(), 0.05f, 0.3f},
        {"post hit", GameSounds::postHit(), 0.3f, 1.2f},
        {"click", GameSounds::click(), 0.01f, 0.1f},
        {"coins", GameSounds::coins(), 0.2f, 0.8f},
        {"checkout", GameSounds::checkout(), 0.6f, 1.2f},
        {"music", GameSounds::music(), 16.0f, 32.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.clip) << c.name;
        EXPECT_EQ(c.clip->channels(), 1) << c.name;
        EXPECT_EQ(c.clip->sampleRate(), 44100) << c.name;
        EXPECT_GE(c.clip->length(), c.minSeconds) << c.name;
        EXPECT_LE(c.clip->length(), c.maxSeconds) << c.name;
        EXPECT_GT(c.clip->peak(), 0.3f) << c.name;
        EXPECT_LE(c.clip->peak(), 1.0f) << c.name;
        // Every clip starts and ends silent, so none of them clicks.
        EXPECT_LT(std::fabs(c.clip->samples().front()), 1e-3f) << c.name;
        EXPECT_LT(std::fabs(c.clip->samples().back()), 1e-3f) << c.name;
    }
    EXPECT_EQ(GameSounds::goalSounds().size(), 2u);
    EXPECT_EQ(GameSounds::goalCheers().size(), 2u);
    EXPECT_EQ(GameSounds::crowdChants().size(), 3u);
    EXPECT_EQ(GameSounds::music(), GameSounds::music()) << "the loop must be built once";
}

TEST(GameSoundsTest, WhistleSitsNearItsPitchAndTrills) {
    const ClipPtr w = GameSounds::startWhistle();
    const double f = loudestBetween(w, 500, 8000, 25);
    EXPECT_NEAR(f, 2800, 150);
    const size_t n = w->frameCount();
    EXPECT_GT(powerAt(w, 2800, 0, n), 100 * powerAt(w, 1000, 0, n));
    // The pea chops the loudness: 5 ms windows swing well apart within a trill period.
    double lo = 1e9, hi = 0;
    for (size_t i = 0; i < 8; ++i) {
        const double r = rms(w, 22050 + i * 220, 220);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(hi, 1.8 * lo);
}

TEST(GameSoundsTest, FinishWhistleIsShortShortLong) {
    const ClipPtr w = GameSounds::finishWhistle();
    // Runs of 10 ms windows that are sounding.
    std::vector<int> blasts;
    bool on = false;
    for (size_t i = 0; i + 441 <= w->frameCount(); i += 441) {
        const bool loud = rms(w, i, 441) > 0.05;
        if (loud && !on) blasts.push_back(0);
        if (loud) ++blasts.back();
        on = loud;
    }
    ASSERT_EQ(blasts.size(), 3u);
    EXPECT_NEAR(blasts[0], blasts[1], 2);
    EXPECT_GT(blasts[2], 2 * blasts[0]);
}

TEST(GameSoundsTest, KnocksDifferInPitchAndRing) {
    EXPECT_GT(medianFrequency(GameSounds::ballHit()), 1.5 * medianFrequency(GameSounds::discHit()));
    // The post keeps ringing after the wooden knock has died.
    const ClipPtr post = GameSounds::postHit(), disc = GameSounds::discHit();
    EXPECT_GT(rms(post, 4410, 4410), 0.2 * rms(post, 0, 4410));
    EXPECT_LT(rms(disc, 4410, 2205), 0.05 * rms(disc, 0, 4410));
}

TEST(GameSoundsTest, ChantsSitUnderTheCheers) {
    double quietestCheer = 1e9;
    for (const ClipPtr& c : GameSounds::goalCheers()) quietestCheer = std::min(quietestCheer, rms(c));
    for (const ClipPtr& c : GameSounds::crowdChants()) {
        EXPECT_LT(rms(c), quietestCheer) << c->name();
        EXPECT_LT(c->peak(), 0.7f) << c->name();
    }
}

// The music is played from a stream, a device's buffer at a time: read in any windows it gives the
// same loop as read whole, and the same again each time round.
TEST(GameSoundsTest, MusicStreamsTheSameLoopWhateverTheWindows) {
    const ClipPtr m = GameSounds::music();
    ASSERT_TRUE(m->isStreamed());
    std::vector<int16_t> whole;
    for (float v : m->samples()) whole.push_back(static_cast<int16_t>(std::lrint(v * 32767.0f)));
    ASSERT_EQ(whole.size(), m->frameCount());
    const auto stream = m->streamSource()->open();
    std::vector<int16_t> read;
    const size_t windows[] = {1, 441, 1024, 8191, 8193, 30000, 88199};
    for (size_t k = 0; read.size() < whole.size() * 5 / 2; ++k) {
        const size_t n = windows[k % std::size(windows)];
        read.resize(read.size() + n);
        stream->read(read.data() + read.size() - n, n);
    }
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], whole[i % whole.size()]) << "sample " << i % whole.size() << " of round " << i / whole.size();
}

TEST(GameSoundsTest, MusicLoopsWithoutAClick) {
    const ClipPtr m = GameSounds::music();
    // Across the seam (last sample, then the first again) the wave moves only in small steps.
    const auto& s = m->samples();
    std::vector<float> seam(s.end() - 32, s.end());
    seam.insert(seam.end(), s.begin(), s.begin() + 32);
    float biggestStep = 0;
    for (size_t i = 1; i < seam.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(seam[i] - seam[i - 1]));
    EXPECT_LT(biggestStep, 0.02f);
    // It plays all the way through: no silent stretch longer than a quarter second.
    for (size_t i = 0; i + 11025 <= m->frameCount(); i += 11025) EXPECT_GT(rms(m, i, 11025), 0.02) << "at sample " << i;
    EXPECT_LT(m->peak(), 0.7f) << "music should sit under the effects";
}

}  // namespace
}  // namespace fb
