/*
 * Turns the current drag into a dotted line in two stages: predictBallPath plays the shot on its
 * own SimWorld and records the ball's positions, then draw spaces dots along them. draw copies the
 * table on each frame of aiming but simulates again only when samePullAndTable finds the unit, the
 * impulse or a dynamic body changed; otherwise the kept path is drawn once more. start has to set
 * shown first, as draw returns at once while it is false.
 */
#include "pieces/AimGuide.h"

#include <algorithm>
#include <cmath>

#include "names/Tags.h"
#include "pieces/AimGuideSetting.h"
#include "pieces/BallManager.h"
#include "pieces/MatchLink.h"
#include "pieces/MatchState.h"
#include "pieces/playerController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/CircleBand.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {

constexpr float kStep = 0.02f;           // the game's fixed physics step
constexpr float kStruck = 0.05f;         // units per second of velocity a touch must give the ball
constexpr float kStopped = 0.02f;        // a ball this slow has stopped: the path ends
// The prediction has no ball component to ask, so this value has to follow the ball's netDrag or
// paths that end in the net come out wrong.
constexpr float kNetDrag = 6.0f;         // BallManager::netDrag of the match's ball
constexpr int kDotSegments = 12;

glm::vec2 v2(const b2Vec2& v) { return {v.x, v.y}; }

// The ball's rules before a step, as BallManager applies them each frame; returns the push.
b2Vec2 applyBallRules(b2Body& ball) {
    // Damping depends on place and speed, so it is set afresh before each step: 2 below 0.5 units
    // per second, 0.9 above, kNetDrag in the net.
    ball.SetLinearDamping(BallManager::dragAt(v2(ball.GetPosition()), ball.GetLinearVelocity().Length(), kNetDrag));
    const glm::vec2 push = BallManager::borderPush(v2(ball.GetPosition()));
    if (push != glm::vec2(0.0f)) ball.ApplyForceToCenter({push.x, push.y}, true);
    return {push.x, push.y};
}

// Walls are not dynamic and goal triggers are sensors, so neither counts as a touch here.
bool touchingMovingPiece(b2Body& ball) {
    for (b2ContactEdge* e = ball.GetContactList(); e; e = e->next)
        if (e->contact->IsTouching() && e->other->GetType() == b2_dynamicBody && !e->contact->GetFixtureA()->IsSensor() &&
            !e->contact->GetFixtureB()->IsSensor())
            return true;
    return false;
}

}  // namespace

BallPath predictBallPath(const WorldCopy& world, const BallPathQuery& q) {
    BallPath out;
    const int n = static_cast<int>(world.bodies.size());
    // Writing the length test as a negation also turns away NaN. The path stays empty for a bad
    // index, which draw shows as nothing.
    if (q.shooter < 0 || q.shooter >= n || q.ball < 0 || q.ball >= n || q.shooter == q.ball || !(q.length > 0.0f))
        return out;
    SimWorld w(world);
    w.body(q.shooter).ApplyLinearImpulseToCenter({q.impulse.x, q.impulse.y}, true);
    b2Body& ball = w.body(q.ball);
    // Rounding keeps 1.2 s at 60 steps and 1.5 s at 75 even when the float quotient falls just
    // short; at least one step is played.
    const int reachSteps = std::max(1, static_cast<int>(std::lround(q.reachSeconds / kStep)));
    const int rollSteps = std::max(1, static_cast<int>(std::lround(q.rollSeconds / kStep)));
    int struckAt = -1;
    float travelled = 0.0f;
    // The limit changes at the touch: before it, steps count from the start; after it, from
    // struckAt. Struck at step 10, the ball is followed through step 84, 75 steps with the touch
    // itself.
    for (int s = 0; struckAt < 0 ? s < reachSteps : s - struckAt < rollSteps; ++s) {
        const b2Vec2 push = applyBallRules(ball);
        const b2Vec2 before = ball.GetPosition();
        // The ball's velocity after the step with nothing touching it: the push, then the damping,
        // as Box2D integrates them.
        b2Vec2 coasting = ball.GetLinearVelocity() + (kStep / ball.GetMass()) * push;
        coasting *= 1.0f / (1.0f + kStep * ball.GetLinearDamping());
        w.step(kStep);
        ++out.steps;
        if (struckAt < 0) {
            // Both tests are needed: a changed velocity alone may come from a wall, and contact
            // alone may be a piece resting against the ball. Until both hold, nothing is recorded.
            if ((ball.GetLinearVelocity() - coasting).Length() <= kStruck || !touchingMovingPiece(ball)) continue;
            struckAt = s;
            out.points.push_back(v2(before));
        }
        for (const auto& [sensor, other] : w.sensorStarts())
            if (other == q.ball && sensor != q.ball) out.intoGoal = true;
        const glm::vec2 at = v2(ball.GetPosition());
        const float d = glm::distance(at, out.points.back());
        // With length 5, travelled 4.9 and a step of 0.4, the last point lies a quarter of the way
        // along that step. d cannot be zero here, because travelled is still below length.
        if (travelled + d >= q.length) {
            // The last point where the drawn length runs out.
            out.points.push_back(out.points.back() + (at - out.points.back()) * ((q.length - travelled) / d));
            break;
        }
        travelled += d;
        out.points.push_back(at);
        if (out.intoGoal || ball.GetLinearVelocity().Length() < kStopped) break;
    }
    return out;
}

