/*
 * Runs the screen where a match is set up: counters pick entries from lists, and labels, pictures,
 * bars and lock markers follow them. awake() decides from the stored settings which choosers are
 * visible and draws the starting choice. An arrow handler then moves one counter, has
 * fixCounterLengths() bring it back into its list, and redraws what depends on it. update() reads
 * the markers' active flags to show or hide the start button, so the markers link the lock checks
 * to the start. The choices reach the settings store only in BtnStart(), which also picks the next
 * scene.
 */
#include "menus/ConfigController.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "services/SceneFlow.h"
#include "services/SoundController.h"
#include "pieces/FormationManager.h"
#include "pieces/PressPulse.h"
#include "pieces/TeamsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace fb {
namespace {

void setShown(ObjectRef ref, bool on) {
    if (GameObject* o = ref.get()) o->setActive(on);
}

// An index outside the list leaves the label's old text standing; this covers an empty list too,
// where wrap() settles the counter on 0.
void setText(const Ref<Label>& label, const std::vector<std::string>& list, int index) {
    if (label && index >= 0 && index < static_cast<int>(list.size())) label->text = list[static_cast<size_t>(index)];
}

// Keeps a counter inside a list of `length` entries, wrapping at both ends.
void wrap(int& counter, size_t length) {
    // The length becomes signed before the subtraction, so an empty list gives -1 and not a huge
    // unsigned number. With 5 entries, 5 wraps to 0 and -1 to 4; with none, std::max turns the -1
    // into 0.
    const int last = static_cast<int>(length) - 1;
    if (counter > last) counter = 0;
    if (counter < 0) counter = std::max(last, 0);
}

}  // namespace

void ConfigController::awake() {
    SettingsStore& store = Engine::current().settings();
    // Only 1 means a tournament; any other stored value is a single match.
    isTournamentMode = store.getInt(key::IsTournament, 0);
    if (isTournamentMode == 1) {
        if (store.getInt(key::TournamentLevel, 0) >= 1) {
            // A tournament already under way goes straight back to its bracket.
            SceneManager::loadScene(scene::Tournament);
            // The labels, locks and banner below are skipped, since the bracket replaces this
            // screen.
            return;
        }
        setShown(p2TeamSel, false);
        setShown(p2FormationSel, false);
    }
    // Two people need no computer.
    if (store.getInt(key::GameMode, 0) == 1) setShown(levelSel, false);
    // Online each player picks their own side; the host also the length.
    onlineSetup = store.getInt(key::OnlineSetup, 0);
    if (onlineSetup == key::OnlineHosting || onlineSetup == key::OnlineJoining) {
        // The run values are cleared on entry, after the setup kind has been copied to the member.
        // BtnStart() later writes OnlineSetupDone as a run value, so the clearing has to come
        // first.
        store.clearRunValues();
        setShown(p2TeamSel, false);
        setShown(p2FormationSel, false);
        setShown(levelSel, false);
        if (onlineSetup == key::OnlineJoining) setShown(timeSel, false);
    } else {
        // Any other stored value counts as offline, so the rest of the class can simply test for
        // onlineSetup != 0.
        onlineSetup = 0;
    }

    // The resting scales must be read before the first pulse changes them, because pulse() resets
    // the pictures to these values.
    for (int side = 0; side < 2; ++side)
        if (Image* pic = (side == 0 ? p1Team : p2Team).get()) restScale_[side] = pic->transform().localScale();

    setText(p1FormationLabel, availableFormations, p1FormationCounter);
    UpdateP1Sets();
    // The markers are set here so that the first update() already judges the start button by the
    // starting teams and formations, not by how the scene left the markers.
    checkTeamLockState(p1TeamLock, p1TeamCounter);
    checkFormationLockState(p1FormationLock, p1FormationCounter);

    setText(p2FormationLabel, availableFormations, p2FormationCounter);
    UpdateP2Sets();
    checkTeamLockState(p2TeamLock, p2TeamCounter);
    checkFormationLockState(p2FormationLock, p2FormationCounter);

    setText(gameTimeLabel, availableTimes, timeCounter);
    setText(levelLabel, availableLevels, levelCounter);

    if (!AdsManager::onHuaweiStore()) AdsManager::showBannerIfAny();
}

