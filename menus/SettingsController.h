#pragma once
// The settings screen: music and sound volumes, the aim guide, the player's name, the tutorial
// again, and the reset of the saved game behind a confirmation. Every change is stored at once;
// the volumes are heard at once too.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Color.h"

namespace fb {

class Button;
class Label;
class Slider;
class TextInputField;

class SettingsController : public Component {
public:
    FB_CLONEABLE(SettingsController)

    Ref<Slider> musicSlider, soundSlider;  ///< 0 to 100
    Ref<Label> musicValue, soundValue;     ///< "80%"
    /// The aim guide's choices, indexed by the stored value (0 never, 1 always, 2 against EASY).
    std::vector<Ref<Button>> aimGuideChoices;
    Ref<TextInputField> nameField;
    Ref<Label> nameNote;      ///< under the name: the rule, or why a name was not taken
    Ref<Label> tutorialNote;  ///< says the tutorial will open the next match
    ObjectRef resetConfirm;   ///< the confirmation panel, hidden until asked
    Color chosenTint = Color::white();
    Color otherTint = Color(0.5f, 0.52f, 0.58f, 1.0f);

    /// The slider moved: stores the volume (per cent) and applies it.
    void setMusicVolume(float percent);
    void setSoundVolume(float percent);
    /// Stores the aim guide's choice by its stored value.
    void chooseAimGuide(int value);
    /// The name's edit ended: stores it, or says why not and shows the stored one again.
    void nameEdited(const std::string& text);
    /// The next match against the computer opens with the tutorial again.
    void ReplayTutorial();
    /// Shows the confirmation of the reset; only its RESET deletes anything.
    void AskReset();
    void ConfirmReset();
    void CancelReset();
    /// Back to the menu (the back key too; with the confirmation open, it closes that first).
    void BtnBack();

protected:
    void awake() override;
    void update() override;

private:
    void showAimGuideChoice();
    double lastSoundClick_ = -1.0;
};

}  // namespace fb
