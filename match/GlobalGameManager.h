#pragma once
// The match controller: the process-wide match state (MatchState, which the pieces read), setup
// from the saved choices, the turn clock, what happens after each shot and goal, and the end of
// the match. One instance sits on the object tagged "GameController" of the game and penalty scenes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "pieces/MatchState.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace fb {

class AudioSource;
class MatchLink;

class GlobalGameManager : public Component, public MatchState, public MatchEvents {
public:
    // ---- scene wiring and per-match values ----
    ObjectRef p2FormationButton;
    float p1ShootTime = 0.0f, p2ShootTime = 0.0f;
    ObjectRef p1TimeBar, p2TimeBar;
    float p1TimeBarInitScale = 1.0f, p1TimeBarCurrentScale = 1.0f;
    float p2TimeBarInitScale = 1.0f, p2TimeBarCurrentScale = 1.0f;
    std::string remainingTime;
    int seconds = 0, minutes = 0;
    ObjectRef playerAIController, opponentAIController;
    ObjectRef goalPlane;  // template of the goal banner
    ObjectRef ball;
    glm::vec3 ballStartingPosition{0.0f, -0.81f, -0.7f};
    std::shared_ptr<AudioClip> startWistle, finishWistle;
    std::vector<std::shared_ptr<AudioClip>> goalSfx, goalHappenedSfx, crowdChants;
    bool canPlayCrowdChants = true;
    ObjectRef gameStatusPlane, grayBordersPlanes;
    ObjectRef continueTournamentBtn, menuBtn, restartBtn;
    ObjectRef statusTextureObject;
    std::vector<TexturePtr> statusModes;  // result pictures, see manageGameFinishState
    ObjectRef UIHolder;
    std::vector<ObjectRef> player2Team, cpuTeam;
    ObjectRef timeText, playerGoalsText, opponentGoalsText, playerOneName, playerTwoName;
    ObjectRef caption;  // the object with the MatchCaption: whose turn it is, time's up
    ObjectRef goalReplay;  // the object with the GoalReplay, in a match (not the shoot-out)
    ObjectRef scoreLine;  // the end panel's line under the figures: a shoot-out's match score and penalties

    /// The score of the drawn tournament match that the next shoot-out decides: set at its whistle,
    /// taken by the shoot-out's setup (and handed on by a drawn shoot-out to the next one). Kept
    /// across scene loads, like the names.
    static inline std::optional<glm::ivec2> shootOutMatchScore;
    /// Seconds "PENALTIES!" shows before a drawn tournament match's shoot-out opens.
    static constexpr float penaltiesCaptionSeconds = 2.0f;

    // ---- operations ----
    void manageGameModes();
    void roundTurnManager();
    void setNewRound(int _ID);
    void fillTimeBar(int _ID);
    void updateTimeBars();
    void manageGameStatus();
    void playSfx(const std::shared_ptr<AudioClip>& clip);
    Sequence playCrowdChants();
    Sequence managePostShoot(std::string _shootBy) override;
    Sequence managePostGoal(std::string _goalBy) override;
    void manageGameFinishState();
    void setDestinationForPenaltyMode();
    /// What the caption says when the turn goes to the side that `round` designates: "YOUR TURN",
    /// "CPU'S TURN", or the player's name in a match between two people ("PLAYER 2'S TURN").
    std::string turnCaption() const;

    /// The match as the program's closing line reports it: score, winner and both sides' statistics.
    std::string runReport() const;
    /// "Player_1", "CPU" or "Player_2" for the winner once the match is decided, "draw", or "none" before the end.
    std::string winnerName() const;

    /// How many times the finish step has run in this match (it runs at most once).
    int finishCount() const { return finishCount_; }

    // ---- the clocks of a linked (online) match ----
    /// Frames the clocks have run in this match: a linked match's game clock is this over 60, so
    /// two machines that ran the same frames show and decide the same time.
    int64_t linkedFrames() const { return linkedFrames_; }
    /// What one frame takes off a shot clock, in seconds.
    static float clockStep();
    /// Sets the game clock of a linked match (a shot played at an earlier frame of its turn than
    /// this machine has reached, a snapshot from the other machine).
    void setLinkedFrames(int64_t frames) { linkedFrames_ = frames; }
    /// Whether running the clocks one more frame would end the turn without a shot: the game clock
    /// reaching 00 : 00 or the mover's shot clock running out.
    bool clocksEndTurnNextFrame() const;
    /// Sets the mover's shot clock to where `frames` frames of draining from full leave it, with
    /// the very sums the per-frame drain makes (a shot played back at an earlier frame of its turn).
    void drainShotClock(int64_t frames);
    /// Gives the turn to the side `round` names (the flags and the full shot clocks), as a hand-over does.
    void giveTurn();
    /// Ends a linked match before its time: `winnerSide` 0 or 1 wins by forfeit; -1 is a void
    /// match. `endedBy` names the ending for the closing line when it is neither ("superseded").
    void endEarly(int winnerSide, const char* endedBy = nullptr);
    /// How the match ended: "whistle", "forfeit" or "void" ("" while it runs).
    const std::string& endedBy() const { return endedBy_; }
    /// The names a linked match shows over the table for the two sides; empty: the usual ones.
    std::string sideName[2];

    /// Records a penalty kick (side, 1 goal / 0 miss); set by the penalty scene's controller.
    std::function<void(GlobalGameManager&, const std::string&, int)> penaltyResult;

protected:
    void awake() override;   // setup
    void start() override;   // the start sequence
    void update() override;  // the per-frame step
    void onDestroy() override;

private:
    Sequence startSequence_();
    /// Puts every piece back for a kick-off (a side's stored formation, the computer a random
    /// one; the shoot-out's spots) and the ball on its spot; the moves run on by themselves.
    void resetPitch_();
    /// A goal straight from the kick-off: not counted, said on the caption, the pitch put back
    /// and the kick-off given to the side that defended it.
    Sequence ruleOutKickOffGoal_();
    /// Shows `text` (and `small` under it) on the caption for `seconds`; nothing without one.
    void showCaption(const std::string& text, const std::string& small, float seconds);
    AudioSource* audio() const;
    void startPenaltyResult(const std::string& side, int result);
    // The clock's and the scores' texts as last written, made again only when their figures change
    // (the clock writes them every frame).
    struct FigureText {
        std::optional<int> figure;
        std::string text;
    };
    FigureText clockShown_, playerGoalsShown_, opponentGoalsShown_;
    int finishCount_ = 0;
    int64_t linkedFrames_ = 0;
    int forcedWinner_ = -2;  // endEarly's side; -2 when the match ends as usual
    std::string endedBy_, forcedEnding_;
    std::string winner_ = "none";
    std::optional<std::string> finalReport_;  // the closing line's figures, taken at the whistle
    bool penaltyKickLive_ = false;  // a shoot-out kick has been taken and not yet decided
    bool timedOut_ = false;          // the hand-over under way is a shot clock's running out
    std::optional<glm::ivec2> matchScore_;  // in a tournament shoot-out: the drawn match's score
    std::string firstSideShown_, secondSideShown_;  // the name plates: the teams' names in a tournament
    /// "PENALTIES!" over the table, then the shoot-out that decides the draw.
    Sequence penaltiesNext_();
};

}  // namespace fb
