// Pausing the match and the match screen's own buttons, through the real "Game-c#" scene.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "ads/AdsManager.h"
#include "match/GlobalGameManager.h"
#include "match/PauseManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Time.h"
#include "platform/services/Log.h"
#include "scenes/sound/GameSounds.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

struct FakeBanner : BannerView {
    int shows = 0, hides = 0;
    void load() override {}
    void show() override { ++shows; }
    void hide() override { ++hides; }
    void destroy() override {}
};

class Pause : public GameFixture {
protected:
    std::shared_ptr<FakeBanner> banner = std::make_shared<FakeBanner>();

    // Opens the match, gives its advert manager a banner, and lets the clock run a little.
    void begin(int mode = 0) {
        set(key::GameMode, mode);
        open();
        ASSERT_NE(AdsManager::instance, nullptr);
        AdsManager::instance->networks.bannerView = banner;
        h.stepSeconds(2.0);
    }
    static PauseManager& pm() { return *named("PauseManager")->getComponent<PauseManager>(); }
    static G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }
    // Children of a panel by name: the pause panel's RestartBtn and MenuBtn share their names
    // with the end panel's.
    static GameObject* inPanel(const std::string& panel, const std::string& name) {
        for (Transform* c : named(panel)->transform().children())
            if (c->gameObject().name() == name) return &c->gameObject();
        return nullptr;
    }
    void tapOn(GameObject* o) {
        ASSERT_NE(o, nullptr);
        h.tap(h.screenOf(o->transform().position()));
    }
    // Taps the menu button, checking the flag for the menu's interstitial in the frame of the tap
    // (the menu consumes it as it opens).
    void leaveBy(GameObject* menuButton) {
        ASSERT_NE(menuButton, nullptr);
        const glm::vec2 at = h.screenOf(menuButton->transform().position());
        h.pointerDown(at);
        h.step();
        EXPECT_EQ(get(key::MustShowInterAd), 1);
        h.pointerUp(at);
        h.step();
    }
    void expectPaused(bool paused) {
        EXPECT_EQ(pm().isPaused, paused);
        EXPECT_EQ(pm().currentPage, paused ? PauseManager::PAUSE : PauseManager::PLAY);
        EXPECT_FLOAT_EQ(Time::timeScale(), paused ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(AudioListener::volume(), paused ? 0.0f : 1.0f);
        EXPECT_EQ(shown("pausePlane"), paused);
        EXPECT_EQ(shown(object::GrayBorders), paused);
        EXPECT_FALSE(shown(object::FormationPlane));
    }
};

TEST_F(Pause, BuiltHiddenAndRunning) {
    begin();
    expectPaused(false);
    EXPECT_FLOAT_EQ(pm().savedTimeScale, 0.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(Pause, EachInputPausesFreezesTheClockAndResumes) {
    enum Way { PKey, EscapeUp, Button };
    for (Way way : {PKey, EscapeUp, Button}) {
        SCOPED_TRACE(way);
        begin();
        const int shows = banner->shows, hides = banner->hides;
        switch (way) {
            case PKey: h.pressKey(Key::P); break;
            case EscapeUp:
                h.keyDown(Key::Escape);
                h.step();
                EXPECT_FALSE(pm().isPaused) << "Escape acts when released";
                h.keyUp(Key::Escape);
                h.step();
                break;
            case Button: tapOn(named(object::PauseBtn)); break;
        }
        expectPaused(true);
        EXPECT_FLOAT_EQ(pm().savedTimeScale, 1.0f);
        EXPECT_EQ(banner->shows, shows + 1);

        const std::string clock = textOf("timeText");
        const double levelTime = Time::timeSinceLevelLoad();
        h.stepSeconds(3.0);
        EXPECT_EQ(textOf("timeText"), clock);
        EXPECT_DOUBLE_EQ(Time::timeSinceLevelLoad(), levelTime);

        if (way == Button) {
            // The frame takes taps while paused: the pause button behind it is out of reach.
            tapOn(named(object::PauseBtn));
            EXPECT_TRUE(pm().isPaused);
        }
        switch (way) {
            case PKey: h.pressKey(Key::P); break;
            case EscapeUp: h.pressKey(Key::Escape); break;
            case Button: tapOn(inPanel("pausePlane", object::ResumeBtn)); break;
        }
        expectPaused(false);
        EXPECT_EQ(banner->hides, hides + 1);
        h.stepSeconds(2.0);
        EXPECT_NE(textOf("timeText"), clock);
    }
}

TEST_F(Pause, AnUnknownPageIsSetBackToPlay) {
    begin();
    pm().currentPage = 7;
    h.pressKey(Key::P);
    EXPECT_EQ(pm().currentPage, PauseManager::PLAY);
    EXPECT_FALSE(pm().isPaused);
    h.pressKey(Key::P);
    EXPECT_TRUE(pm().isPaused);
}

TEST_F(Pause, RestartReloadsRunningWithSoundAndAsksForAnAdvert) {
    begin();
    h.pressKey(Key::P);
    const uint64_t loads = h.engine().sceneLoadCount();
    tapOn(inPanel("pausePlane", object::RestartBtn));
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
    expectPaused(false);
    EXPECT_LT(Time::timeSinceLevelLoad(), 0.1);
    // No advert seen yet: one is due 2 s of game time later (none shown without a network).
    EXPECT_EQ(AdsManager::instance->interstitialRequests(), 0);
    h.stepSeconds(2.1);
    EXPECT_EQ(AdsManager::instance->interstitialRequests(), 1);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);

    h.pressKey(Key::R);  // the keyboard restart
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 2);
    EXPECT_EQ(h.engine().activeSceneName(), scene::Game);
}

