#pragma once
// HARD's shot: tries shots forward on copies of the table and plays the best. Each of the side's
// units is tried along a spread of lines at the ball (hitting it anywhere from one edge to the
// other) and back towards its own goal, at several strengths; each is simulated for 3 s with
// the ball's own rules, and the end is scored: a goal, the ball's progress towards the goal
// attacked, the ball and the other side's units near the side's own goal, the goal left
// uncovered. The best few are then tested against the other side's most direct replies.
//
// The search reads only its input (a WorldCopy and body indices), so it runs on any thread; the
// result depends only on the input, whatever the number of threads and however they are
// scheduled.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/WorldCopy.h"

namespace fb {

class GameObject;

struct ShotSearchInput {
    WorldCopy world;             ///< the table when the wait before the shot began
    std::vector<int> own;        ///< body indices of the side's units, in the side's order
    std::vector<int> rivals;     ///< body indices of the other side's units
    int ball = -1;
    int target = -1;             ///< the goal trigger the side scores in
    int home = -1;               ///< the goal trigger the side defends
    float waitSeconds = 1.0f;    ///< from the copy to the shot
    float minStrength = 10.0f;   ///< weakest impulse the side can give, N*s
    float maxStrength = 35.0f;   ///< strongest, N*s (the computer's rule: 32.8 * (1 + power / 35))
    float rivalStrength = 35.0f; ///< the other side's shot, for its replies
    uint32_t seed = 0;           ///< spreads the lines a little, so the side is not predictable
    /// Skips work that cannot change the shot chosen: a simulation stops once the table is at
    /// rest, and only the finalists that can still win are tested against replies. Off, every
    /// shot is followed the full 3 s and every finalist tested (to check that the choice is the same).
    bool prune = true;
    /// The shot is a kick-off: a goal from it counts only after two of the side's units have
    /// touched the ball (pieces/KickOff.h), so one that goes in sooner is ruled out.
    bool kickOff = false;

    /// The table as it stands, for the side of `own` against `rivals`, a kick-off when the match
    /// stands at one; none without a ball, a
    /// unit or either goal trigger in the physics world. Main thread.
    static std::optional<ShotSearchInput> fromScene(const std::vector<GameObject*>& own,
                                                    const std::vector<GameObject*>& rivals, GameObject& ball,
                                                    GameObject& target, GameObject& home);
};

struct ShotChoice {
    int shooter = -1;          ///< index into ShotSearchInput::own; -1 without units
    glm::vec2 impulse{0.0f};   ///< N*s
    float score = 0.0f;
    bool scores = false;       ///< the simulation saw it go in
    int candidates = 0;        ///< shots simulated
    int replies = 0;           ///< replies of the other side simulated
    long steps = 0;            ///< physics steps simulated in all (a goal or a table at rest ends one early)
};

/// Seconds each shot is followed for.
constexpr float kSearchSeconds = 3.0f;

/// Runs the search on `threads` threads (the caller's among them; at least 1) and returns the
/// best shot. `cancel` set stops it early with whatever it has.
ShotChoice searchShot(const ShotSearchInput& input, int threads, const std::atomic<bool>* cancel = nullptr);

/// The search on a thread of its own, below the game's thread in priority (its helpers too). The
/// game's thread starts it, goes on with its frames and takes the result when the shot is due.
class ShotSearchJob {
public:
    explicit ShotSearchJob(ShotSearchInput input, int threads = defaultThreads());
    /// Stops the search and waits for it (about the time of one simulated shot).
    ~ShotSearchJob();
    ShotSearchJob(const ShotSearchJob&) = delete;
    ShotSearchJob& operator=(const ShotSearchJob&) = delete;

    bool ready() const { return done_.load(std::memory_order_acquire); }
    /// The result, waiting for the search if it is still running.
    ShotChoice take();
    /// Milliseconds of wall time the search took (valid once ready).
    double elapsedMs() const { return elapsedMs_; }
    /// Milliseconds take() had to wait for the search (0 when it was ready in time).
    double blockedMs() const { return blockedMs_; }

    /// Threads for a search: up to four, one fewer than the cores this process may run on (at
    /// least one), so the game's frame keeps a core.
    static int defaultThreads();

private:
    std::unique_ptr<ShotSearchInput> input_;
    ShotChoice result_;
    double elapsedMs_ = 0.0;
    double blockedMs_ = 0.0;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace fb
