// "Settings-c#": the music and sound volumes, the aim guide, the player's name, the tutorial again
// and the reset of the saved game (behind a confirmation), on the shop screens' backdrop.
#include <string>

#include "menus/SettingsController.h"
#include "names/ObjectNames.h"
#include "pieces/AimGuideSetting.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInputField.h"
#include "scenes/ShopKit.h"
#include "scenes/ShopScenes.h"
#include "services/PlayerSettings.h"

namespace fb {
namespace {
using namespace shopkit;
using glm::vec2;

constexpr float kCaptionX = -410.0f;  // left edge of the row captions
constexpr float kControlX = 70.0f;    // centre of the sliders, the choices and the name field
constexpr float kControlWidth = 440.0f;
// Button colours come in pairs, a lighter and a deeper shade that are passed to textButton
// together. Blue marks ordinary choices, red the reset, and grey the ways back out.
const Color kBlue = Color::rgb8(74, 104, 150), kBlueDeep = Color::rgb8(38, 56, 88);
const Color kRed = Color::rgb8(200, 78, 64), kRedDeep = Color::rgb8(128, 36, 34);
const Color kGrey = Color::rgb8(90, 102, 124), kGreyDeep = Color::rgb8(52, 60, 78);

Label& caption(const std::string& name, float y, const std::string& text, GameObject* parent) {
    // Labels are placed by their centre, so half of the 220 width is added to put the left edge on
    // kCaptionX: the centre is -300 and the text starts at -410. Changing the width means changing
    // the 110 with it.
    Label& l = label(name, {kCaptionX + 110.0f, y}, {220, 40}, text, 26, kText, parent);
    l.alignment = TextAlign::Left;
    return l;
}

// Small explanatory text under a control: it starts as a normal label and then loses the bold face
// and the shadow. The width goes 60 past the controls on each side, since these sentences are
// longer than a control is wide.
Label& hint(const std::string& name, float y, const std::string& text, GameObject* parent) {
    Label& l = label(name, {kControlX, y}, {kControlWidth + 120, 26}, text, 18, kDim, parent);
    l.bold = false;
    l.shadowColor.reset();
    return l;
}

// A volume row: caption, a gold bar in a rounded groove with a round handle, and the per cent.
Slider& volumeRow(const std::string& name, const char* sliderName, float y, const std::string& text,
                  Label*& value, GameObject* parent) {
    caption(name + " caption", y, text, parent);
    // The groove is a separate picture made before the slider, and the slider's own track is clear
    // so that it shows through. Both use the same centre and kControlWidth, so they must be moved
    // or resized together.
    image(name + " groove", {kControlX, y}, {kControlWidth, 18},
          plate({static_cast<int>(kControlWidth), 18}, 9, Color::rgb8(14, 18, 24), Color::rgb8(24, 30, 40), kPanelEdge, 2),
          parent);
    auto& s = node(sliderName, {kControlX, y}, parent).addComponent<Slider>();
    s.size = {kControlWidth, 38};
    s.minValue = 0;
    s.maxValue = static_cast<float>(PlayerSettings::kFullVolume);
    // The slider moves in whole steps from 0 to kFullVolume, so the listeners get whole numbers
    // although the value arrives as a float.
    s.wholeNumbers = true;
    s.trackThickness = 0.26f;
    s.trackColor = Color::clear();
    s.fillColor = kGold;
    s.handleWidth = 38;
    // A corner radius of half the 38-unit side turns the square plate into a circle.
    s.handleTexture = plate({38, 38}, 19, Color::rgb8(255, 250, 236), Color::rgb8(210, 200, 180), kGoldDark, 2);
    // Hands the label back through the reference parameter, as the return value is already the
    // slider. It sits 70 past the slider's right end, at x 360. The "100%" is only the starting
    // text.
    value = &label(name + " value", {kControlX + kControlWidth * 0.5f + 70.0f, y}, {110, 36}, "100%", 26, kGold, parent);
    return s;
}

// Everything of the confirmation panel draws and catches the pointer above the screen.
void onTop(GameObject& o) {
    // Walks the whole subtree and gives every widget on every object the same order, including
    // those textButton creates, which the panel code never sees directly.
    for (Widget* w : o.getComponents<Widget>()) w->sortingOrder = 10;
    for (Transform* child : o.transform().children()) onTop(child->gameObject());
}

GameObject& confirmPanel(SettingsController* c) {
    auto& root = node(object::ResetConfirmPanel, {0, 0}, nullptr);
    // The shade takes every press: nothing behind the panel can be reached while it is open.
    Image& shade = image("ResetConfirmPanel shade", {0, 0}, {1280, 720}, nullptr, &root, Color(0, 0, 0, 0.62f));
    shade.raycastTarget = true;
    image("ResetConfirmPanel plate", {0, 10}, {720, 380},
          plate({720, 380}, 24, Color::rgb8(52, 40, 48), kPanelDeep, kShort, 3), &root);
    Label& title = label("ResetConfirmPanel title", {0, 140}, {660, 56}, "RESET THE SAVED GAME?", 38, kGold, &root);
    title.outlineColor = Color::rgb8(60, 40, 10);
    const char* lines[] = {"Your coins, your wins, the teams and formations you bought,",
                           "the tournament and these settings are deleted.", "This cannot be undone."};
    // The lines stand 36 apart, at y 72, 36 and 0. Only the last one, the warning, is bold and in
    // the kShort colour.
    for (int i = 0; i < 3; ++i) {
        Label& l = label("ResetConfirmPanel line " + std::to_string(i), {0, 72.0f - 36.0f * i}, {660, 32}, lines[i], 21,
                         i == 2 ? kShort : kText, &root);
        l.bold = i == 2;
    }
    textButton(object::BtnConfirmReset, {-160, -110}, {260, 64}, "RESET", 28, kRed, kRedDeep,
               [c] { c->ConfirmReset(); }, &root);
    textButton(object::BtnCancelReset, {160, -110}, {260, 64}, "CANCEL", 28, kGrey, kGreyDeep,
               [c] { c->CancelReset(); }, &root);
    // Has to stay after the last child is made: a widget added later would keep its own order and
    // could end up behind the shade.
    onTop(root);
    return root;
}

}  // namespace

// Builds the page from top to bottom and ties it to the controller in both directions: each
// control's callback calls a controller method, and the controller is given pointers to the
// widgets it reads or updates.
void buildSettingsScene() {
    frame("SETTINGS", "sound, aiming and your name");
    // The pointer is dereferenced at once, so the canvas must exist by now; frame() therefore has
    // to run first.
    auto& root = *GameObject::find(object::Canvas);

    auto& controllerObject = GameObject::create("SettingsController");
    auto& controller = controllerObject.addComponent<SettingsController>();
    // The callbacks below copy this pointer. Capturing the local reference by reference instead
    // would leave them pointing into a function that has returned. The controller is made before
    // the widgets so that they have something to capture.
    SettingsController* c = &controller;

    image("Panel", {0, -20}, {960, 470}, plate({960, 470}, 24, kPanel, kPanelDeep, kPanelEdge, 3), &root);

    // One variable serves both rows: each volumeRow call overwrites it, so the music label has to
    // be stored in the controller before the sound row is built.
    Label* value = nullptr;
    Slider& music = volumeRow("Music", object::MusicSlider, 168, "MUSIC", value, &root);
    music.addOnValueChanged([c](float v) { c->setMusicVolume(v); });
    controller.musicSlider = &music;
    controller.musicValue = value;
    Slider& sound = volumeRow("Sound", object::SoundSlider, 100, "SOUND", value, &root);
    sound.addOnValueChanged([c](float v) { c->setSoundVolume(v); });
    controller.soundSlider = &sound;
    controller.soundValue = value;

    // The aim guide: three choices side by side, the stored one lit.
    caption("AimGuide caption", 30, "AIM GUIDE", &root);
    const struct {
        AimGuideChoice choice;
        const char* text;
    } choices[] = {{AimGuideChoice::AgainstEasy, "EASY ONLY"}, {AimGuideChoice::Always, "ALWAYS"}, {AimGuideChoice::Never, "NEVER"}};
    // Sized before the loop because buttons are stored by the number of their choice, not by their
    // place on screen. The order of the table can thus change freely, but the choice numbers have
    // to stay within 0 to 2.
    controller.aimGuideChoices.resize(3);
    for (int i = 0; i < 3; ++i) {
        const int v = static_cast<int>(choices[i].choice);
        // The centres fall at -80, 70 and 220. With a width of 140 that leaves gaps of 10, and the
        // row spans -150 to 290, exactly the width of the sliders above.
        Button& b = textButton(object::aimGuideChoice(v), {kControlX - 150.0f + 150.0f * i, 30}, {140, 52},
                               choices[i].text, 20, kBlue, kBlueDeep, [c, v] { c->chooseAimGuide(v); }, &root);
        controller.aimGuideChoices[v] = &b;
    }
    hint("AimGuide hint", -12, "Dots show where the ball goes once your shot reaches it.", &root);

    caption("Name caption", -66, "YOUR NAME", &root);
    auto& field = node(object::PlayerNameField, {kControlX, -66}, &root).addComponent<TextInputField>();
    field.size = {kControlWidth, 52};
    field.fontSize = 26;
    field.padding = 14;
    // The length limit and the character filter both come from PlayerSettings, so what can be
    // typed follows the rules kept there rather than a second copy here.
    field.maxLength = PlayerSettings::kNameLength;
    field.accepts = PlayerSettings::allowedInName;
    field.placeholder = "Type your name";
    field.backgroundTexture = plate({static_cast<int>(kControlWidth), 52}, 12, Color::rgb8(236, 240, 246),
                                    Color::rgb8(214, 220, 230), kGold, 2);
    // Reports the name when editing ends, not at each keystroke, so the controller does not get
    // half-typed names.
    field.addOnEndEdit([c](const std::string& text) { c->nameEdited(text); });
    controller.nameField = &field;
    // Starts empty and keeps its place under the field; the controller holds the pointer so that
    // it can fill in the text.
    controller.nameNote = &hint("Name note", -108, "", &root);

    textButton(object::BtnReplayTutorial, {-210, -170}, {360, 62}, "REPLAY THE TUTORIAL", 24, kBlue, kBlueDeep,
               [c] { c->ReplayTutorial(); }, &root);
    textButton(object::BtnResetSave, {210, -170}, {360, 62}, "RESET SAVED GAME", 24, kRed, kRedDeep,
               [c] { c->AskReset(); }, &root);
    Label& note = hint("Tutorial note", -222, "", &root);
    note.color = kGold;
    controller.tutorialNote = &note;

    textButton(object::BtnBack, {0, -300}, {200, 62}, "BACK", 28, kGrey, kGreyDeep, [c] { c->BtnBack(); }, &root);

    // The panel is built last, and its root goes to the controller so that the whole confirmation
    // can be shown or hidden as one object.
    controller.resetConfirm = confirmPanel(c);
}

}  // namespace fb
