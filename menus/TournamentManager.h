#pragma once
// The tournament bracket: eight teams, quarter-finals, semi-finals, final and champion. The whole
// tournament lives in the settings store; the screen is rebuilt from it each time it opens, makes
// the draw and the coin tosses of the other pairs once, and starts the player's next match.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Color.h"
#include "platform/render/Texture.h"

namespace fb {

class Label;
class RandomSource;
class SettingsStore;

class TournamentManager : public Component {
public:
    /// "TorunamentLevel" as read when the screen opened: matches played, 0 to 3.
    static inline int torunamentLevel = 0;

    /// One picture per team number.
    std::vector<TexturePtr> availableFlags;
    /// What a slot shows when the store holds no team it knows for it; null switches the slot off.
    TexturePtr emptySlot;
    /// The bracket slots (8, 4, 2 and 1), each an object with an Image; those of B, C and D start switched off.
    /// A Label under a slot's object shows its team's name.
    std::vector<ObjectRef> LevelATeams, LevelBTeams, LevelCTeams, LevelDTeams;
    /// The main button (object with a Button), its caption and the exit button.
    ObjectRef btnStart;
    Ref<Label> btnStartText;
    ObjectRef btnExit;
    /// The object with the CupCelebration played when the bracket opens on a won final; none: no celebration.
    ObjectRef celebration;
    bool canTap = false;
    /// Kept for the screen's widgets; the bracket itself does not use them.
    float buttonAnimationSpeed = 11.0f;
    std::shared_ptr<AudioClip> tapSfx;

    /// Main button: click, then processStart.
    void BtnStart();
    /// Exit button: click, back to the menu; the tournament stays where it is.
    void BtnExit();
    /// Starts the next match, pays the prize or ends the tournament, by level and last result.
    void processStart();
    /// Deletes every tournament key (level, result, draw, results and winners of A and B).
    static void resetTournamentSettings(SettingsStore& store);
    void setLevelASettings();
    void setLevelBSettings();
    void setLevelCSettings();
    void setLevelDSettings();
    /// Sattolo's shuffle in place: one random cycle, so no entry stays where it was.
    static void shuffleList(std::vector<int>& list);
    /// W (win) and L (loss) at levels 0 to 2: record the result, raise the level, reload.
    void AdvanceInTournament();
    /// Writes the bracket keys to the log.
    void printTeams();
    /// Plays `clip` on the screen's own audio source unless it is already playing.
    void playSfx(const std::shared_ptr<AudioClip>& clip);

    /// How a team that is out shows in the bracket: its flag greyed and faded (its name too).
    static inline const Color outTint = Color(0.42f, 0.42f, 0.46f, 0.7f);
    /// A team's name under its flag while it is in.
    static inline const Color nameColour = Color(0.95f, 0.95f, 0.93f, 1.0f);
    /// The cup celebration after a won final is playing ("Finish" waits for it).
    bool celebrating() const;

    /// Coins for winning the final.
    static constexpr int prize = 100;
    /// The tournament on the screen is over: lost, the final played, or at a level the bracket does
    /// not know; its main button can only close it and lead back to the menu.
    static bool decided(const SettingsStore& store);
    /// What the closing line of a run says about the bracket.
    std::string runReport() const;

protected:
    /// Builds the bracket for the stored level.
    void awake() override;
    /// Developer keys and the back key.
    void update() override;
    void onDestroy() override;

private:
    void showSlot(const std::vector<ObjectRef>& level, int slot, int team);
    void showLevelA();
    void showLevelB();
    void showLevelC();
    /// The key of a pair's stored result, by pair (key::matchResultsLevelA or key::matchResultsLevelB).
    using KeyOf = std::string (*)(int);
    void dimLosers(const std::vector<ObjectRef>& level, KeyOf results, int pairs);
    void setButtons(const std::string& caption, bool exitShown);
    void decidePairs(KeyOf results, int pairs, int playerResult);
    void startMatch(const std::string& playerKey, const std::string& opponentKey);
    /// The cup celebration for `team`, the champion; "Finish" is held until it ends.
    void celebrate(int team);
};

}  // namespace fb
