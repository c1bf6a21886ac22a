#pragma once
// The match configuration screen: each side's team and formation, the match length, the
// lock markers of teams and formations not yet bought, and the start of the match.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace fb {

class Image;
class Label;
class Slider;

class ConfigController : public Component {
public:
    int isTournamentMode = 0;
    /// Set up for an online match (1 hosting, 2 joining): only this player's own side, and the
    /// match length for the host; the start leads back to the ONLINE screen.
    int onlineSetup = 0;
    ObjectRef startButton;
    ObjectRef p1TeamSel, p1FormationSel, p2TeamSel, p2FormationSel, timeSel;
    /// The computer's level chooser; hidden when two people play.
    ObjectRef levelSel;
    float buttonAnimationSpeed = 11.0f;
    int barScaleDivider = 10;
    bool canTap = true;  // false while a press pulse runs
    std::shared_ptr<AudioClip> tapSfx;

    std::vector<TexturePtr> availableTeams;        // one picture per team number
    std::vector<std::string> availableFormations;  // one name per formation number
    std::vector<std::string> availableTimes;       // indexed by the "GameTime" value
    std::vector<std::string> availableLevels;      // indexed by the "CpuLevel" value
    Ref<Image> p1Team, p2Team;
    ObjectRef p1TeamLock, p2TeamLock, p1FormationLock, p2FormationLock;
    Ref<Slider> p1PowerBar, p2PowerBar, p1TimeBar, p2TimeBar;
    Ref<Label> p1FormationLabel, p2FormationLabel, gameTimeLabel, levelLabel;

    int p1TeamCounter = 1, p2TeamCounter = 1;
    int p1FormationCounter = 0, p2FormationCounter = 0;
    int timeCounter = 0;
    int levelCounter = 1;  // NORMAL on every visit

    // Arrows: T = team, F = formation; R = next, L = previous.
    void p1TBR();
    void p2TBR();
    void p1TBL();
    void p2TBL();
    void p1FBR();
    void p2FBR();
    void p1FBL();
    void p2FBL();
    void durationBtnRight();
    void durationBtnLeft();
    void levelBtnRight();
    void levelBtnLeft();

    void BtnStart();
    void BtnBack();
    void OpenBuyTeamsScene();
    void OpenBuyFormationScene();

    /// Plays `clip` on the screen's own audio source unless it is already playing.
    void playSfx(const std::shared_ptr<AudioClip>& clip);
    /// Power and time bars of the first side's team, in 0..1 (table value / barScaleDivider).
    void UpdateP1Sets();
    void UpdateP2Sets();
    /// Shows the marker unless team `n` is free or bought ("shopTeam-n" = 1).
    void checkTeamLockState(ObjectRef lockMarker, int n);
    /// Shows the marker unless formation `n` is free or bought ("shopFormation-n" = 1).
    void checkFormationLockState(ObjectRef lockMarker, int n);
    /// Wraps each counter into its own list.
    void fixCounterLengths();
    /// Press pulse: the widget grows to 1.1 times its scale and back, about 0.1 s each way at speed 11.
    Sequence animateButton(ObjectRef widget);

protected:
    void awake() override;
    void update() override;

private:
    void changeTeam(int side, int step);
    void changeFormation(int side, int step);
    void pulse(int side);

    // A new pulse replaces the running one on the same picture, from the picture's resting
    // scale, so quick taps cannot make it grow step by step.
    SequenceHandle pulses_[2];
    glm::vec3 restScale_[2]{glm::vec3(1.0f), glm::vec3(1.0f)};
};

}  // namespace fb