void ConfigController::update() {
    if (Input::getKeyDown(Key::Escape)) SceneManager::loadScene(onlineSetup != 0 ? scene::Online : scene::Menu);

    // A marker's own flag counts, so a lock inside a hidden chooser still holds the start back
    // (online the other side is the other player's to choose).
    bool anyLock = false;
    for (ObjectRef lock : onlineSetup != 0 ? std::vector<ObjectRef>{p1TeamLock, p1FormationLock}
                                           : std::vector<ObjectRef>{p1TeamLock, p2TeamLock, p1FormationLock, p2FormationLock})
        if (GameObject* o = lock.get(); o && o->activeSelf()) anyLock = true;
    // The button should be active exactly when nothing is locked, so equal flags mean it is in the
    // wrong state; setActive() is called only then, not on every frame.
    if (GameObject* start = startButton.get(); start && start->activeSelf() == anyLock) start->setActive(!anyLock);
}

void ConfigController::changeTeam(int side, int step) {
    SoundController::click();
    int& counter = side == 0 ? p1TeamCounter : p2TeamCounter;
    counter += step;
    // counter refers to the member itself, so the wrapping done on the members is seen through it.
    // It must happen before the counter is used as an index: at 0, a step of -1 gives -1, which
    // becomes the last team.
    fixCounterLengths();
    Ref<Image>& picture = side == 0 ? p1Team : p2Team;
    // After the wrapping the counter cannot be negative, so the upper bound is enough; it fails
    // only when the list is empty, and the picture then stays as it is.
    if (picture && counter < static_cast<int>(availableTeams.size()))
        picture->texture = availableTeams[static_cast<size_t>(counter)];
    if (side == 0)
        UpdateP1Sets();
    else
        UpdateP2Sets();
    checkTeamLockState(side == 0 ? p1TeamLock : p2TeamLock, counter);
    pulse(side);
}

void ConfigController::changeFormation(int side, int step) {
    SoundController::click();
    int& counter = side == 0 ? p1FormationCounter : p2FormationCounter;
    counter += step;
    fixCounterLengths();
    setText(side == 0 ? p1FormationLabel : p2FormationLabel, availableFormations, counter);
    checkFormationLockState(side == 0 ? p1FormationLock : p2FormationLock, counter);
}

void ConfigController::pulse(int side) {
    Image* picture = (side == 0 ? p1Team : p2Team).get();
    if (!picture) return;
    // The old sequence is stopped before the scale is reset; left running, it could go on writing
    // its own scale over the new pulse. Only x and y go back to rest, z keeps its current value.
    stopSequence(pulses_[side]);
    Transform& t = picture->transform();
    t.setLocalScale({restScale_[side].x, restScale_[side].y, t.localScale().z});
    pulses_[side] = startSequence(animateButton(picture->gameObject()));
}

void ConfigController::p1TBR() { changeTeam(0, +1); }
void ConfigController::p2TBR() { changeTeam(1, +1); }
void ConfigController::p1TBL() { changeTeam(0, -1); }
void ConfigController::p2TBL() { changeTeam(1, -1); }
void ConfigController::p1FBR() { changeFormation(0, +1); }
void ConfigController::p2FBR() { changeFormation(1, +1); }
void ConfigController::p1FBL() { changeFormation(0, -1); }
void ConfigController::p2FBL() { changeFormation(1, -1); }

// Lengths and levels have no lock markers, so these four handlers only move the counter, wrap it
// and rewrite the label.
void ConfigController::durationBtnRight() {
    SoundController::click();
    ++timeCounter;
    fixCounterLengths();
    setText(gameTimeLabel, availableTimes, timeCounter);
}

void ConfigController::durationBtnLeft() {
    SoundController::click();
    --timeCounter;
    fixCounterLengths();
    setText(gameTimeLabel, availableTimes, timeCounter);
}

void ConfigController::levelBtnRight() {
    SoundController::click();
    ++levelCounter;
    fixCounterLengths();
    setText(levelLabel, availableLevels, levelCounter);
}

void ConfigController::levelBtnLeft() {
    SoundController::click();
    --levelCounter;
    fixCounterLengths();
    setText(levelLabel, availableLevels, levelCounter);
}

