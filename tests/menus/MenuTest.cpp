/*
 * Runs the splash and menu scenes in a test harness and checks them as a player meets them: the
 * timed load, the counters, the buttons, the music and click players, the advert flag and the
 * two-press quit. A test usually loads a scene, steps frames until the moment of interest, then
 * reads widgets, stored settings and the audio backend. The music, sound and advert objects are
 * reached through static pointers that outlive a scene change, so several tests compare those
 * pointers before and after a load. Tests whose cases must not see each other's state build a new
 * harness for each case.
 */
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "menus/LoadingScene.h"
#include "menus/MenuController.h"
#include "menus/QuitManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "services/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/sound/GameSounds.h"
#include "services/MusicManager.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

class Menus : public GameFixture {
protected:
    // The splash switches the log off for the run; later tests still want it.
    ~Menus() override { Log::setEnabled(logWasOn_); }

    // Loading builds the objects and the step runs their first frame. Calling this again in a test
    // rebuilds the menu from the settings as they stand then.
    void openMenu() {
        h.loadScene(scene::Menu);
        h.step();
    }
    double now() { return h.engine().time().time(); }
    // The argument is a point on the game clock, not a length of time, so a second call goes on
    // from where the first ended. The small tolerance keeps rounding in the summed frame times
    // from adding one frame too many.
    void runUntil(double seconds) {
        while (now() < seconds - 1e-9) h.step();
    }
    // The tap goes through canvas and screen coordinates, so it lands on whatever lies at the
    // widget's centre. A failed ASSERT leaves this helper alone; the calling test goes on.
    void tapWidget(const std::string& name) {
        GameObject* o = named(name);
        ASSERT_NE(o, nullptr) << name;
        h.tap(h.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()));
    }
    // A lost object or label gives a text no label is expected to show, so the comparison fails
    // with a readable message and no null pointer is followed.
    static std::string labelText(const std::string& name) {
        GameObject* o = named(name);
        auto* l = o ? o->getComponent<Label>() : nullptr;
        return l ? l->text : std::string("<missing>");
    }
    // Objects already marked destroyed can still be in the engine's list, so they are left out;
    // otherwise a copy that had just removed itself would count as a second one.
    static int countNamed(const std::string& name) {
        int n = 0;
        for (auto& o : Engine::current().objects())
            if (!o->isDestroyed() && o->name() == name) ++n;
        return n;
    }
    // Voices are matched by clip name, whichever source plays them, so a second music player would
    // raise the count to 2.
    int musicVoices() {
        int n = 0;
        for (const auto& v : h.audio().playing())
            if (v.clipName == GameSounds::music()->name()) ++n;
        return n;
    }
    // Sharing its name with the namespace does no harm: in scene::Menu the lookup before ::
    // ignores functions.
    std::string scene() { return h.engine().activeSceneName(); }

private:
    // Read while the fixture is constructed, so it holds the state from before the test body loads
    // the splash; the destructor puts it back.
    bool logWasOn_ = Log::enabled();
};

// ---- the splash --------------------------------------------------------------------

TEST_F(Menus, SplashHoldsTenSecondsWhileTheMenuLoadsThenShowsIt) {
    h.loadScene(scene::Loading);
    EXPECT_FALSE(Log::enabled());  // switched off as the splash is created
    EXPECT_FALSE(h.settings().hasKey(key::GameNewLoad));
    h.step();
    EXPECT_EQ(get(key::GameNewLoad), 1);
    auto* loading = named("LoadingScene")->getComponent<LoadingScene>();

    // The checks at 3.9 and 5.0 seconds enclose the start of the load: no operation exists at the
    // first and one does at the second.
    runUntil(3.9);
    EXPECT_EQ(loading->async, nullptr);  // nothing loads during the first pause
    runUntil(5.0);
    ASSERT_NE(loading->async, nullptr);
    EXPECT_EQ(loading->async->sceneName, scene::Menu);
    EXPECT_FALSE(loading->async->allowSceneActivation);
    // With activation not allowed, the load waits at 0.9. The bar follows the clock instead: 5 of
    // 10 seconds gives a fill of 0.5 and the text 50%.
    EXPECT_FLOAT_EQ(loading->async->progress, 0.9f);
    EXPECT_NEAR(named("progressBar")->getComponent<Image>()->fillAmount, 0.5f, 0.01f);
    EXPECT_EQ(labelText("progressText"), "LOADING 50%");

    // Checking just before and just after ten seconds pins the moment of the switch to a window of
    // 0.2 seconds.
    runUntil(9.9);
    EXPECT_EQ(scene(), scene::Loading);
    EXPECT_FALSE(loading->async->allowSceneActivation);
    runUntil(10.1);
    EXPECT_EQ(scene(), scene::Menu);
    EXPECT_GE(h.engine().sceneLoadCount(), 2u);
}

