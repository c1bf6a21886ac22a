#pragma once
// The goal replay: after a goal the shot that led to it is shown again, once, from the moment it
// was played to the moment the ball crossed the line, with a "REPLAY" mark; a tap skips it.
//
// What is shown is what the live simulation did: the pieces' poses after every physics step from
// the shot on, kept while the shot plays out. While the replay runs the match stands still as it
// does under pause (time scale 0: no physics step, no game-time wait, no match clock), and the
// pieces are drawn at the replay's poses only between the frame's last update and its end, so
// nothing that plays sees them elsewhere and the table goes on exactly as the goal left it.
//
// Only runs that show it keep anything: a run with a window, or the replay of a recording that
// showed it (the recording says so), so a recording replays the same frames windowed or headless.
// Online matches have none: each player could skip at a different frame, and the two machines
// must run the same frames.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace fb {

class GoalReplay : public Component {
public:
    /// Whether this run shows goal replays: set once by the program (a window, or a recording that
    /// showed them); false in headless runs and tests unless they ask for it.
    static inline bool shownInThisRun = false;

    /// The "REPLAY" mark, shown while a replay runs.
    ObjectRef mark;

    /// Seconds the table stands at the shot before it plays, the longest the shot itself takes to
    /// play back (a longer one plays faster), the least a replay lasts (the end held) and the
    /// end's shortest hold. A replay lasts 2 to 3 s.
    static constexpr float kLeadIn = 0.3f, kMaxMotion = 2.2f, kMinLength = 2.0f, kEndHold = 0.5f;
    /// Physics steps kept at most (a shot still going after that has no replay), and the steps of
    /// a table at rest after which the shot is over without a goal.
    static constexpr int kMaxSteps = 600, kRestSteps = 50;

    /// A shot has been played: from now the pieces' poses are kept (those of an earlier shot go).
    void shotPlayed();
    /// A goal: the poses as the ball crossed the line end what is kept.
    void goalScored();
    /// A goal has just been scored with a shot kept to replay.
    bool ready() const { return ready_; }
    /// Starts the replay of the goal just scored; false (nothing happens) without one to show.
    bool begin();
    /// The replay is under way.
    bool playing() const { return playing_; }
    /// How long the replay under way lasts, in seconds.
    float length() const { return length_; }
    /// Physics steps of the shot kept for the replay.
    int steps() const { return frames_.empty() ? 0 : static_cast<int>(frames_.size()) - 1; }

    /// The pieces as the last frame of a replay drew them: object id and local pose.
    struct Shown {
        uint64_t object = 0;
        Transform::Pose pose;
    };
    const std::vector<Shown>& lastShown() const { return shown_; }

protected:
    /// Keeps the poses the last step left, before the next one.
    void fixedUpdate() override;
    /// A tap skips; the replay's own clock runs on real time, and not while the game is paused.
    void update() override;
    /// Puts the replay's poses on the pieces for drawing (the object is made last of its scene, so
    /// this comes after every other update); an end-of-frame sequence puts theirs back.
    void lateUpdate() override;
    void onDestroy() override;

private:
    void capture_();
    void finish_();
    bool paused_() const;
    Sequence putBack_();

    std::vector<ObjectRef> pieces_;                    // the ball and every unit on the table
    std::vector<std::vector<Transform::Pose>> frames_;  // per step, in pieces_ order
    bool recording_ = false, ready_ = false, playing_ = false;
    int still_ = 0;
    float elapsed_ = 0.0f, length_ = 0.0f, rate_ = 1.0f;
    float savedTimeScale_ = 1.0f;
    bool trailWasOn_ = false;
    std::vector<std::pair<ObjectRef, Transform::Pose>> live_;  // the pieces' own poses while the replay's are drawn
    std::vector<Shown> shown_;
};

}  // namespace fb