void ConfigController::BtnStart() {
    SoundController::click();
    SettingsStore& store = Engine::current().settings();
    if (onlineSetup != 0) {
        store.transaction([&] {
            store.setInt(key::PlayerFormation, p1FormationCounter);
            store.setInt(key::PlayerFlag, p1TeamCounter);
            // The joining player's own timeCounter is not stored, as the length chooser is hidden
            // from them.
            if (onlineSetup == key::OnlineHosting) store.setInt(key::GameTime, timeCounter);
        });
        // Passes on whether this was a hosting or a joining setup; it is set before the scene
        // change so that the online screen can find it.
        store.setRunInt(key::OnlineSetupDone, onlineSetup);
        SceneManager::loadScene(scene::Online);
        return;
    }
    store.transaction([&] {
        store.setInt(key::PlayerFormation, p1FormationCounter);
        store.setInt(key::PlayerFlag, p1TeamCounter);
        // The second side's choice goes under both the Player2 and the Opponent keys, whatever the
        // game mode. In a tournament its choosers are hidden, yet their counters are written all
        // the same.
        store.setInt(key::Player2Formation, p2FormationCounter);
        store.setInt(key::Player2Flag, p2TeamCounter);
        store.setInt(key::OpponentFormation, p2FormationCounter);
        store.setInt(key::OpponentFlag, p2TeamCounter);
        store.setInt(key::GameTime, timeCounter);
        // Only a chooser the player saw sets the level; a two-player match leaves it as it was.
        if (GameObject* sel = levelSel.get(); sel && sel->activeSelf()) store.setInt(key::CpuLevel, levelCounter);
    });
    // The settings are committed before the next scene is asked for. Only the value 1 leads to the
    // bracket, matching the test in awake().
    SceneFlow::PreloadScene(isTournamentMode == 1 ? scene::Tournament : scene::Game);
}

// Takes the same way out as Escape in update(), and stores none of the choices made here.
void ConfigController::BtnBack() {
    SoundController::click();
    SceneManager::loadScene(onlineSetup != 0 ? scene::Online : scene::Menu);
}

void ConfigController::OpenBuyTeamsScene() { SceneManager::loadScene(scene::ShopTeam); }
void ConfigController::OpenBuyFormationScene() { SceneManager::loadScene(scene::ShopFormation); }

void ConfigController::playSfx(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = getComponent<AudioSource>();
    if (!src) return;
    src->clip = clip;
    if (!src->isPlaying()) src->play();
}

// Of the team's settings, x drives the power bar and y the time bar; a value of 7 with the divider
// at 10 fills 0.7 of the bar. The divider must not be 0, and a table value above it would leave
// the 0..1 range.
void ConfigController::UpdateP1Sets() {
    const glm::vec4 s = TeamsManager::getTeamSettings(p1TeamCounter);
    if (p1PowerBar) p1PowerBar->setValue(s.x / static_cast<float>(barScaleDivider));
    if (p1TimeBar) p1TimeBar->setValue(s.y / static_cast<float>(barScaleDivider));
}

void ConfigController::UpdateP2Sets() {
    const glm::vec4 s = TeamsManager::getTeamSettings(p2TeamCounter);
    if (p2PowerBar) p2PowerBar->setValue(s.x / static_cast<float>(barScaleDivider));
    if (p2TimeBar) p2TimeBar->setValue(s.y / static_cast<float>(barScaleDivider));
}

// The w setting marks a free team and must be exactly 1. Otherwise the shop entry is read from the
// store on every call, so a purchase counts at the next check. A missing marker is tolerated: the
// state is still logged, but nothing holds the start button back.
void ConfigController::checkTeamLockState(ObjectRef lockMarker, int n) {
    const float free = TeamsManager::getTeamSettings(n).w;
    GameObject* marker = lockMarker.get();
    Log::info((marker ? marker->name() : std::string()) + " (" + std::to_string(n) + ") state is: " + formatNumber(free));
    if (free == 1.0f) {
        if (marker) marker->setActive(false);
    } else if (Engine::current().settings().getInt(key::shopTeam(n), 0) == 1) {
        Log::info("Player has already purchased this team!");
        if (marker) marker->setActive(false);
    } else if (marker) {
        marker->setActive(true);
    }
}

void ConfigController::checkFormationLockState(ObjectRef lockMarker, int n) {
    // Formations keep their free mark in y, where teams keep it in w.
    const float free = FormationManager::getFormationInfo(n).y;
    GameObject* marker = lockMarker.get();
    Log::info((marker ? marker->name() : std::string()) + " (" + std::to_string(n) + ") state is: " + formatNumber(free));
    if (free == 1.0f) {
        if (marker) marker->setActive(false);
    } else if (Engine::current().settings().getInt(key::shopFormation(n), 0) == 1) {
        Log::info("Player has already purchased this formation!");
        if (marker) marker->setActive(false);
    } else if (marker) {
        marker->setActive(true);
    }
}

// All six counters are wrapped whichever one moved; those already in range stay unchanged, so any
// arrow handler can call this.
void ConfigController::fixCounterLengths() {
    wrap(p1TeamCounter, availableTeams.size());
    wrap(p2TeamCounter, availableTeams.size());
    wrap(p1FormationCounter, availableFormations.size());
    wrap(p2FormationCounter, availableFormations.size());
    wrap(timeCounter, availableTimes.size());
    wrap(levelCounter, availableLevels.size());
}

Sequence ConfigController::animateButton(ObjectRef widget) {
    return pressPulse(widget, buttonAnimationSpeed, canTap);
}

}  // namespace fb
