/*
 * Checks audio in three layers: AudioSource components driven by an Engine over a
 * NullAudioBackend, clips and synthesized buffers on their own, and MixerAudioBackend on SDL's
 * dummy and disk drivers. The scene tests step the engine in fixed frames and then ask the backend
 * which voices sound and how loudly, so they need no device. The clip tests switch process-wide
 * state, making ahead and holding, and have to switch it back before they end, or clips of later
 * tests would be made differently. The device tests set environment variables first and open the
 * backend after, because SDL reads them while opening.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <SDL.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/Synth.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/RenderBackend.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {

// One step at 60 frames a second; the frame counts in the tests below are chosen against it, such
// as 29 frames = 0.483 s and 31 frames = 0.517 s around a 0.5 s clip.
constexpr double kFrame = 1.0 / 60.0;

// A held clip whose length is what the scene tests care about; the name matters where a test lists
// the playing clips.
std::shared_ptr<AudioClip> clipOf(float seconds, const std::string& name = "clip") {
    return Synth::toClip(name, Synth::tone(440.0f, seconds));
}

// Gives 1, 2, ... `period` over and over, so wherever its samples end up shows what was read when.
struct CountingSource : StreamSource {
    // The period has to be at least 1, because the stream takes a remainder by it.
    explicit CountingSource(int16_t period) : period(period) {}
    int16_t period;
    // Each call gives a stream with its own position, so a loop, a second voice or a second
    // reading starts again at 1 while the source itself stays unchanged and can be shared.
    std::unique_ptr<AudioStream> open() const override {
        struct Counting : AudioStream {
            explicit Counting(int16_t period) : period(period) {}
            void read(int16_t* out, size_t frames) override {
                // The values run from 1 to the period and are never 0, so a zero found in a
                // device's output is silence and not part of the stream. With period 3 the reads
                // give 1, 2, 3, 1, 2 and so on.
                for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(next++ % period + 1);
            }
            int16_t period;
            // Kept between reads, so a stream read in several windows goes on where the last
            // window ended.
            size_t next = 0;
        };
        return std::make_unique<Counting>(period);
    }
};

// The clip is exactly one period long: played once it gives 1 to the period, and looped it repeats
// the same run without a jump in the numbers.
std::shared_ptr<AudioClip> countingClip(int16_t period, int sampleRate = 44100) {
    // The source is built inside the callback, so nothing is prepared until the clip calls it; the
    // period is captured by value because the call may come after this function has returned.
    return AudioClip::streamed("counting", static_cast<size_t>(period),
                               [period] { return std::make_shared<const CountingSource>(period); }, 1, sampleRate);
}

// One object "o" with an AudioSource set up by the test before the scene loads.
struct AudioScene : ::testing::Test {
    std::unique_ptr<Engine> engine;
    // Points into the backend that the engine owns, so it is valid while that engine lives and
    // changes with every load().
    NullAudioBackend* backend = nullptr;

    // Builds a fresh engine and backend, so play counts and voices start from zero even when one
    // test loads several times.
    void load(std::shared_ptr<AudioClip> clip, bool loop, bool playOnAwake, float volume = 1.0f) {
        EngineConfig cfg;
        auto b = std::make_unique<NullAudioBackend>();
        // The raw pointer has to be taken before the move, since b is empty afterwards.
        backend = b.get();
        cfg.audio = std::move(b);
        engine.reset();  // engines nest: the old one must go before the new one is made
        engine = std::make_unique<Engine>(std::move(cfg));
        // Captures by value because the registry keeps the function, which refers to nothing of
        // this call once it has returned.
        SceneRegistry::add("AudioT", [=] {
            auto& src = GameObject::create("o").addComponent<AudioSource>();
            // These fields are set after addComponent, so playOnAwake takes effect only because
            // the source starts later than that call; a start inside addComponent would find no
            // clip.
            src.clip = clip;
            src.loop = loop;
            src.playOnAwake = playOnAwake;
            src.volume = volume;
        });
        engine->loadSceneNow("AudioT");
    }
    // For use while the object is active; once it is hidden, look it up including inactive ones as
    // source() does. Neither helper checks for null, so the scene has to be loaded.
    GameObject& object() { return *GameObject::find("o"); }
    AudioSource& source() { return *GameObject::findIncludingInactive("o")->getComponent<AudioSource>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kFrame);
    }
};

// ---- null backend through AudioSource -------------------------------------------------

TEST_F(AudioScene, PlaysOverTheClipLengthOnRealTimeWhateverTheTimeScale) {
    // A time scale of 0 would freeze a voice timed by game time, and 0.25 would stretch the 0.5 s
    // clip to 2 s; either would still be playing after 31 frames.
    for (float scale : {1.0f, 0.0f, 0.25f}) {
        SCOPED_TRACE(scale);
        load(clipOf(0.5f), false, true);
        engine->time().setTimeScale(scale);
        ASSERT_TRUE(source().isPlaying());
        frames(29);  // 0.483 s of real time
        EXPECT_TRUE(source().isPlaying());
        EXPECT_EQ(backend->activeVoiceCount(), 1);
        frames(2);  // 0.517 s
        EXPECT_FALSE(source().isPlaying());
        EXPECT_EQ(backend->activeVoiceCount(), 0);
        // One play for each pass, because load() made a new backend.
        EXPECT_EQ(backend->playCount(), 1);
    }
}

TEST_F(AudioScene, PlayStartsAtTheCurrentFrameAndRestarts) {
    load(clipOf(0.5f), false, false);
    EXPECT_FALSE(source().isPlaying());
    // One second of idling, longer than the clip, so a voice wrongly timed from the scene's load
    // would already be over when play() is called.
    frames(60);
    source().play();
    frames(20);
    source().play();  // restart at 80 frames: sounds until 1.833 s
    const int voice = source().mainVoice();
    // Frame 109, or 1.817 s. The first play, begun at 1.0 s, would have ended at 1.5 s, so a voice
    // still sounding here is the restarted one.
    frames(29);
    EXPECT_TRUE(source().isPlaying());
    EXPECT_EQ(backend->activeVoiceCount(), 1) << "a restart must not leave the old voice sounding";
    // Frame 111, or 1.85 s, just past the end at 1.833 s.
    frames(2);
    EXPECT_FALSE(source().isPlaying());
    EXPECT_FALSE(backend->isPlaying(voice));
    EXPECT_EQ(backend->playCount(), 2);
}

TEST_F(AudioScene, LoopPlaysUntilStopped) {
    load(clipOf(0.1f), true, true);
    // Five seconds, fifty times the clip's length.
    frames(300);
    EXPECT_TRUE(source().isPlaying());
    source().stop();
    EXPECT_FALSE(source().isPlaying());
    EXPECT_EQ(backend->activeVoiceCount(), 0);
    // One more frame shows that the source's own update does not start the loop again after
    // stop().
    frames(1);
    EXPECT_FALSE(source().isPlaying());
}

TEST_F(AudioScene, OneShotsLayerOnTopOfTheMainVoice) {
    load(clipOf(1.0f, "music"), true, true);
    auto knock = clipOf(0.2f, "knock");
    source().playOneShot(knock);
    source().playOneShot(knock, 0.5f);
    EXPECT_TRUE(source().isPlaying());
    EXPECT_EQ(source().oneShotCount(), 2);
    // The list is in the order the voices were started, and the same clip can appear more than
    // once.
    EXPECT_EQ(backend->playingClipNames(), (std::vector<std::string>{"music", "knock", "knock"}));

    source().play();  // restarting the main voice leaves the one-shots alone
    EXPECT_EQ(source().oneShotCount(), 2);
    EXPECT_EQ(backend->activeVoiceCount(), 3);

    // 13 frames are 0.217 s, just past the one-shots' end.
    frames(13);  // one-shots end at 0.2 s, the looped main voice goes on
    EXPECT_EQ(source().oneShotCount(), 0);
    EXPECT_TRUE(source().isPlaying());

    // stop() ends the one-shots along with the main voice, unlike play(), which replaced the main
    // voice alone.
    source().playOneShot(knock);
    source().stop();
    EXPECT_EQ(backend->activeVoiceCount(), 0);
}

TEST_F(AudioScene, VolumeMuteAndMasterReachTheBackend) {
    load(clipOf(1.0f), true, true, 0.5f);
    AudioSource& src = source();
    const int main = src.mainVoice();
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.5f);

    src.mute = true;  // a direct field write lands by the end of the frame
    frames(1);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.0f);
    EXPECT_TRUE(src.isPlaying()) << "mute silences, it does not stop";
    src.playOneShot(clipOf(0.5f), 0.5f);
    // The newest voice is last in the list, which is how the test gets the id of a one-shot.
    const int shot = backend->playing().back().id;
    // A one-shot started while the source is muted is silent from its first moment, without
    // waiting for a frame.
    EXPECT_FLOAT_EQ(backend->effectiveVolume(shot), 0.0f);
    src.mute = false;
    frames(1);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.5f);
    // A one-shot's volume is multiplied by the source's: 0.5 × 0.5 = 0.25. The factor given at its
    // start is kept, so lowering the source to 0.2 below brings it to 0.1.
    EXPECT_FLOAT_EQ(backend->effectiveVolume(shot), 0.25f);

    src.setVolume(0.2f);  // at once
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.2f);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(shot), 0.1f);

    AudioListener::setVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    EXPECT_FLOAT_EQ(backend->masterVolume(), 0.5f);
    // The master volume is one more factor, 0.2 × 0.5 = 0.1, and here it applies without a frame
    // in between.
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.1f);
    AudioListener::setVolume(0.0f);  // pause
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.0f);
    EXPECT_TRUE(src.isPlaying());
    // Values above 1 are clamped, so the voice returns to its own 0.2 and is not amplified.
    AudioListener::setVolume(3.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(main), 0.2f);
}

// The player's music and sound settings: a group's volume multiplies each of its sources' own,
// reaches live voices by the end of the frame and leaves the other group alone.
TEST_F(AudioScene, GroupVolumeScalesOnlyItsOwnSources) {
    // The scene sets no group, so this also fixes the default: the source belongs to Effects.
    load(clipOf(1.0f), true, true, 0.5f);
    AudioSource& effects = source();
    const int effect = effects.mainVoice();
    AudioSystem& audio = engine->audio();

    audio.setGroupVolume(AudioGroup::Music, 0.2f);
    frames(1);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(effect), 0.5f) << "an effects source ignores the music's volume";

    audio.setGroupVolume(AudioGroup::Effects, 0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(effect), 0.25f) << "a playing voice follows by the end of the frame";
    effects.playOneShot(clipOf(0.5f), 0.5f);
    // Three factors: source 0.5, group 0.5 and one-shot 0.5 give 0.125.
    EXPECT_FLOAT_EQ(backend->effectiveVolume(backend->playing().back().id), 0.125f) << "and a new one starts at it";

    // The new group is in force for the voice that play() starts: 0.5 × the music's 0.2 = 0.1.
    effects.group = AudioGroup::Music;
    effects.play();
    EXPECT_FLOAT_EQ(backend->effectiveVolume(effects.mainVoice()), 0.1f);

    audio.setGroupVolume(AudioGroup::Music, 7.0f);
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Music), 1.0f);
    // NaN passes ordinary range comparisons unnoticed and would spread into each product, so the
    // group's volume has to remain a number.
    audio.setGroupVolume(AudioGroup::Music, std::nanf(""));
    EXPECT_FLOAT_EQ(audio.groupVolume(AudioGroup::Music), 1.0f);
    audio.setGroupVolume(AudioGroup::Music, -1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(backend->effectiveVolume(effects.mainVoice()), 0.0f);
    EXPECT_TRUE(effects.isPlaying()) << "silenced, not stopped";
}

TEST_F(AudioScene, HidingOrDisablingStopsAndPlayOnAwakeResumes) {
    load(clipOf(1.0f), true, true);
    // A one-shot beside the main voice, so hiding the object has to end both kinds.
    source().playOneShot(clipOf(1.0f));
    object().setActive(false);
    EXPECT_EQ(backend->activeVoiceCount(), 0) << "hiding the object must reach onDisable";
    EXPECT_FALSE(source().isPlaying());
    source().play();  // refused on a hidden object
    EXPECT_EQ(backend->activeVoiceCount(), 0);

    // The object is inactive here, hence the lookup that includes inactive ones. Showing it starts
    // playback again because playOnAwake is set, although the play() above was refused.
    GameObject::findIncludingInactive("o")->setActive(true);
    EXPECT_TRUE(source().isPlaying());

    source().setEnabled(false);
    EXPECT_EQ(backend->activeVoiceCount(), 0);
    source().setEnabled(true);
    EXPECT_TRUE(source().isPlaying());

    // The voice must go with its object, otherwise a looped clip would sound on with nothing left
    // to stop it; the frame gives the destruction time to take effect.
    GameObject::destroy(&object());
    frames(1);
    EXPECT_EQ(backend->activeVoiceCount(), 0);
}

TEST_F(AudioScene, InstantiatedCopyGetsItsOwnVoice) {
    load(clipOf(1.0f), true, true);
    GameObject& copy = GameObject::instantiate(object());
    // The copy is given a frame before its voice is examined.
    frames(1);
    auto* copySrc = copy.getComponent<AudioSource>();
    ASSERT_NE(copySrc, nullptr);
    EXPECT_TRUE(copySrc->isPlaying());
    // If the copy had taken over the original's voice id along with its fields, stopping one
    // source would silence the other.
    EXPECT_NE(copySrc->mainVoice(), source().mainVoice());
    source().stop();
    EXPECT_TRUE(copySrc->isPlaying());
    EXPECT_EQ(backend->activeVoiceCount(), 1);
}

TEST(NullAudioBackend, RunsOnTheTimeGivenToUpdateWithoutAnEngine) {
    // With an engine alive the backend could get its time from there, and the test would not show
    // that update() is enough.
    ASSERT_FALSE(Engine::exists());
    NullAudioBackend b;
    auto clip = clipOf(0.5f);
    const int v = b.play(*clip, 0.7f, false);
    ASSERT_NE(v, 0);
    b.update(0.45);
    EXPECT_TRUE(b.isPlaying(v));
    EXPECT_FLOAT_EQ(b.effectiveVolume(v), 0.7f);
    b.update(0.55);
    EXPECT_FALSE(b.isPlaying(v));
    // -1 marks a voice that is gone, which keeps it apart from a silent voice, whose volume is 0.
    EXPECT_FLOAT_EQ(b.effectiveVolume(v), -1.0f);
    EXPECT_TRUE(b.playing().empty());

    // 0 is the id that means no voice, and such a refused play is not counted either.
    EXPECT_EQ(b.play(AudioClip("empty", {}, 1, 44100), 1.0f, true), 0) << "an empty clip cannot play";
    EXPECT_EQ(b.playCount(), 1);
    b.stop(12345);  // unknown ids are ignored
}

// ---- clips and synthesis ---------------------------------------------------------------

TEST(AudioClip, LengthAndConversion) {
    // Without a rate given the clip has 44100 samples a second, so 22050 samples last half a
    // second.
    auto mono = AudioClip::fromSamples("m", std::vector<int16_t>(22050, 32767));
    EXPECT_FLOAT_EQ(mono->length(), 0.5f);
    EXPECT_NEAR(mono->peak(), 1.0f, 1e-3f);
    // The extra sample is half a stereo frame and does not count: 88201 samples give 44100 frames,
    // which last 2 s at 22050 a second.
    auto stereo = AudioClip::fromSamples("s", std::vector<float>(44100 * 2 + 1, 0.25f), 2, 22050);
    EXPECT_EQ(stereo->frameCount(), 44100u);
    EXPECT_FLOAT_EQ(stereo->length(), 2.0f);
    EXPECT_NE(mono->id(), stereo->id());
}

// Made ahead, a clip waits as the 16-bit samples a device plays (clamped, padded to its length);
// handed over, it makes its floats again when asked; asked first, its floats come from them.
TEST(AudioClip, MadeAheadWaitsAsDeviceSamples) {
    // The switch matters when a clip is created, so it is turned off again as soon as both exist,
    // while their workers may still be busy.
    AudioClip::setMakeAhead(true);
    // Five samples for clips of six frames, so the last one has to be filled with silence; two
    // values lie outside -1 to 1.
    const std::vector<float> made = {0.5f, -0.25f, 1.5f, -2.0f, 0.0001f};
    auto handed = AudioClip::deferred("h", 6, [&] { return made; });
    auto asked = AudioClip::deferred("a", 6, [&] { return made; });
    AudioClip::setMakeAhead(false);
    while (!handed->ready() || !asked->ready()) std::this_thread::yield();
    EXPECT_FALSE(handed->made());
    // Each float is multiplied by 32767 and rounded: 0.5 gives 16383.5 and so 16384, 0.0001 gives
    // 3.28 and so 3. 1.5 and -2 stop at 32767 and -32767, and the missing sixth sample is 0.
    EXPECT_EQ(handed->takeSamples16(), (std::vector<int16_t>{16384, -8192, 32767, -32767, 3, 0}));
    EXPECT_FALSE(handed->made());
    EXPECT_TRUE(handed->takeSamples16().empty()) << "handed over once";
    // The maker's own value, not clamped: the 16-bit samples were given away, so the floats cannot
    // come from them.
    EXPECT_FLOAT_EQ(handed->samples()[2], 1.5f) << "made again from its maker";
    const std::vector<float>& floats = asked->samples();
    ASSERT_EQ(floats.size(), 6u);
    // Computed back from the stored 16384, hence slightly more than 0.5; the -2 below returns as
    // the clamped -1.
    EXPECT_FLOAT_EQ(floats[0], 16384.0f / 32767.0f);
    EXPECT_FLOAT_EQ(floats[3], -1.0f);
    // Reading a clip as floats uses up its 16-bit samples, so there is nothing left to hand over.
    EXPECT_TRUE(asked->takeSamples16().empty());

    // A maker of 16-bit samples: handed over as they are (padded), asked as floats they are /32767.
    auto make16 = [] { return std::vector<int16_t>{32767, -16384, 5}; };
    AudioClip::setMakeAhead(true);
    auto ahead16 = AudioClip::deferred16("h16", 4, make16);
    AudioClip::setMakeAhead(false);
    auto late16 = AudioClip::deferred16("l16", 4, make16);
    while (!ahead16->ready()) std::this_thread::yield();
    EXPECT_EQ(ahead16->takeSamples16(), (std::vector<int16_t>{32767, -16384, 5, 0}));
    // An empty result tells the caller to use samples() instead; a 16-bit maker alone does not
    // make the clip ahead.
    EXPECT_TRUE(late16->takeSamples16().empty()) << "not made ahead";
    ASSERT_EQ(late16->samples().size(), 4u);
    EXPECT_FLOAT_EQ(late16->samples()[1], -16384.0f / 32767.0f);
    EXPECT_FLOAT_EQ(late16->samples()[3], 0.0f);
}

// Held (until the program's first frame is shown), sounds made ahead are not started; released,
// they are made. A clip asked for its samples, or one dropped, while held does not wait forever.
TEST(AudioClip, MakingHeldUntilReleased) {
    // Atomic because the makers run on worker threads. They refer to this local, so no maker may
    // still be pending when the test returns.
    std::atomic<int> made{0};
    auto maker = [&made] {
        ++made;
        return std::vector<float>(100, 0.5f);
    };
    AudioClip::setMakeAhead(true);
    // Held before the clips are created, otherwise a worker could make the first one at once.
    AudioClip::holdMaking();
    auto first = AudioClip::deferred("first", 100, maker);
    auto second = AudioClip::deferred("second", 100, maker);
    // Time enough for a worker that ignored the hold to show itself in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(made, 0) << "made while held";
    // True for a clip that is still waiting, not just for one being made.
    EXPECT_TRUE(first->onWorker());
    AudioClip::releaseMaking();
    while (!first->ready() || !second->ready()) std::this_thread::yield();
    EXPECT_EQ(made, 2);

    AudioClip::holdMaking();
    auto asked = AudioClip::deferred("asked", 100, maker);
    auto dropped = AudioClip::deferred("dropped", 100, maker);
    AudioClip::setMakeAhead(false);
    // The tolerance covers the trip through 16 bits, which turns 0.5 into about 0.500015.
    EXPECT_NEAR(asked->samples()[0], 0.5f, 1e-4f) << "asking releases the hold";
    // Held again because asking for the samples ended the first hold.
    AudioClip::holdMaking();
    dropped.reset();  // its worker finishes first
    // The hold is process-wide, so it is released here for the tests that follow.
    AudioClip::releaseMaking();
}

// A streamed clip's source is prepared once, on a worker when made ahead; asked for its samples,
// the clip reads them whole from a stream of it and can give them back.
TEST(AudioClip, StreamedClipPreparesItsSourceOnce) {
    std::atomic<int> prepared{0};
    // Keeps the worker inside the preparation, so the checks made before it is cleared cannot lose
    // a race against a quick worker.
    std::atomic<bool> hold{true};
    AudioClip::setMakeAhead(true);
    auto ahead = AudioClip::streamed("ahead", 5, [&] {
        while (hold) std::this_thread::yield();
        ++prepared;
        return std::make_shared<const CountingSource>(3);
    });
    AudioClip::setMakeAhead(false);
    EXPECT_TRUE(ahead->isStreamed());
    EXPECT_TRUE(ahead->onWorker());
    EXPECT_FALSE(ahead->ready());
    hold = false;
    // Waits for the worker if it has not finished, so no polling is needed here; hold has to be
    // cleared first or this would not return.
    const auto source = ahead->streamSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(ahead->onWorker());
    EXPECT_TRUE(ahead->takeSamples16().empty()) << "nothing made ahead as samples";
    // Five frames from a source of period 3, each value divided by 32767: the stream wraps after
    // its third sample.
    const std::vector<float> expected = {1 / 32767.0f, 2 / 32767.0f, 3 / 32767.0f, 1 / 32767.0f, 2 / 32767.0f};
    EXPECT_EQ(ahead->samples(), expected);
    EXPECT_EQ(ahead->streamSource(), source);
    // Drops the floats but not the source; the next samples() opens a new stream on it, which
    // starts from the beginning again, and the count of preparations stays at 1.
    ahead->releaseSamples();
    EXPECT_FALSE(ahead->made());
    EXPECT_EQ(ahead->samples(), expected) << "read again from the same source";
    EXPECT_EQ(prepared, 1);

    // Made with making ahead switched off, so no worker is involved and the source is prepared
    // inside streamSource().
    auto late = countingClip(4);
    EXPECT_FALSE(late->ready()) << "prepared when first asked for, not before";
    EXPECT_FALSE(late->onWorker());
    EXPECT_EQ(late->frameCount(), 4u);
    EXPECT_TRUE(late->streamSource());
    EXPECT_TRUE(late->ready());
    EXPECT_FALSE(clipOf(0.01f)->isStreamed());
    EXPECT_EQ(clipOf(0.01f)->streamSource(), nullptr);
}

// A scene asks for many sounds at once; made ahead, they are made one at a time (each holds its
// floats while it is made), the shortest waiting first, equal ones in the order asked for.
TEST(AudioClip, MadeAheadOneAtATimeShortestFirst) {
    // Guards running, most and order, which the workers write while the test reads them.
    std::mutex m;
    int running = 0, most = 0;
    std::vector<std::string> order;
    std::atomic<bool> hold{true};
    AudioClip::setMakeAhead(true);
    std::vector<std::shared_ptr<AudioClip>> clips;
    auto ask = [&](const std::string& name, size_t frames) {
        // The name and length are copied into the maker because ask() has returned by the time a
        // worker runs it; the counters are shared by reference.
        clips.push_back(AudioClip::deferred(name, frames, [&, name, frames] {
            {
                // Held in a block of its own, released before the wait below. Kept through that
                // wait, it would block the test's look at order, and hold would never be cleared.
                std::lock_guard lock(m);
                most = std::max(most, ++running);
                order.push_back(name);
            }
            while (hold) std::this_thread::yield();  // the first keeps the others waiting
            // Lengthens each making, so two running at the same time would overlap and raise most
            // to 2.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard lock(m);
            --running;
            return std::vector<float>(frames, 0.5f);
        }));
    };
    ask("first", 50);
    // Waits until the first clip is being made. Otherwise the shorter ones asked for next could be
    // taken before it and the expected order would not hold.
    while (true) {
        std::lock_guard lock(m);
        if (!order.empty()) break;
    }
    for (auto [name, frames] : {std::pair{"long", 40}, {"short", 3}, {"mid", 20}, {"short again", 3}})
        ask(name, static_cast<size_t>(frames));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all waiting for their turn
    hold = false;
    AudioClip::setMakeAhead(false);
    for (auto& c : clips)
        while (!c->ready()) std::this_thread::yield();
    EXPECT_EQ(most, 1);
    // The lengths behind the names are 50, then 3, 3, 20 and 40: "first" had already begun, and
    // the two of equal length keep their order.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "short", "short again", "mid", "long"}));
    // clips[2] is "short", the third one asked for; the vector keeps the order of asking, not of
    // making.
    EXPECT_EQ(clips[2]->takeSamples16(), (std::vector<int16_t>{16384, 16384, 16384}));
}

size_t threadsOfThisProcess() {
    size_t n = 0;
    // Linux lists one directory entry for each thread of the process here.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A scene's sounds waiting to be made take no thread each: they are made in turn by one task of
// the worker pool, and dropped while held they are made first, so no wait is left behind.
TEST(AudioClip, SoundsWaitingTakeNoThreads) {
    std::atomic<int> made{0};
    auto maker = [&made] {
        ++made;
        return std::vector<float>(64, 0.25f);
    };
    // Held before the first clip is created, so the count of 0 below does not depend on how fast a
    // worker is.
    AudioClip::holdMaking();
    AudioClip::setMakeAhead(true);
    const size_t before = threadsOfThisProcess();
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < 24; ++i) clips.push_back(AudioClip::deferred(std::to_string(i), 64, maker));
    AudioClip::setMakeAhead(false);
    // One thread more is allowed, for a pool worker that these clips may be the first to need; 24
    // waiting clips with a thread each would go far beyond it.
    EXPECT_LE(threadsOfThisProcess(), before + 1) << "a thread per sound";
    EXPECT_EQ(made, 0);
    AudioClip::releaseMaking();
    for (auto& c : clips)
        while (!c->ready()) std::this_thread::yield();
    EXPECT_EQ(made, 24);
    // Counted again after the making, since threads could also have been started at the release.
    EXPECT_LE(threadsOfThisProcess(), before + 1);
}

// Mean frequency from the count of upward zero crossings.
double crossingFrequency(const Synth::Samples& s, size_t from, size_t to) {
    int ups = 0;
    // Starts one past from because each sample is compared with the one before it, and ends before
    // to, so the range has to lie inside the buffer.
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++ups;
    // Crossings divided by the time they took: 220 of them in 22050 samples give 220 × 44100 /
    // 22050 = 440 Hz. One crossing more or less shifts the result by the sample rate divided by
    // the window, so short windows need wide tolerances.
    return ups * static_cast<double>(Synth::kSampleRate) / static_cast<double>(to - from);
}

// Power of the signal at one frequency (Goertzel).
double powerAt(const Synth::Samples& s, double freq) {
    // The angle the wanted frequency advances in one sample.
    const double w = 2.0 * std::numbers::pi * freq / Synth::kSampleRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : s) {
        // A resonator tuned to that angle: it needs just its last two values, and the input builds
        // it up where it contains the frequency.
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude, divided by the squared length so that sounds of different lengths
    // compare; a steady sine of amplitude A gives about A²/4 at its own frequency. An empty buffer
    // would divide by zero.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(s.size() * s.size());
}

double bandPower(const Synth::Samples& s, double lo, double hi) {
    double p = 0;
    // Samples the band every 5 Hz with both ends included, 21 points for 100 Hz. The sum depends
    // on the number of points, so compare bands of equal width.
    for (double f = lo; f <= hi; f += 5.0) p += powerAt(s, f);
    return p;
}

TEST(Synth, ToneHasItsLengthPeakAndPitch) {
    struct Case {
        Synth::Wave wave;
        float freq, seconds, amplitude;
    };
    for (const Case& c : {Case{Synth::Wave::Sine, 440, 0.5f, 0.8f}, Case{Synth::Wave::Square, 1000, 0.25f, 0.5f},
                          Case{Synth::Wave::Triangle, 300, 1.0f, 1.0f}, Case{Synth::Wave::Saw, 2800, 0.1f, 0.3f}}) {
        SCOPED_TRACE(c.freq);
        auto s = Synth::tone(c.freq, c.seconds, c.wave, {}, c.amplitude);
        EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(c.seconds * Synth::kSampleRate)));
        EXPECT_NEAR(Synth::seconds(s), c.seconds, 1e-4f);
        EXPECT_NEAR(Synth::peak(s), c.amplitude, 0.01f);
        // The 3 % leaves room for crossings lost at the ends: the 0.1 s saw has about 280, each
        // worth 10 Hz.
        EXPECT_NEAR(crossingFrequency(s, 0, s.size()), c.freq, c.freq * 0.03);
        EXPECT_NEAR(s.front(), 0.0f, 0.01f) << "default envelope starts silent (no click)";
        EXPECT_NEAR(s.back(), 0.0f, 0.01f);
    }
}

TEST(Synth, EnvelopeShapes) {
    // Attack 0.1 s, decay 0.1 s to a sustain of 0.5, release 0.2 s. In a 1 s sound the release
    // starts at 0.8 s, so 0.9 s is halfway down from 0.5, at 0.25, and 0.15 s is halfway from 1 to
    // 0.5.
    const Synth::Envelope adsr{0.1f, 0.1f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(adsr.gainAt(0.05f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(adsr.gainAt(0.1f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(adsr.gainAt(0.15f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(adsr.gainAt(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(adsr.gainAt(0.9f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(adsr.gainAt(1.0f, 1.0f), 0.0f);
    // Too long for the sound: squeezed in proportion, still peaks and ends silent.
    EXPECT_FLOAT_EQ(adsr.gainAt(0.05f, 0.2f), 1.0f);
    // The stages add up to 0.4 s, twice the sound, so each is halved: the peak comes at 0.05 s and
    // the release runs from 0.1 to 0.2 s, leaving about 0.005 here.
    EXPECT_NEAR(adsr.gainAt(0.199f, 0.2f), 0.0f, 0.01f);

    auto knock = Synth::tone(180.0f, 0.3f, Synth::Wave::Sine, Synth::Envelope::pluck(0.3f));
    const size_t tenth = knock.size() / 10;
    // Compares the loudest sample of the last tenth with that of the first, so the test does not
    // depend on the exact shape of the fall.
    EXPECT_LT(Synth::peak({knock.end() - tenth, knock.end()}), 0.15f * Synth::peak({knock.begin(), knock.begin() + tenth}));
    auto decayed = Synth::decay(Synth::Samples(44100, 1.0f), 0.25f);
    // The 0.25 s is a half-life: sample 11025 is at 0.25 s and has half the level, and sample
    // 22050 a quarter.
    EXPECT_NEAR(decayed[11025], 0.5f, 0.01f);
    EXPECT_NEAR(decayed[22050], 0.25f, 0.01f);
}

TEST(Synth, WhistleHasEnergyNearItsPitchAndTrills) {
    Synth::Oscillator whistle;
    whistle.frequency = 2800.0f;
    whistle.vibratoRate = 6.0f;
    whistle.vibratoDepth = 0.01f;
    whistle.tremoloRate = 30.0f;
    whistle.tremoloDepth = 0.8f;
    auto s = Synth::render(whistle, 0.6f, Synth::Envelope::fade(0.01f, 0.05f));
    // The band is wider than the pitch itself because a tremolo of 30 a second puts part of the
    // energy 30 Hz to either side of it.
    const double near = bandPower(s, 2750, 2850);
    EXPECT_GT(near, 50.0 * bandPower(s, 1000, 1100));
    EXPECT_GT(near, 50.0 * bandPower(s, 5000, 5100));
    EXPECT_NEAR(crossingFrequency(s, 0, s.size()), 2800.0, 60.0);
    // The trill: loudness dips 30 times a second.
    auto level = Synth::tremolo(Synth::Samples(44100, 1.0f), 30.0f, 0.8f);
    // A depth of 0.8 takes away up to that share of the level, so the quietest point is 0.2; the
    // curve starts at full level.
    EXPECT_NEAR(*std::min_element(level.begin(), level.end()), 0.2f, 0.01f);
    EXPECT_FLOAT_EQ(level[0], 1.0f);
    EXPECT_NEAR(level[44100 / 60], 0.2f, 0.01f);  // half a trill period in
}

TEST(Synth, SweepGlidesBetweenItsEnds) {
    auto s = Synth::sweep(400.0f, 1600.0f, 1.0f);
    // A twentieth of the sound, 2205 samples, where one crossing counts for 20 Hz. A straight
    // glide averages 430 Hz in the first window and 1570 Hz in the last; the tolerances accept
    // that as well as a glide even in pitch.
    const size_t w = s.size() / 20;
    EXPECT_NEAR(crossingFrequency(s, 0, w), 430.0, 40.0);
    EXPECT_NEAR(crossingFrequency(s, s.size() - w, s.size()), 1490.0, 120.0);
}

TEST(Synth, LowPassKeepsLowsAndCutsHighs) {
    struct Case {
        float freq, cutoff;
        int poles;
        float minGain, maxGain;
    };
    // Well below the cutoff a tone passes, and at the cutoff one pole leaves about 0.71. At twenty
    // times the cutoff a pole leaves roughly 1/20, and three of them 1/8000, hence the bound of
    // 0.001.
    for (const Case& c : {Case{100, 2000, 1, 0.95f, 1.01f}, Case{8000, 400, 1, 0.0f, 0.1f},
                          Case{8000, 400, 3, 0.0f, 0.001f}, Case{400, 400, 1, 0.6f, 0.8f}}) {
        SCOPED_TRACE(c.freq);
        auto in = Synth::tone(c.freq, 0.5f);
        auto out = Synth::lowPass(in, c.cutoff, c.poles);
        ASSERT_EQ(out.size(), in.size());
        // Measured in the second half, after the filter has settled from its start; the input
        // peaks near 1, so the output's peak is the gain.
        const float gain = Synth::peak({out.begin() + out.size() / 2, out.end()});
        EXPECT_GE(gain, c.minGain);
        EXPECT_LE(gain, c.maxGain);
    }
    auto hp = Synth::highPass(Synth::tone(50.0f, 0.5f), 2000.0f);
    EXPECT_LT(Synth::peak({hp.begin() + hp.size() / 2, hp.end()}), 0.05f);
}

TEST(Synth, NoiseIsRepeatableAndBroadband) {
    // The last argument is the seed: the same one gives identical samples, another one different
    // samples.
    auto a = Synth::noise(0.5f, {}, 0.5f, 7);
    EXPECT_EQ(a, Synth::noise(0.5f, {}, 0.5f, 7));
    EXPECT_NE(a, Synth::noise(0.5f, {}, 0.5f, 8));
    EXPECT_LE(Synth::peak(a), 0.5f);
    EXPECT_GT(Synth::peak(a), 0.45f);
    // Roar: low-passed noise has far fewer zero crossings than raw hiss.
    auto roar = Synth::lowPass(a, 500.0f, 2);
    EXPECT_LT(crossingFrequency(roar, 0, roar.size()), 0.2 * crossingFrequency(a, 0, a.size()));
}

TEST(Synth, BufferArithmetic) {
    auto a = Synth::tone(440.0f, 0.25f);
    auto b = Synth::tone(660.0f, 0.5f);
    EXPECT_EQ(Synth::concat(a, b).size(), a.size() + b.size());
    EXPECT_EQ(Synth::concat({a, b, Synth::silence(0.25f)}).size(), a.size() + b.size() + a.size());
    EXPECT_EQ(Synth::repeat(a, 3).size(), 3 * a.size());
    EXPECT_TRUE(Synth::repeat(a, 0).empty());

    EXPECT_EQ(Synth::mix(b, a).size(), b.size());
    auto late = Synth::mix(a, a, 0.5f, 0.5f);  // second copy starts after the first ends
    // The second copy starts at 0.5 s and lasts 0.25 s, so the result grows to 0.75 s. The first
    // copy ended at 0.25 s, which leaves 0.3 s in a gap that has to be silent.
    EXPECT_EQ(late.size(), Synth::sampleCount(0.75f));
    EXPECT_FLOAT_EQ(late[Synth::sampleCount(0.5f) + 100], 0.5f * a[100]);
    EXPECT_FLOAT_EQ(late[Synth::sampleCount(0.3f)], 0.0f);
    auto sum = Synth::mix(a, a, 1.0f);
    // Mixing adds without clamping, so a sum may go beyond 1; toClip() below is where it is
    // limited to that range.
    EXPECT_FLOAT_EQ(sum[1000], 2.0f * a[1000]);

    EXPECT_NEAR(Synth::peak(Synth::normalize(Synth::scale(b, 0.1f), 0.9f)), 0.9f, 1e-5f);
    // Silence has no peak to scale by and has to come back as silence rather than as a division by
    // zero.
    EXPECT_EQ(Synth::peak(Synth::normalize(Synth::silence(0.1f))), 0.0f);
    auto clip = Synth::toClip("loud", Synth::scale(b, 3.0f));
    EXPECT_FLOAT_EQ(clip->peak(), 1.0f);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
    // Notes are MIDI numbers: 69 is the A at 440 Hz, 12 more is an octave and doubles it, and 60
    // is middle C.
    EXPECT_NEAR(Synth::noteFrequency(69), 440.0f, 1e-3f);
    EXPECT_NEAR(Synth::noteFrequency(81), 880.0f, 1e-3f);
    EXPECT_NEAR(Synth::noteFrequency(60), 261.63f, 0.01f);
}

// ---- SDL2_mixer ----------------------------------------------------------------------

// Sets SDL_AUDIODRIVER for one scope.
class AudioDriver {
public:
    // Has to be created before the backend is opened, since SDL looks at the variable when it
    // starts audio. Declared ahead of the backend in a test, it is also destroyed after it.
    explicit AudioDriver(const char* name) {
        // Copied into a string because the pointer from getenv may no longer be good once setenv
        // has replaced the value.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (old_) setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }

private:
    // Empty when the variable was not set, so the destructor removes it instead of leaving an
    // empty value behind.
    std::optional<std::string> old_;
};

TEST(MixerAudioBackend, InvalidDriverGivesNullAndOneLogLine) {
    // With audio already running SDL would not look at the driver name, and the open would not
    // fail as the test needs.
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "audio already opened elsewhere in this process";
    AudioDriver driver("no_such_driver");
    LogCapture log;
    EXPECT_EQ(MixerAudioBackend::open(), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "a failed open must not leave audio initialised";
}

TEST(MixerAudioBackend, DummyDevicePlaysClipsAndCachesThem) {
    AudioDriver driver("dummy");
    auto opened = MixerAudioBackend::open();
    if (!opened) GTEST_SKIP() << "no dummy audio driver in this SDL build";
    auto& mixer = static_cast<MixerAudioBackend&>(*opened);

    auto clip = clipOf(0.05f);
    // The short clip plays once and the second voice loops it, so the two voices share one
    // converted copy and end at different times.
    const int a = mixer.play(*clip, 0.5f, false);
    ASSERT_NE(a, 0);
    EXPECT_TRUE(mixer.isPlaying(a));
    const int b = mixer.play(*clip, 1.0f, true);
    EXPECT_TRUE(mixer.isPlaying(b));
    EXPECT_EQ(mixer.cachedClipCount(), 1u) << "one conversion per clip";
    EXPECT_EQ(mixer.activeVoiceCount(), 2);
    mixer.setVoiceVolume(b, 0.3f);
    mixer.setMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 0.5f);

    // The dummy device consumes samples in real time: the short one ends, the loop goes on.
    for (int i = 0; i < 200 && mixer.isPlaying(a); ++i) SDL_Delay(10);
    // The wait above is limited to 2 s for a clip of 0.05 s, so a stuck voice fails here rather
    // than hanging the test.
    EXPECT_FALSE(mixer.isPlaying(a));
    EXPECT_TRUE(mixer.isPlaying(b));
    mixer.stop(b);
    EXPECT_FALSE(mixer.isPlaying(b));
    EXPECT_EQ(mixer.playCount(), 2);

    // A freed clip's chunk goes at the next update.
    clip.reset();
    // Both voices are over by now, so nothing but the cache could still need the chunk.
    mixer.update(0.0);
    EXPECT_EQ(mixer.cachedClipCount(), 0u);

    // Once on the device, a deferred clip gives its own samples back, keeps its length and makes
    // them again, the same, when asked.
    std::atomic<int> made{0};
    auto late = AudioClip::deferred("late", 4410, [&made] {
        ++made;
        return std::vector<float>(4410, 0.25f);
    });
    EXPECT_NE(mixer.play(*late, 1.0f, false), 0);
    for (int i = 0; i < 400 && mixer.cachedClipCount() == 0; ++i) {  // made on a worker, then converted
        SDL_Delay(5);
        mixer.update(0.0);
    }
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(late->made());
    EXPECT_EQ(late->frameCount(), 4410u);
    // The peak is worked out from the samples, so this call runs the maker a second time; the
    // count below goes from 1 to 2.
    EXPECT_FLOAT_EQ(late->peak(), 0.25f);
    EXPECT_EQ(made, 2);
    EXPECT_NE(mixer.play(*late, 1.0f, false), 0) << "played again from the device copy";

    // A stereo clip at another rate converts too.
    auto stereo = AudioClip::fromSamples("st", std::vector<float>(22050 * 2, 0.1f), 2, 22050);
    EXPECT_NE(mixer.play(*stereo, 1.0f, false), 0);
}

// What SDL's disk device wrote: every sample the mixer gave it, in order.
std::vector<int16_t> readPcm(const std::string& path) {
    std::vector<int16_t> pcm;
    // Reads samples in the machine's own byte order; a file that cannot be opened gives an empty
    // list, which the callers report as nothing having reached the device.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int16_t v;
        while (std::fread(&v, sizeof v, 1, f) == 1) pcm.push_back(v);
        std::fclose(f);
    }
    return pcm;
}

// A streamed clip plays from its stream a window at a time: the device receives exactly the
// stream's samples (once, or round and round when looping), and the clip is never held whole.
TEST(MixerAudioBackend, StreamedClipReachesTheDeviceAsItIsRead) {
    AudioDriver driver("disk");
    // The process id keeps test processes running side by side from writing into one file.
    const std::string path = (std::filesystem::temp_directory_path() / ("fb-disk-" + std::to_string(getpid()))).string();
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    constexpr int16_t kPeriod = 3000;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        // Each pass has to read its own output, not what the pass before it left.
        std::filesystem::remove(path);
        {
            // The backend lives in this inner block so that the device is closed and its file
            // complete before it is read below.
            auto opened = MixerAudioBackend::open();
            if (!opened) GTEST_SKIP() << "no disk audio driver in this SDL build";
            auto& mixer = static_cast<MixerAudioBackend&>(*opened);
            auto clip = countingClip(kPeriod);
            const int voice = mixer.play(*clip, 1.0f, loop);
            ASSERT_NE(voice, 0);
            EXPECT_TRUE(mixer.isPlaying(voice));
            EXPECT_EQ(mixer.activeVoiceCount(), 1);
            EXPECT_EQ(mixer.cachedClipCount(), 0u) << "no converted copy of a streamed clip";
            EXPECT_FALSE(clip->made());
            // Once: it ends after its length. Looping: it goes on past two rounds until stopped.
            for (int i = 0; i < 300 && mixer.isPlaying(voice); ++i) {
                SDL_Delay(5);
                mixer.update(0.0);
                // Six periods on disk are well over the two rounds compared later, which leaves
                // room for silence written before the voice began.
                if (loop && std::filesystem::exists(path) && std::filesystem::file_size(path) > 6 * kPeriod * sizeof(int16_t))
                    break;
            }
            // The one-time voice has to have ended by itself, and the looping one still to be
            // playing when the wait is broken off.
            EXPECT_EQ(mixer.isPlaying(voice), loop);
            mixer.stop(voice);
            EXPECT_FALSE(mixer.isPlaying(voice));
            EXPECT_EQ(mixer.activeVoiceCount(), 0);
        }
        const std::vector<int16_t> pcm = readPcm(path);
        // The device may write silence before the voice is mixed in; as the source gives no zeros,
        // the first other value has to be its first sample.
        const auto first = std::find_if(pcm.begin(), pcm.end(), [](int16_t v) { return v != 0; });
        ASSERT_NE(first, pcm.end()) << "nothing reached the device";
        const size_t start = static_cast<size_t>(first - pcm.begin()), rounds = loop ? 2 : 1;
        // Checked before the loop below, which indexes the samples directly.
        ASSERT_GE(pcm.size(), start + rounds * kPeriod);
        for (size_t i = 0; i < rounds * kPeriod; ++i)
            ASSERT_EQ(pcm[start + i], static_cast<int16_t>(i % kPeriod + 1)) << "sample " << i;
        // Skipped for the loop, which was stopped at an arbitrary point and so has no fixed end.
        if (!loop)
            EXPECT_TRUE(std::all_of(pcm.begin() + static_cast<std::ptrdiff_t>(start + kPeriod), pcm.end(),
                                    [](int16_t v) { return v == 0; }))
                << "silent once played out";
    }
    std::filesystem::remove(path);
    unsetenv("SDL_DISKAUDIOFILE");
}

// A held clip reaches the device once, whole, at its voice's volume as SDL scales it (0.25 is
// 8192; at half volume 4096), and a looping one round and round until stopped.
TEST(MixerAudioBackend, HeldClipReachesTheDeviceAtItsVolume) {
    AudioDriver driver("disk");
    const std::string path = (std::filesystem::temp_directory_path() / ("fb-disk-held-" + std::to_string(getpid()))).string();
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // 2205 frames are 0.05 s at 44100 a second.
    constexpr size_t kFrames = 2205;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        std::filesystem::remove(path);
        {
            auto opened = MixerAudioBackend::open();
            if (!opened) GTEST_SKIP() << "no disk audio driver in this SDL build";
            auto& mixer = static_cast<MixerAudioBackend&>(*opened);
            auto clip = AudioClip::fromSamples("held", std::vector<float>(kFrames, 0.25f), 1, 44100);
            const int voice = mixer.play(*clip, 0.5f, loop);
            ASSERT_NE(voice, 0);
            for (int i = 0; i < 300 && mixer.isPlaying(voice); ++i) {
                SDL_Delay(5);
                mixer.update(0.0);
                // Leaves the wait once more than three rounds' worth of samples is in the file, so
                // that two full rounds remain after any silence at the start.
                if (loop && std::filesystem::exists(path) && std::filesystem::file_size(path) > 3 * kFrames * sizeof(int16_t))
                    break;
            }
            EXPECT_EQ(mixer.isPlaying(voice), loop);
            mixer.stop(voice);
        }
        const std::vector<int16_t> pcm = readPcm(path);
        const auto first = std::find(pcm.begin(), pcm.end(), int16_t{4096});
        ASSERT_NE(first, pcm.end()) << "nothing reached the device at half volume";
        const auto heard = std::count(pcm.begin(), pcm.end(), int16_t{4096});
        // Anything but silence and 4096 would mean another volume, a ramp, or two copies mixed
        // over each other.
        EXPECT_EQ(std::count_if(pcm.begin(), pcm.end(), [](int16_t v) { return v != 0 && v != 4096; }), 0);
        if (loop) {
            EXPECT_GE(heard, static_cast<std::ptrdiff_t>(2 * kFrames)) << "went round more than once";
        } else {
            EXPECT_EQ(heard, static_cast<std::ptrdiff_t>(kFrames));
            // The count alone would also accept the clip broken up by silence, so the samples are
            // checked to follow one another from the first.
            EXPECT_TRUE(std::all_of(first, first + static_cast<std::ptrdiff_t>(kFrames), [](int16_t v) { return v == 4096; }))
                << "in one piece";
        }
    }
    std::filesystem::remove(path);
    unsetenv("SDL_DISKAUDIOFILE");
}

// The game makes its own sounds: playing them maps no mixer library and none of the decoders
// (MIDI synthesis and its sound servers, MOD, Ogg and Opus files) such a library brings. (FLAC,
// MP3 and Vorbis themselves come with SDL's PulseAudio client, through libsndfile.)
TEST(MixerAudioBackend, PlaysWithoutAMixerLibrary) {
    AudioDriver driver("dummy");
    auto opened = MixerAudioBackend::open();
    if (!opened) GTEST_SKIP() << "no dummy audio driver in this SDL build";
    auto clip = clipOf(0.05f);
    EXPECT_NE(opened->play(*clip, 1.0f, false), 0);
    // Read after a clip has been played, so a library loaded on first use would be listed too.
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    ASSERT_NE(maps, nullptr);
    std::string all;
    char buf[4096];
    // Collected into one string before the search, because a library's name could be split between
    // two reads.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, maps)) > 0;) all.append(buf, n);
    std::fclose(maps);
    for (const char* lib : {"libSDL2_mixer", "libfluidsynth", "libinstpatch", "libjack", "libmodplug", "libopusfile", "libvorbisfile"})
        EXPECT_EQ(all.find(lib), std::string::npos) << lib << " is mapped";
}

// A device at another rate than the stream's converts the clip whole instead, and plays it.
TEST(MixerAudioBackend, StreamedClipAtAnotherRateIsConvertedWhole) {
    AudioDriver driver("dummy");
    auto opened = MixerAudioBackend::open();
    if (!opened) GTEST_SKIP() << "no dummy audio driver in this SDL build";
    auto& mixer = static_cast<MixerAudioBackend&>(*opened);
    // 2205 frames at 22050 a second, or 0.1 s.
    auto clip = countingClip(2205, 22050);
    const int voice = mixer.play(*clip, 1.0f, false);
    ASSERT_NE(voice, 0);
    for (int i = 0; i < 200 && mixer.cachedClipCount() == 0; ++i) {  // prepared on a worker first
        SDL_Delay(5);
        mixer.update(0.0);
    }
    // The opposite of a stream at the device's own rate, for which the cache stays empty.
    EXPECT_EQ(mixer.cachedClipCount(), 1u);
    EXPECT_TRUE(mixer.isPlaying(voice));
    for (int i = 0; i < 200 && mixer.isPlaying(voice); ++i) {
        SDL_Delay(10);
        mixer.update(0.0);
    }
    EXPECT_FALSE(mixer.isPlaying(voice)) << "ends after its length";
}

TEST(MixerAudioBackend, DrivesAudioSourcesInAnEngine) {
    AudioDriver driver("dummy");
    auto opened = MixerAudioBackend::open();
    if (!opened) GTEST_SKIP() << "no dummy audio driver in this SDL build";
    EngineConfig cfg;
    // The engine takes the backend over and opened is empty from here on, so the last check goes
    // through engine.audio().
    cfg.audio = std::move(opened);
    Engine engine{std::move(cfg)};
    auto clip = clipOf(0.5f);
    SceneRegistry::add("AudioMixerT", [clip] {
        auto& src = GameObject::create("o").addComponent<AudioSource>();
        src.clip = clip;
        src.loop = true;
        src.playOnAwake = true;
    });
    engine.loadSceneNow("AudioMixerT");
    auto* src = GameObject::find("o")->getComponent<AudioSource>();
    engine.frame(kFrame);
    EXPECT_TRUE(src->isPlaying());
    src->setEnabled(false);
    EXPECT_FALSE(src->isPlaying());
    // A looping voice would not end by itself, so a count of 0 shows that disabling the source
    // reached the real backend.
    EXPECT_EQ(engine.audio().backend().activeVoiceCount(), 0);
}

}  // namespace
}  // namespace fb
