#include "match/PauseManager.h"

#include <string>

#include "ads/AdsManager.h"
#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/MatchLink.h"
#include "pieces/IngameFormation.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {

void PauseManager::show(const ObjectRef& r, bool on) {
    if (GameObject* o = r.get()) o->setActive(on);
}

void PauseManager::awake() {
    isPaused = false;
    // A scene left while paused must not stay frozen.
    Time::setTimeScale(1.0f);
    // A physics step of 0.02 is 50 steps per second of game time.
    Time::setFixedDeltaTime(0.02f);
    AudioListener::setVolume(1.0f);  // likewise for the sound (R reloads without unpausing)
    show(pausePlane, false);
    show(grayBorders, false);
    if (formationPlane) {
        show(formationPlane, false);
        show(grayBorders, false);
    }
}

void PauseManager::update() {
    touchManager();
    // After the final whistle there is nothing to pause: the result panel stays as it is.
    if ((Input::getKeyDown(Key::P) || Input::getKeyUp(Key::Escape)) && !GlobalGameManager::gameIsFinished)
        togglePause();
}

void PauseManager::lateUpdate() {
    // R is read after the frame's updates and sequences, so that a whistle in this very frame is seen.
    if (!Input::getKeyDown(Key::R)) return;
    if (GlobalGameManager::link) return;  // online, a new match is a rematch both players agree to
    // A tournament match is recorded in the bracket at its whistle (or sent to a shoot-out); played
    // again it would be counted twice, so its end panel only leads on.
    const bool tournament = GlobalGameManager::gameMode == 0 &&
                            Engine::current().settings().getInt(key::IsTournament, 0) == 1;
    if (GlobalGameManager::gameIsFinished && tournament) return;
    SceneManager::loadScene(SceneManager::activeSceneName());
}

void PauseManager::togglePause() {
    // An online match runs on for the other player: the link offers to leave it instead.
    if (GlobalGameManager::link) {
        GlobalGameManager::link->pauseAsked();
        return;
    }
    switch (currentPage) {
        case PLAY: PauseGame(); break;
        case PAUSE: UnPauseGame(); break;
        default: currentPage = PLAY; break;
    }
}

void PauseManager::touchManager() {
    if (!Input::getMouseButtonDown(0)) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    const auto hit = Physics::raycast(cam->screenPointToRay(Input::mousePosition()));
    if (!hit) return;
    const std::string& name = hit->gameObject().name();
    SettingsStore& store = Engine::current().settings();

    if (MatchLink* link = GlobalGameManager::link) {
        // Online: no pause, no formation panel (the other machine could not follow a change
        // made here); the end panel's buttons ask for a rematch or leave.
        if (name == object::PauseBtn) link->pauseAsked();
        else if (name == object::RestartBtn) link->rematchAsked();
        else if (name == object::MenuBtn) link->leaveAsked();
        return;
    }
    if (name == object::PauseBtn || name == object::ResumeBtn) {
        if (!GlobalGameManager::gameIsFinished) togglePause();
    } else if (name == object::RestartBtn) {
        UnPauseGame();
        AdsManager::verifyShowIntersticialAdsIfAny();
        SceneManager::loadScene(SceneManager::activeSceneName());
    } else if (name == object::MenuBtn) {
        store.setInt(key::MustShowInterAd, 1);
        UnPauseGame();
        SceneManager::loadScene(scene::Menu);
        // The win reward is paid once: the coins and the cleared flag are one commit, so a kill
        // between them can neither pay twice nor lose the reward. Unpaid, the flag stays due.
        if (store.getInt(key::MustReward, 0) == 1)
            store.transaction([&] {
                if (AdsManager::rewardPlayerIfAny()) store.setInt(key::MustReward, 0);
            });
    } else if (name == object::ContinueTournamentBtn) {
        UnPauseGame();
        SceneManager::loadScene(scene::Tournament);
    } else if ((name == object::P1NewFormationButton || name == object::P2NewFormationButton) &&
               !GlobalGameManager::gameIsFinished) {
        IngameFormation::formationChangeRequestID = name[1] == '1' ? 1 : 2;
        show(formationPlane, true);
        show(grayBorders, true);
    } else if (name == object::BtnDone) {
        show(formationPlane, false);
        show(grayBorders, false);
    }
}

void PauseManager::PauseGame() {
    Log::info("Game is Paused...");
    isPaused = true;
    // Must be read before the scale is set to 0, or resuming would restore 0. A second call while
    // paused would do the same damage; togglePause avoids it by pausing only from PLAY.
    savedTimeScale = Time::timeScale();
    Time::setTimeScale(0.0f);
    AudioListener::setVolume(0.0f);
    show(pausePlane, true);
    show(grayBorders, true);
    currentPage = PAUSE;
    AdsManager::showBannerIfAny();
}

void PauseManager::UnPauseGame() {
    Log::info("Unpause");
    isPaused = false;
    // Restores the earlier scale and not a fixed 1: a match running at 0.5 resumes at 0.5.
    Time::setTimeScale(savedTimeScale);
    AudioListener::setVolume(1.0f);
    show(pausePlane, false);
    show(grayBorders, false);
    // Also closes a formation panel left open, since it shares grayBorders with the pause panel
    // and would otherwise stay up without its frame.
    if (formationPlane) {
        show(formationPlane, false);
        show(grayBorders, false);
    }
    currentPage = PLAY;
    AdsManager::hideBannerIfAny();
}

}  // namespace fb
