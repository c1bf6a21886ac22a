/*
 * Connects the settings screen's controls to the settings store. Opening the screen copies the
 * stored values into the controls; from then on each handler writes its change to the store and
 * refreshes its label from what the store then holds, so there is no separate "apply" step. Volume
 * changes and the reset also pass the stored volumes on to the audio system. The reset takes two
 * steps: a panel is shown first, and its own button does the deleting.
 */
#include "menus/SettingsController.h"

#include <cmath>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/AimGuideSetting.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInputField.h"
#include "services/PlayerSettings.h"
#include "services/SavedGame.h"
#include "services/SoundController.h"

namespace fb {
namespace {

constexpr double kSoundClickSpacing = 0.2;  // real seconds between the clicks a moving sound slider makes
const char* kNameRule = "Up to 16 characters, in any script.";

SettingsStore& store() { return Engine::current().settings(); }

std::string percentText(int v) { return std::to_string(v) + "%"; }

// Rounds to the nearest whole per cent instead of cutting off: 79.6 becomes 80.
int percentOf(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void SettingsController::awake() {
    const SettingsStore& s = store();
    const int music = PlayerSettings::musicVolume(s), sound = PlayerSettings::soundVolume(s);
    // Set without notifying, so that filling in the sliders does not run the change handlers,
    // which would store the volumes again and sound a click as the screen opens.
    if (musicSlider) musicSlider->setValueWithoutNotify(static_cast<float>(music));
    if (soundSlider) soundSlider->setValueWithoutNotify(static_cast<float>(sound));
    if (musicValue) musicValue->text = percentText(music);
    if (soundValue) soundValue->text = percentText(sound);
    if (nameField) nameField->text = PlayerSettings::playerName(s);
    if (nameNote) nameNote->text = kNameRule;
    if (tutorialNote) tutorialNote->text = "";
    showAimGuideChoice();
    if (GameObject* panel = resetConfirm.get()) panel->setActive(false);
}

void SettingsController::update() {
    if (!Input::getKeyDown(Key::Escape)) return;
    GameObject* panel = resetConfirm.get();
    if (panel && panel->activeSelf())
        CancelReset();
    else
        BtnBack();
}

// The label is read back from the store after the write, so it shows the volume as stored and not
// the raw slider position.
void SettingsController::setMusicVolume(float percent) {
    const int v = percentOf(percent);
    PlayerSettings::setMusicVolume(store(), v);
    PlayerSettings::applyVolumes(store(), Engine::current().audio());
    if (musicValue) musicValue->text = percentText(PlayerSettings::musicVolume(store()));
}

void SettingsController::setSoundVolume(float percent) {
    const int v = percentOf(percent);
    PlayerSettings::setSoundVolume(store(), v);
    PlayerSettings::applyVolumes(store(), Engine::current().audio());
    if (soundValue) soundValue->text = percentText(PlayerSettings::soundVolume(store()));
    // A click at the new volume, so the player hears it; a few a second while the handle moves.
    const double now = Time::realtimeSinceStartup();
    // The negative start value lets the first change click at once. Changes at 1.00, 1.10 and 1.25
    // s click at 1.00 and 1.25, as the second comes too soon after the first. The volume is
    // applied before this point, so the click is heard at the new level.
    if (lastSoundClick_ < 0.0 || now - lastSoundClick_ >= kSoundClickSpacing) {
        lastSoundClick_ = now;
        SoundController::click();
    }
}

void SettingsController::chooseAimGuide(int value) {
    SoundController::click();
    // Checked before the cast, so a button bound to a number outside 0 to 2 stores nothing. The
    // test relies on Never and AgainstEasy staying the lowest and highest values of the enum.
    if (value < static_cast<int>(AimGuideChoice::Never) || value > static_cast<int>(AimGuideChoice::AgainstEasy)) return;
    storeAimGuide(store(), static_cast<AimGuideChoice>(value));
    showAimGuideChoice();
}

void SettingsController::showAimGuideChoice() {
    const int chosen = static_cast<int>(storedAimGuide(store()));
    // A button's place in the list is the value it stands for, so reordering the list would
    // highlight the wrong choice. If the stored value matches no place, all the buttons get the
    // other tint.
    for (size_t i = 0; i < aimGuideChoices.size(); ++i)
        if (Button* b = aimGuideChoices[i].get()) b->color = static_cast<int>(i) == chosen ? chosenTint : otherTint;
}

void SettingsController::nameEdited(const std::string& text) {
    if (PlayerSettings::setPlayerName(store(), text)) {
        if (nameNote) nameNote->text = kNameRule;
    } else if (nameNote) {
        nameNote->text = "That name cannot be used: letters and signs only, up to 16.";
    }
    // The field shows what is stored: the name without the spaces at its ends, or the last good one.
    if (nameField) nameField->text = PlayerSettings::playerName(store());
}

void SettingsController::ReplayTutorial() {
    SoundController::click();
    store().setInt(key::FirstMatchTutorial, 1);
    if (tutorialNote) tutorialNote->text = "The tutorial opens your next match against the computer.";
}

void SettingsController::AskReset() {
    SoundController::click();
    if (GameObject* panel = resetConfirm.get()) panel->setActive(true);
}

void SettingsController::CancelReset() {
    SoundController::click();
    if (GameObject* panel = resetConfirm.get()) panel->setActive(false);
}

void SettingsController::ConfirmReset() {
    SoundController::click();
    // The reset comes before the volumes are applied, so the audio system follows what the store
    // holds afterwards and not the levels from before.
    SavedGame::reset(store());
    PlayerSettings::applyVolumes(store(), Engine::current().audio());
    SceneManager::loadScene(scene::Menu);
}

void SettingsController::BtnBack() {
    SoundController::click();
    SceneManager::loadScene(scene::Menu);
}

}  // namespace fb
