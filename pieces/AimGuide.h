#pragma once
// The aim guide: while a unit is dragged, a dotted line shows where the ball would go, from the
// moment the shot reaches it, for a short way. The shot is played forward on a copy of the
// physics world (as the HARD computer plans its shots), with the ball's own rules, so the line
// is where the ball goes when nothing else moves meanwhile.
//
// It only draws: the copy is taken without touching the world and the result changes nothing
// in play, so a recording replays the same with the guide on or off. It is worked out while the
// frame is drawn, so a run that draws nothing (headless) never works it out.
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/WorldCopy.h"
#include "platform/render/Renderer.h"

namespace fb {

struct BallPathQuery {
    int shooter = -1;            ///< body index of the unit shot
    int ball = -1;               ///< body index of the ball
    glm::vec2 impulse{0.0f};     ///< N*s, as the release would apply it
    float length = 5.0f;         ///< how far the ball's path is followed, units
    float reachSeconds = 1.2f;   ///< how long the shot may take to reach the ball
    float rollSeconds = 1.5f;    ///< how long the ball is followed once reached
};

struct BallPath {
    /// The ball's centre after each step from the first touch of the ball by a moving piece
    /// (the first point: where it stood then), up to `length` along the path. Empty when the
    /// shot does not reach the ball in time.
    std::vector<glm::vec2> points;
    bool intoGoal = false;  ///< the path ends in a goal (a sensor the ball entered)
    int steps = 0;          ///< physics steps simulated
};

/// Plays the shot on a world built from `world` (0.02 s steps, the ball's drag and border push
/// applied before each, as the ball's component applies them) and follows the ball. Reads only
/// its arguments: any thread, and the same arguments always give the same path.
BallPath predictBallPath(const WorldCopy& world, const BallPathQuery& query);

/// The dotted line, drawn under the pieces while a unit of the side to move is aimed. The match
/// scene carries one; whether it shows is decided when the match starts (see AimGuideSetting.h).
class AimGuide : public Renderer {
public:
    FB_CLONEABLE(AimGuide)

    /// The computer plays this match at EASY (set by the scene, which knows the level).
    bool easyComputer = false;
    /// Decided at start from the stored choice and the match; false: nothing is worked out.
    bool shown = false;
    /// How far the path is drawn, units. Usually 5 (about six ball widths).
    float length = 5.0f;
    /// Space between the dots and their radius, units.
    float dotSpacing = 0.45f;
    float dotRadius = 0.09f;

    /// The path of the last frame drawn while aiming (empty when none was shown).
    const BallPath& path() const { return path_; }
    /// Times the path was worked out (it is kept while the pull and the table stay the same).
    int predictions() const { return predictions_; }

    void draw(RenderContext& ctx) override;

protected:
    void start() override;

private:
    bool samePullAndTable(uint64_t unit, const glm::vec3& impulse, const WorldCopy& world) const;

    BallPath path_;
    int predictions_ = 0;
    // What the kept path was worked out for.
    uint64_t unit_ = 0;
    glm::vec3 impulse_{0.0f};
    std::vector<WorldCopy::Body> moving_;  // the dynamic bodies of that table
};

}  // namespace fb
