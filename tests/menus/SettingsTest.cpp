// The settings screen as a player uses it: volumes heard at once and kept, the aim guide's
// choice, the name typed in any script, the tutorial asked for again and the reset behind its
// confirmation; and the stored values read back, a bad one as the default.
#include <string>
#include <variant>
#include <vector>

#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/AimGuideSetting.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInputField.h"
#include "services/MusicManager.h"
#include "services/PlayerSettings.h"
#include "services/SavedGame.h"
#include "services/SoundController.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

// Drives the settings screen with taps, drags and typed text at real screen positions, then
// compares what the widgets show with what is stored and heard. The static helpers follow the
// named object without a null check, so they need the settings screen to be open.
class SettingsScreen : public GameFixture {
protected:
    // Opening the screen again in the middle of a test builds new widgets, so what they show then
    // comes from the stored settings and not from the earlier taps.
    void openSettings() {
        h.loadScene(scene::Settings);
        h.step();
    }
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A missing
    // widget is reported and the position falls back to the origin.
    glm::vec2 at(const std::string& name) {
        GameObject* o = named(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? h.screenOfCanvas(o->getComponent<Widget>()->canvasCenter()) : glm::vec2(0.0f);
    }
    void tapWidget(const std::string& name) { h.tap(at(name)); }
    // Drags the slider's handle to the share `t` of its travel.
    void slide(const std::string& name, float t) {
        Slider& s = *named(name)->getComponent<Slider>();
        // The handle's centre can move by the slider's width less the handle's own. With a width
        // of 300 and a handle of 20 the travel is 280, from -140 to 140 around the centre, and a
        // share of 0.25 lies at -140 + 70 = -70.
        const float travel = s.size.x - s.handleWidth;
        const glm::vec2 handle = s.canvasCenter() + glm::vec2(-travel * 0.5f + travel * s.normalizedValue(), 0);
        const glm::vec2 to = s.canvasCenter() + glm::vec2(-travel * 0.5f + travel * t, 0);
        // The drag must begin where the handle is now, so its start is worked out from the current
        // value and not from the slider's centre.
        h.drag(h.screenOfCanvas(handle), h.screenOfCanvas(to), 8);
        h.step();
    }
    static Slider& slider(const std::string& name) { return *named(name)->getComponent<Slider>(); }
    static TextInputField& nameField() { return *named(object::PlayerNameField)->getComponent<TextInputField>(); }
    static std::string labelText(const std::string& name) {
        GameObject* o = named(name);
        auto* l = o ? o->getComponent<Label>() : nullptr;
        return l ? l->text : std::string("<missing>");
    }
    // The lit choice: the one drawn at full brightness.
    static int litAimGuideChoice() {
        // Stays -1 when no choice is bright. The loop does not stop at the first match, so a
        // second lit button is reported too.
        int lit = -1;
        for (int v = 0; v < 3; ++v)
            if (named(object::aimGuideChoice(v))->getComponent<Button>()->color.r > 0.9f) {
                EXPECT_EQ(lit, -1) << "two choices lit";
                lit = v;
            }
        return lit;
    }
    // Asks the audio system for the volume of the voice now playing, so a slider's effect shows
    // without starting the sound again.
    float heard(const AudioSource& src) { return h.audio().effectiveVolume(src.mainVoice()); }
    std::string scene() { return h.engine().activeSceneName(); }
};

TEST_F(SettingsScreen, TheMenuOpensItAndBackOrTheBackKeyLeaves) {
    h.loadScene(scene::Menu);
    h.step();
    tapWidget(object::SettingsButton);
    h.step();
    EXPECT_EQ(scene(), scene::Settings);
    // The screen has two ways out, the back key and its own button. Each is tried from a fresh
    // visit through the menu.
    h.pressKey(Key::Escape);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    tapWidget(object::SettingsButton);
    h.step();
    tapWidget(object::BtnBack);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
}

// Music and sound each follow their own slider at once, are kept, and the screen shows them when
// it opens again.
TEST_F(SettingsScreen, VolumesAreHeardAtOnceAndKept) {
    openSettings();
    EXPECT_FLOAT_EQ(slider(object::MusicSlider).value(), 100.0f) << "a fresh save plays at full volume";
    // This test goes straight to the settings screen without passing through the menu, so it
    // starts the music itself to have a voice to measure.
    MusicManager::playMusic();
    h.step();
    const AudioSource& music = *MusicManager::instance->musicaBG;
    // Later volumes are compared with this measured level, so the test does not depend on how loud
    // the track is by itself. A quarter on the slider must give a quarter of it.
    const float musicAtFull = heard(music);
    ASSERT_GT(musicAtFull, 0.0f);

    slide(object::MusicSlider, 0.25f);
    EXPECT_EQ(get(key::MusicVolume), 25);
    EXPECT_EQ(labelText("Music value"), "25%");
    EXPECT_NEAR(heard(music), musicAtFull * 0.25f, 1e-4f) << "the music playing turns down, not the next play";

    const int playsBefore = h.audio().playCount();
    slide(object::SoundSlider, 0.0f);
    EXPECT_EQ(get(key::SoundVolume), 0);
    EXPECT_GT(h.audio().playCount(), playsBefore) << "moving the sound slider clicks, so the player hears it";
    // A click at volume 0 still starts a voice, which is what makes its volume measurable.
    SoundController::click();
    const std::vector<NullAudioBackend::Voice> voices = h.audio().playing();
    ASSERT_FALSE(voices.empty());
    // Makes sure the newest voice is the click and not the music; otherwise the check for silence
    // would look at the wrong sound.
    EXPECT_NE(voices.back().clipName, music.clip->name());
    EXPECT_FLOAT_EQ(h.audio().effectiveVolume(voices.back().id), 0.0f) << "a click is silent at 0";
    EXPECT_NEAR(heard(music), musicAtFull * 0.25f, 1e-4f) << "the sound volume leaves the music alone";

    tapWidget(object::BtnBack);
    h.step();
    // The new widgets have to take 25 and 0 from the settings, which shows that the values were
    // stored and not just held by the old sliders.
    openSettings();
    EXPECT_FLOAT_EQ(slider(object::MusicSlider).value(), 25.0f);
    EXPECT_FLOAT_EQ(slider(object::SoundSlider).value(), 0.0f);
    EXPECT_EQ(labelText("Sound value"), "0%");
}

TEST_F(SettingsScreen, AimGuideChoiceIsStored) {
    openSettings();
    // With nothing stored, the lit button shows the default choice.
    EXPECT_EQ(litAimGuideChoice(), static_cast<int>(AimGuideChoice::AgainstEasy));
    tapWidget(object::aimGuideChoice(static_cast<int>(AimGuideChoice::Always)));
    // Read straight after the tap: the choice is stored at once, without leaving the screen or
    // confirming.
    EXPECT_EQ(get(key::AimGuide), static_cast<int>(AimGuideChoice::Always));
    EXPECT_EQ(litAimGuideChoice(), static_cast<int>(AimGuideChoice::Always));
    tapWidget(object::aimGuideChoice(static_cast<int>(AimGuideChoice::Never)));
    EXPECT_EQ(get(key::AimGuide), static_cast<int>(AimGuideChoice::Never));
    openSettings();
    EXPECT_EQ(litAimGuideChoice(), static_cast<int>(AimGuideChoice::Never));
}

// Typed as a player types: control characters never reach the field, any script does, the
// length stops at 16 characters, and what is stored is trimmed.
TEST_F(SettingsScreen, NameTakesAnyScriptButNoControlCharacters) {
    openSettings();
    tapWidget(object::PlayerNameField);
    ASSERT_TRUE(nameField().isFocused());
    h.typeText(" Zo\xC3\xAB\x01 \xC2\x85\xE6\x97\xA5\xE2\x80\xAE\xE6\x9C\xAC ");  // SOH, NEL and RLO among them
    h.step();
    // The three unwanted characters are gone although they take one, two and three bytes. The
    // outer spaces are still there, because trimming waits until Return is pressed.
    EXPECT_EQ(nameField().text, " Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC ");
    h.pressKey(Key::Return);
    EXPECT_EQ(h.settings().getString(key::PlayerName), "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC") << "trimmed";
    EXPECT_EQ(nameField().text, "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC");

    tapWidget(object::PlayerNameField);
    // The field still holds the six characters of the first name, so 16 - 6 = 10 letters fit, a to
    // j. In bytes the name is already 11 long, so a limit counted in bytes would have stopped at
    // e.
    h.typeText("abcdefghijklmnopqrstuvwxyz");
    h.step();
    h.pressKey(Key::Return);
    // The literal is split because a hex escape takes in all the hex digits that follow, and the
    // letter a is one.
    EXPECT_EQ(h.settings().getString(key::PlayerName), "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC" "abcdefghij")
        << "16 characters, whatever their bytes";

    tapWidget(object::PlayerNameField);
    // Twenty presses are more than the 16 characters a name can have, so the field is surely empty
    // before the spaces are typed.
    for (int i = 0; i < 20; ++i) h.pressKey(Key::Backspace);
    h.typeText("   ");
    h.step();
    h.pressKey(Key::Return);
    EXPECT_FALSE(h.settings().hasKey(key::PlayerName)) << "a name of spaces is no name";
    EXPECT_EQ(nameField().text, "");
}

// What a reset deletes and what it keeps: the confirmation comes first, the back key or CANCEL
// leave everything as it was.
TEST_F(SettingsScreen, ResetDeletesProgressOnlyAfterItsConfirmation) {
    const std::vector<std::string> progress = {key::PlayerMoney,   key::PlayerWins, key::shopTeam(3),
                                               key::TournamentLevel, key::MusicVolume, key::CpuLevel};
    // The value 2 serves all these keys at once. For the music volume it means 2 of 100, hence the
    // group volume of 0.02 checked before the reset and 1.0 after it.
    for (const std::string& k : progress) set(k, 2);
    h.settings().setString(key::PlayerName, "Ada");
    set(key::FirstMatchTutorial, 0);
    set(kAdsConsentKey, 1);
    set(key::IsAppRated, 1);
    set(key::TimesPlayedCount, 110);
    set(key::DataWasCleaned2, 1);
    // This date and the settings just above it are the ones a reset must keep, except the tutorial
    // flag, which starts at 0 so that its return to 1 can be seen.
    h.settings().setString(key::FirstOpenDate, "2025-12-01T10:00:00.000+00:00");
    openSettings();
    ASSERT_FLOAT_EQ(h.engine().audio().groupVolume(AudioGroup::Music), 0.02f);

    // Looks the panel up anew at each call, so the same check serves before and after every tap.
    auto confirmShown = [] { return shown(object::ResetConfirmPanel); };
    EXPECT_FALSE(confirmShown());
    tapWidget(object::BtnResetSave);
    EXPECT_TRUE(confirmShown());
    h.tap(at(object::BtnReplayTutorial));  // under the shade: not reached
    EXPECT_EQ(get(key::FirstMatchTutorial), 0);
    // With the panel open, the back key closes the panel and stays on the screen; without it, the
    // same key leaves for the menu.
    h.pressKey(Key::Escape);
    EXPECT_FALSE(confirmShown());
    EXPECT_EQ(scene(), scene::Settings) << "the back key closes the confirmation first";
    tapWidget(object::BtnResetSave);
    tapWidget(object::BtnCancelReset);
    EXPECT_FALSE(confirmShown());
    // Checked after both ways of backing out, so neither the back key nor CANCEL may have deleted
    // anything.
    for (const std::string& k : progress) EXPECT_EQ(get(k), 2) << k << " kept by CANCEL";

    tapWidget(object::BtnResetSave);
    tapWidget(object::BtnConfirmReset);
    h.step();
    EXPECT_EQ(scene(), scene::Menu);
    // The menu has already opened by now, so this also shows that its arrival does not write these
    // keys again.
    for (const std::string& k : progress) EXPECT_FALSE(h.settings().hasKey(k)) << k;
    EXPECT_FALSE(h.settings().hasKey(key::PlayerName));
    EXPECT_EQ(get(kAdsConsentKey), 1);
    EXPECT_EQ(get(key::IsAppRated), 1);
    EXPECT_GE(get(key::TimesPlayedCount), 110) << "not started again at 100 (the menu counts its opening)";
    EXPECT_EQ(get(key::DataWasCleaned2), 1);
    EXPECT_EQ(h.settings().getString(key::FirstOpenDate), "2025-12-01T10:00:00.000+00:00");
    EXPECT_EQ(get(key::FirstMatchTutorial), 1) << "a reset is a fresh start: the tutorial comes again";
    EXPECT_FLOAT_EQ(h.engine().audio().groupVolume(AudioGroup::Music), 1.0f) << "the music back to full at once";
    EXPECT_EQ(labelText("playerMoney"), "0");
}

TEST_F(SettingsScreen, ReplayTheTutorialMakesItDue) {
    set(key::FirstMatchTutorial, 0);
    openSettings();
    // The note is empty until the button is tapped, so the text found afterwards is the answer to
    // that tap.
    EXPECT_EQ(labelText("Tutorial note"), "");
    tapWidget(object::BtnReplayTutorial);
    EXPECT_EQ(get(key::FirstMatchTutorial), 1);
    EXPECT_NE(labelText("Tutorial note"), "");
}

// Keys written by hand, an older or a damaged file: anything the game would not have written reads
// as the default, on the screen too.
TEST_F(SettingsScreen, BadStoredValuesReadAsTheDefault) {
    using Value = std::variant<int, std::string>;
    // The variant lets a row store text under a key that should hold a number, or a number under
    // the name, as a damaged file might.
    struct Case {
        const char* key;
        Value stored;
        Value read;  // volumes and the guide as numbers, the name as text
    };
    // Sixteen characters but 3 * 3 + 13 = 22 bytes, so it is accepted only if the length is
    // counted in characters. One more letter makes 17 and is refused.
    const std::string sixteen = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "abcdefghijklm";  // 3 CJK + 13
    // A bad value is replaced by the default, not moved to the nearest allowed one: -1 reads as
    // 100 and not 0. Likewise a name with one bad character is dropped whole: the one cut short
    // does not read as A.
    const Case cases[] = {
        {key::MusicVolume, 0, 0},            // the quietest is a value, not a fault
        {key::MusicVolume, 100, 100},
        {key::MusicVolume, 101, 100},        // out of range
        {key::MusicVolume, -1, 100},
        {key::MusicVolume, std::string("50"), 100},  // text where a number belongs
        {key::SoundVolume, 37, 37},
        {key::SoundVolume, 1 << 30, 100},
        {key::AimGuide, 0, 0},
        {key::AimGuide, 1, 1},
        {key::AimGuide, 3, 2},
        {key::AimGuide, -1, 2},
        {key::AimGuide, std::string("1"), 2},
        {key::PlayerName, std::string("Ada"), std::string("Ada")},
        {key::PlayerName, sixteen, sixteen},
        {key::PlayerName, sixteen + "x", std::string()},                  // 17 characters
        {key::PlayerName, 7, std::string()},                             // a number
        {key::PlayerName, std::string("A\x01" "B"), std::string()},      // a control character
        {key::PlayerName, std::string("A\xC2\x85" "B"), std::string()},  // NEL, a C1 control
        {key::PlayerName, std::string("A\xE2\x80\xAE" "B"), std::string()},  // right-to-left override
        {key::PlayerName, std::string("A\xC3"), std::string()},          // cut short
        {key::PlayerName, std::string("\xC0\x81"), std::string()},       // an overlong form
        {key::PlayerName, std::string("\xED\xA0\x80"), std::string()},   // a surrogate
        {key::PlayerName, std::string(" Ada"), std::string()},           // the game stores it trimmed
        {key::PlayerName, std::string(), std::string()},
    };
    for (const Case& c : cases) {
        // The row is a reference into the array, so subtracting the array's start gives its index,
        // and a failure names the key and the row.
        SCOPED_TRACE(std::string(c.key) + " case " + std::to_string(&c - cases));
        // Clears what the previous row stored, so that each row is read with its own value alone.
        h.settings().deleteAll();
        // The setter is chosen by the type held in the row. The choice is made at compile time,
        // because the branch for the other type would not compile.
        std::visit([&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
                h.settings().setInt(c.key, v);
            else
                h.settings().setString(c.key, v);
        }, c.stored);
        openSettings();
        // As a std::string the key is compared by its text; two character pointers would be
        // compared by address.
        const std::string k = c.key;
        if (k == key::MusicVolume) {
            // Each branch checks twice: the function that reads the setting, then the widget that
            // shows it, so the two cannot disagree about what a bad value means.
            EXPECT_EQ(PlayerSettings::musicVolume(h.settings()), std::get<int>(c.read));
            EXPECT_FLOAT_EQ(slider(object::MusicSlider).value(), static_cast<float>(std::get<int>(c.read)));
        } else if (k == key::SoundVolume) {
            EXPECT_EQ(PlayerSettings::soundVolume(h.settings()), std::get<int>(c.read));
            EXPECT_EQ(labelText("Sound value"), std::to_string(std::get<int>(c.read)) + "%");
        } else if (k == key::AimGuide) {
            EXPECT_EQ(static_cast<int>(storedAimGuide(h.settings())), std::get<int>(c.read));
            EXPECT_EQ(litAimGuideChoice(), std::get<int>(c.read));
        } else {
            // The player's name is the one key of the table left for this branch; a row with a new
            // key would need a branch of its own.
            EXPECT_EQ(PlayerSettings::playerName(h.settings()), std::get<std::string>(c.read));
            EXPECT_EQ(nameField().text, std::get<std::string>(c.read));
        }
    }
}

}  // namespace
}  // namespace fb::test