TEST_F(Menus, PlayersMadeOnTheSplashCarryOnIntoTheMenuAndTheMenusCopiesGo) {
    h.loadScene(scene::Loading);
    h.step();
    MusicManager* music = MusicManager::instance;
    SoundController* sound = SoundController::Sound;
    AdsManager* ads = AdsManager::instance;
    ASSERT_TRUE(music && sound && ads);
    EXPECT_EQ(music->gameObject().name(), "MusicManager");

    runUntil(10.2);
    ASSERT_EQ(scene(), scene::Menu);
    // One more frame lets the copies that came with the menu remove themselves before they are
    // counted.
    h.step();
    EXPECT_EQ(MusicManager::instance, music);
    EXPECT_EQ(SoundController::Sound, sound);
    EXPECT_EQ(AdsManager::instance, ads);
    // The equal pointers above would not reveal a leftover copy, so the living objects are counted
    // by name as well.
    for (const char* name : {"MusicManager", "SoundController", "AdsManager"}) EXPECT_EQ(countNamed(name), 1) << name;
    EXPECT_TRUE(music->musicaBG->isPlaying());
    EXPECT_EQ(musicVoices(), 1);
}

TEST_F(Menus, BackKeyOnTheSplashNeitherQuitsNorStopsTheLoad) {
    h.loadScene(scene::Loading);
    h.step();
    // Two presses in a row would quit on the menu, so each moment gets two. 1.0 lies in the first
    // pause, and by 8.0 the loaded menu is waiting for activation.
    for (double t : {1.0, 4.5, 8.0}) {
        runUntil(t);
        h.pressKey(Key::Escape);
        h.pressKey(Key::Escape);
    }
    EXPECT_FALSE(h.engine().quitRequested());
    runUntil(10.2);
    EXPECT_EQ(scene(), scene::Menu);
}

// ---- the menu on arrival -------------------------------------------------------------

TEST_F(Menus, CountersShowTheStoredWinsAndCoins) {
    openMenu();
    EXPECT_EQ(labelText("playerWins"), "0");
    EXPECT_EQ(labelText("playerMoney"), "0");

    set(key::PlayerWins, 17);
    set(key::PlayerMoney, 12500);
    openMenu();
    EXPECT_EQ(labelText("playerWins"), "17");
    EXPECT_EQ(labelText("playerMoney"), "12500");
}

TEST_F(Menus, ArrivingResetsTheClocksAMatchMayHaveChanged) {
    // All three values differ from the ones expected below, so the checks pass only if arriving at
    // the menu writes them.
    Time::setTimeScale(0.0f);
    Time::setFixedDeltaTime(0.01f);
    Time::setTargetFrameRate(30);
    openMenu();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_EQ(Time::targetFrameRate(), 60);
}

TEST_F(Menus, InterstitialIsAskedForAndClearedOnlyWhenFlagged) {
    struct Case {
        bool stored;
        int value;
        int requests;
    };
    // A new harness for each case starts with its own settings and request count; with a shared
    // one, the request from the first case would still be counted in the later ones.
    for (const Case& c : {Case{true, 1, 1}, Case{false, 0, 0}, Case{true, 2, 0}, Case{true, 0, 0}}) {
        Harness fresh;
        if (c.stored) fresh.settings().setInt(key::MustShowInterAd, c.value);
        fresh.loadScene(scene::Menu);
        fresh.step();
        EXPECT_EQ(fresh.settings().hasKey(key::MustShowInterAd), c.stored) << c.value;
        // The fallback -1 tells a missing key from a stored 0. Stored 1 is answered and becomes 0,
        // stored 2 stays 2 without a request, and no key reads -1.
        EXPECT_EQ(fresh.settings().getInt(key::MustShowInterAd, -1), c.stored ? (c.value == 1 ? 0 : c.value) : -1);
        fresh.stepSeconds(2.5);  // the advert comes two seconds after the request
        ASSERT_NE(AdsManager::instance, nullptr);
        EXPECT_EQ(AdsManager::instance->interstitialRequests(), c.requests) << c.value;
    }
}