TEST_F(Pause, RestartingWhilePausedStartsTheNewMatchUnpaused) {
    begin();
    h.pressKey(Key::P);
    const uint64_t loads = h.engine().sceneLoadCount();
    h.pressKey(Key::R);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    expectPaused(false);
}

TEST_F(Pause, MenuFromThePausePanelPaysTheWinRewardOnce) {
    begin();
    set(key::MustReward, 1);
    set(key::PlayerMoney, 5);
    h.pressKey(Key::P);
    const uint64_t loads = h.engine().sceneLoadCount();
    leaveBy(inPanel("pausePlane", object::MenuBtn));
    EXPECT_EQ(get(key::MustReward), 0);
    EXPECT_EQ(get(key::PlayerMoney), 25);
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    // A second later the menu is reloaded once, to show the new total, with the coins sound.
    h.stepSeconds(1.2);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 2);
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);
    const auto names = h.audio().playingClipNames();
    EXPECT_NE(std::find(names.begin(), names.end(), GameSounds::coins()->name()), names.end());
    h.stepSeconds(2.0);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 2);

    // Back to a match and to the menu again: nothing more to pay.
    open();
    h.stepSeconds(1.0);
    h.pressKey(Key::P);
    const uint64_t loads2 = h.engine().sceneLoadCount();
    tapOn(inPanel("pausePlane", object::MenuBtn));
    h.stepSeconds(2.0);
    EXPECT_EQ(get(key::PlayerMoney), 25);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads2 + 1);
}

TEST_F(Pause, MenuFromTheEndPanelAfterAWinPaysTheReward) {
    begin();
    set(key::PlayerMoney, 0);
    G::playerGoals = 2;
    G::opponentGoals = 1;
    controller().manageGameFinishState();
    ASSERT_EQ(get(key::MustReward), 1);
    ASSERT_TRUE(shown("gameStatusPlane"));
    // Never paused: leaving restores the saved time scale (0), and the menu sets it back to 1.
    leaveBy(controller().menuBtn.get());
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(get(key::MustReward), 0);
    const uint64_t loads = h.engine().sceneLoadCount();
    h.stepSeconds(1.2);
    EXPECT_EQ(get(key::PlayerMoney), 20);
    EXPECT_EQ(h.engine().sceneLoadCount(), loads + 1);
}

TEST_F(Pause, AfterTheFinalWhistlePausingDoesNothing) {
    begin();
    G::playerGoals = 1;
    controller().manageGameFinishState();
    const float scale = Time::timeScale();
    h.pressKey(Key::P);
    h.pressKey(Key::Escape);
    tapOn(named(object::PauseBtn));
    EXPECT_FALSE(pm().isPaused);
    EXPECT_EQ(pm().currentPage, PauseManager::PLAY);
    EXPECT_FALSE(shown("pausePlane"));
    EXPECT_TRUE(shown("gameStatusPlane"));
    EXPECT_FLOAT_EQ(Time::timeScale(), scale);
}

TEST_F(Pause, ContinueTournamentAsksForTheTournamentScreen) {
    set(key::IsTournament, 1);
    begin();
    G::playerGoals = 1;
    G::opponentGoals = 0;
    controller().manageGameFinishState();
    ASSERT_TRUE(shown(object::ContinueTournamentBtn));
    tapOn(controller().continueTournamentBtn.get());
    EXPECT_EQ(h.engine().activeSceneName(), scene::Tournament);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);  // the bracket is not left frozen
}

TEST_F(Pause, ARunStartedInTheMatchStillPaysTheWinReward) {
    set(key::PlayerMoney, 3);
    open();  // straight into the match: no splash or menu made the single instances
    h.stepSeconds(1.0);
    ASSERT_NE(AdsManager::instance, nullptr);
    G::playerGoals = 1;
    G::opponentGoals = 0;
    controller().manageGameFinishState();
    ASSERT_EQ(get(key::MustReward), 1);
    tapOn(controller().menuBtn.get());
    EXPECT_EQ(h.engine().activeSceneName(), scene::Menu);
    EXPECT_EQ(get(key::MustReward), 0);
    EXPECT_EQ(get(key::PlayerMoney), 23);
}

TEST_F(Pause, TheRewardStopsAtTheLargestBalance) {
    begin();
    set(key::MustReward, 1);
    set(key::PlayerMoney, INT_MAX - 5);  // the balance stops at its largest value
    h.pressKey(Key::P);
    tapOn(inPanel("pausePlane", object::MenuBtn));
    EXPECT_EQ(get(key::MustReward), 0);
    EXPECT_EQ(get(key::PlayerMoney), INT_MAX);
}

}  // namespace
}  // namespace fb::test