void AimGuide::start() {
    const SettingsStore& store = Engine::current().settings();
    // A penalty kick hides the guide before any choice is read. With a link the shared answer
    // decides alone; otherwise the stored choice is weighed against the kind of match.
    shown = !MatchState::isPenaltyKick &&
            (MatchState::link ? MatchState::link->aimGuideShared()
                              : aimGuideShown(storedAimGuide(store), MatchState::gameMode == 0, easyComputer));
}

// Floats are compared exactly, so the smallest change of pull or table brings a new simulation.
// Only dynamic bodies are compared, in the order of the copy.
bool AimGuide::samePullAndTable(uint64_t unit, const glm::vec3& impulse, const WorldCopy& world) const {
    if (unit != unit_ || impulse != impulse_) return false;
    size_t k = 0;
    for (const WorldCopy::Body& b : world.bodies) {
        if (b.type != b2_dynamicBody) continue;
        if (k >= moving_.size()) return false;
        const WorldCopy::Body& m = moving_[k++];
        if (b.objectId != m.objectId || b.position != m.position || b.angle != m.angle || b.velocity != m.velocity ||
            b.spin != m.spin || b.awake != m.awake || b.linearDamping != m.linearDamping)
            return false;
    }
    // Catches a body that has gone: ten kept and nine found leaves k at 9.
    return k == moving_.size();
}

void AimGuide::draw(RenderContext& ctx) {
    if (!shown) return;
    const std::optional<playerController::Aim> aim = playerController::aimNow();
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    if (!aim || !aim->aiming || !ball) {
        // The kept unit is dropped along with the path, so that the same pull made again is
        // simulated instead of matching an emptied path.
        path_ = {};
        unit_ = 0;
        return;
    }
    const WorldCopy world = Engine::current().physics().copyAsIs();
    if (!samePullAndTable(aim->unit, aim->impulse, world)) {
        BallPathQuery q;
        q.shooter = world.indexOf(aim->unit);
        q.ball = world.indexOf(ball->id());
        q.impulse = {aim->impulse.x, aim->impulse.y};
        q.length = length;
        path_ = predictBallPath(world, q);
        ++predictions_;
        unit_ = aim->unit;
        impulse_ = aim->impulse;
        moving_.clear();
        for (const WorldCopy::Body& b : world.bodies)
            if (b.type == b2_dynamicBody) {
                moving_.push_back(b);
                // samePullAndTable never reads the fixtures, so they are not kept.
                moving_.back().fixtures.clear();
            }
    }
    if (path_.points.size() < 2) return;

    // Dots every dotSpacing along the path, fading towards its end.
    const PixelTransform& toPixels = ctx.worldToPixels();
    const std::vector<glm::vec2>& circle = ctx.unitCircle(kDotSegments);
    const Color c = material.color;
    MeshBuffer& m = ctx.beginMesh();
    // along is the length of the segments already passed and next the distance of the coming dot,
    // both from the path's start. Carrying next over keeps the spacing even across segments: with
    // segments of 0.3 and a spacing of 0.45, the second dot falls halfway along the second
    // segment.
    float along = 0.0f, next = 0.0f, total = 0.0f;
    for (size_t i = 1; i < path_.points.size(); ++i) total += glm::distance(path_.points[i - 1], path_.points[i]);
    for (size_t i = 1; i < path_.points.size(); ++i) {
        const glm::vec2 a = path_.points[i - 1], b = path_.points[i];
        const float seg = glm::distance(a, b);
        // A segment of no length is skipped before it can divide by zero. The loop advances only
        // by dotSpacing, which has to be positive.
        while (seg > 0.0f && next <= along + seg) {
            const glm::vec2 p = a + (b - a) * ((next - along) / seg);
            // Opacity falls from full at the first dot to 0.65 halfway and 0.3 at the very end.
            const float fade = 1.0f - 0.7f * (total > 0.0f ? next / total : 0.0f);
            const Color solid = c.withAlpha(c.a * fade);
            PixelTransform t = toPixels;
            t.origin = toPixels.apply(p);
            // Each dot is a solid disc ending at offset -0.5 from its radius, then a rim fading to
            // clear at +0.5, which softens the edge.
            circleband::append(m, t, circle, 0.0f, 0.0f, solid, dotRadius, -0.5f, solid, dotRadius);
            circleband::append(m, t, circle, dotRadius, -0.5f, solid, dotRadius, 0.5f, solid.withAlpha(0.0f), dotRadius);
            next += dotSpacing;
        }
        along += seg;
    }
    ctx.submit(nullptr);
}

}  // namespace fb