TEST_F(Menus, MusicStartsOnceAndKeepsPlayingAcrossScreens) {
    openMenu();
    ASSERT_NE(MusicManager::instance, nullptr);
    AudioSource* track = MusicManager::instance->musicaBG.get();
    ASSERT_TRUE(track && track->isPlaying());
    // The voice identifies one particular playback. The same number after a trip to another screen
    // means the track ran on, while a restart would show a different one.
    const int voice = track->mainVoice();

    for (const char* away : {scene::Config, scene::Sandbox}) {
        h.engine().loadScene(away);
        h.step(3);
        h.engine().loadScene(scene::Menu);
        h.step(3);
        ASSERT_EQ(scene(), scene::Menu);
        EXPECT_EQ(MusicManager::instance->musicaBG.get(), track) << away;
        EXPECT_EQ(track->mainVoice(), voice) << "restarted after " << away;
        EXPECT_EQ(musicVoices(), 1) << away;
    }
}

TEST_F(Menus, ASecondCopyOfEachSingleInstanceRemovesItself) {
    openMenu();
    MusicManager* music = MusicManager::instance;
    SoundController* sound = SoundController::Sound;
    AdsManager* ads = AdsManager::instance;
    // The id is compared besides the pointer, because a new object could be given the address of a
    // freed one.
    const uint64_t musicObject = music->gameObject().id();

    // Building the menu again brings fresh copies of all three.
    h.engine().loadScene(scene::Menu);
    h.step(2);
    EXPECT_EQ(MusicManager::instance, music);
    EXPECT_EQ(SoundController::Sound, sound);
    EXPECT_EQ(AdsManager::instance, ads);
    EXPECT_EQ(MusicManager::instance->gameObject().id(), musicObject);
    for (const char* name : {"MusicManager", "SoundController", "AdsManager"}) EXPECT_EQ(countNamed(name), 1) << name;
}

// ---- buttons -------------------------------------------------------------------------

TEST_F(Menus, ModeButtonsStoreTheModeClickAndLeave) {
    struct Case {
        const char* button;
        int gameMode, isTournament, isPenalty;
        const char* target;
    };
    const Case cases[] = {{object::SinglePlayerButton, 0, 0, 0, scene::Config},
                          {object::TwoPlayerButton, 1, 0, 0, scene::Config},
                          {object::TournamentButton, 0, 1, 0, scene::Config},
                          {object::PenaltyButton, 0, 0, 1, scene::Penalty}};
    for (const Case& c : cases) {
        // No mode stores 7, so a key that a button fails to write shows up. After TwoPlayerButton
        // the three must read 1, 0 and 0.
        for (const char* key : {key::GameMode, key::IsTournament, key::IsPenalty}) set(key, 7);
        openMenu();
        // Counted after the menu has opened, so that sounds started by the opening are not taken
        // for the click.
        const int plays = h.audio().playCount();
        tapWidget(c.button);
        EXPECT_EQ(h.audio().playCount(), plays + 1) << c.button << ": the click";
        EXPECT_EQ(get(key::GameMode), c.gameMode) << c.button;
        EXPECT_EQ(get(key::IsTournament), c.isTournament) << c.button;
        EXPECT_EQ(get(key::IsPenalty), c.isPenalty) << c.button;
        h.step();
        // Screens that are not built yet leave the player on the menu.
        EXPECT_EQ(scene(), SceneRegistry::contains(c.target) ? c.target : scene::Menu) << c.button;
    }
}

TEST_F(Menus, ADoubleTapOnAModeButtonLoadsOnce) {
    openMenu();
    auto* b = named(object::TwoPlayerButton)->getComponent<Button>();
    // Both clicks are made directly on the button with no step between them, so the second arrives
    // while the menu is still the active scene. The count may rise by one only.
    const uint64_t loads = h.engine().sceneLoadCount();
    b->click();
    b->click();
    h.step(3);
    EXPECT_EQ(scene(), scene::Config);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    EXPECT_EQ(get(key::GameMode), 1);
}

TEST_F(Menus, ShopCoinsAndQuitButtons) {
    openMenu();
    tapWidget(object::ShopButton);
    EXPECT_EQ(h.analytics().count("KORVEL_OpenSHOP"), 1u);
    h.step();
    EXPECT_EQ(scene(), SceneRegistry::contains(scene::Shop) ? scene::Shop : scene::Menu);

    // The menu is opened afresh before each button, since the previous one may have led to another
    // scene.
    openMenu();
    tapWidget("CoinsButton");
    h.step();
    EXPECT_EQ(scene(), SceneRegistry::contains(scene::BuyCoinPack) ? scene::BuyCoinPack : scene::Menu);
    EXPECT_FALSE(h.engine().quitRequested());

    openMenu();
    tapWidget("QuitButton");
    EXPECT_TRUE(h.engine().quitRequested());
}

TEST_F(Menus, PlaySfxSwapsTheClipButDoesNotCutAPlayingOne) {
    openMenu();
    auto* menu = named("MenuController")->getComponent<MenuController>();
    auto* source = menu->getComponent<AudioSource>();
    menu->playSfx(GameSounds::music());
    ASSERT_TRUE(source->isPlaying());
    // The voice taken here must survive the second call: the source then names the coins clip
    // while the sound already running goes on.
    const int voice = source->mainVoice();
    menu->playSfx(GameSounds::coins());
    EXPECT_EQ(source->clip, GameSounds::coins());
    EXPECT_EQ(source->mainVoice(), voice);
}

// ---- the click player ----------------------------------------------------------------

TEST_F(Menus, ClickPlaysOnTopAndMutingSilencesIt) {
    SoundController::click();  // no player yet: nothing happens
    EXPECT_EQ(h.audio().playCount(), 0);

    openMenu();
    SoundController* s = SoundController::Sound;
    ASSERT_NE(s, nullptr);
    AudioSource* src = s->audiosource.get();
    const int plays = h.audio().playCount();
    SoundController::click();
    EXPECT_EQ(h.audio().playCount(), plays + 1);
    EXPECT_EQ(src->oneShotCount(), 1);
    EXPECT_TRUE(s->isPlayingSound());
    // The newest voice is the last in the list, so the click is looked for at the back, behind the
    // music.
    EXPECT_EQ(h.audio().playing().back().clipName, GameSounds::click()->name());

    s->SoundOFF();
    EXPECT_TRUE(src->mute);
    s->SoundON();
    EXPECT_FALSE(src->mute);
    s->stopSound();
    EXPECT_FALSE(s->isPlayingSound());
}

// ---- the back key on the menu --------------------------------------------------------

TEST_F(Menus, TwoBackPressesWithinTwoSecondsQuit) {
    struct Case {
        int first, second;
        double gap;
        bool quits;
    };
    // The flag gives both the armed state after the gap and the outcome of the second press. A gap
    // of 1.9 is still armed, so the press quits; after 2.5 the press only arms again. Space counts
    // as a press just like Escape and Back.
    const Case cases[] = {{Key::Escape, Key::Escape, 1.0, true},
                          {Key::Escape, Key::Space, 1.9, true},
                          {Key::Back, Key::Escape, 0.1, true},
                          {Key::Escape, Key::Escape, 2.5, false},
                          {Key::Space, Key::Space, 3.0, false}};
    for (const Case& c : cases) {
        Harness fresh;
        fresh.loadScene(scene::Menu);
        fresh.step();
        auto* quit = named("QuitManager")->getComponent<QuitManager>();
        fresh.pressKey(c.first);
        EXPECT_TRUE(quit->isQuiting);
        fresh.stepSeconds(c.gap);
        // Still armed within the two seconds, disarmed after them.
        EXPECT_EQ(quit->isQuiting, c.quits) << "gap " << c.gap;
        fresh.pressKey(c.second);
        EXPECT_EQ(fresh.engine().quitRequested(), c.quits) << "gap " << c.gap;
        // A press after the two seconds counts as a first one again.
        if (!c.quits) {
            EXPECT_TRUE(quit->isQuiting) << "gap " << c.gap;
        }
    }
}

TEST_F(Menus, ASinglePressDisarmsAfterTwoSeconds) {
    openMenu();
    auto* quit = named("QuitManager")->getComponent<QuitManager>();
    ASSERT_FALSE(quit->isQuiting);
    h.pressKey(Key::Escape);
    EXPECT_TRUE(quit->isQuiting);
    // 1.9 seconds stays inside the limit and 0.2 more makes 2.1, just past it. Running out of time
    // must disarm without asking to quit.
    h.stepSeconds(1.9);
    EXPECT_TRUE(quit->isQuiting);
    h.stepSeconds(0.2);
    EXPECT_FALSE(quit->isQuiting);
    EXPECT_FALSE(h.engine().quitRequested());
}

}  // namespace
}  // namespace fb::test
