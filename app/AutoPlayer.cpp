/*
 * Plays a side of the match by producing the pointer events a hand would make. Once per call,
 * poll() passes on the inner source's other events, then either presses the button that leads on
 * in a tournament or steps a state machine: Watching picks the side and a moment to act, Waiting
 * turns a plan into a press, Dragging moves the pointer and lets go. A plan comes from planShot()
 * without a level and for penalties, from ruleShot() for the lower levels, and from a
 * ShotSearchJob for Hard, which runs on its own threads while the bot waits. The last two yield an
 * impulse, which planForImpulse() turns back into a drag. The match flags read here are
 * process-wide, so sideToPlay() checks them again on each poll that reaches the state machine.
 */
#include "app/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "pieces/MatchLink.h"
#include "menus/TournamentManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/TeamsManager.h"
#include "pieces/playerController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"

namespace fb {
namespace {

using G = GlobalGameManager;
using Type = InputEvent::Type;

constexpr double kWhistle = 1.5;               // the start sequence's wait before play
constexpr float kShortestDrag = 0.9f;          // comfortably above the 0.75 the game ignores
constexpr float kPowerPerUnit = 14.0f;         // the human shot: impulse per unit of drag
constexpr float kStrongShot = 40.0f, kStrongDamping = 0.85f;
constexpr float kBallSpeedPerUnitPush = 0.55f;  // unit speed at contact per unit the ball should roll
constexpr float kTypicalDragSeconds = 12.0f / 60.0f;

float radiusOf(const GameObject& o, float def) {
    const auto* c = o.getComponent<CircleCollider>();
    return c ? c->radius : def;
}

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.y}; }

glm::vec2 rotated(glm::vec2 v, float degrees) {
    const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Clamping t to 0..1 measures to the nearer end when p lies beyond the segment; a segment of no
// length counts as the point a.
float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Drag length that gives a unit of `mass` the start speed `speed`, for the side's team power.
float dragFor(float speed, float mass, float teamPower) {
    // Inverts the shot rule: a raw impulse of 40 or more is taken to lose 15%, so 40 comes out as
    // 34. A wanted impulse of 20 stays 20 and, at team power 0, needs a drag of 20 / 14 = 1.43; a
    // wanted 34 becomes 40, a drag of 2.86. The clamp means a very weak wish still gets the 0.9
    // drag, which is 12.6 N*s at power 0.
    const float wanted = speed * mass;
    const float raw = wanted < kStrongShot * kStrongDamping ? wanted : wanted / kStrongDamping;
    const float perUnit = kPowerPerUnit * (1.0f + teamPower / 35.0f);
    return std::clamp(raw / perUnit, kShortestDrag, G::maxDistance);
}

// poll() uses this to drop the inner source's mouse and touch events, which would otherwise mix
// with the bot's own drag.
bool isPointer(Type t) {
    return t == Type::PointerDown || t == Type::PointerMove || t == Type::PointerUp || t == Type::TouchDown ||
           t == Type::TouchMove || t == Type::TouchUp;
}

InputEvent pointer(Type t, glm::vec2 at) {
    InputEvent e;
    e.type = t;
    e.position = at;
    return e;
}

}  // namespace

// The inner source may be null, and poll() then emits only the bot's events. An empty level means
// planShot() plays every turn.
AutoPlayer::AutoPlayer(uint32_t seed, std::unique_ptr<InputSource> inner, std::optional<CpuLevel> level)
    // Its own stream, apart from the game's: the game's draws stay the same with or without the bot.
    : inner_(std::move(inner)), rng_(seed ^ 0x5eed0b07u), level_(level) {}

AutoPlayer::~AutoPlayer() = default;

// The side the bot may act for at this moment, or none. poll() uses it both to begin a turn and to
// notice, while waiting or dragging, that the turn has gone.
std::optional<std::string> AutoPlayer::sideToPlay() const {
    // The flags first: they rule most frames out without a lookup.
    if (G::goalHappened || G::gameIsFinished || G::shootHappened || !playerController::canShoot) return std::nullopt;
    // The second side is played only in game mode 1; in other modes the opponent's turn gives no
    // side and the bot stays idle.
    const char* side = G::playersTurn                          ? tag::Player
                       : G::opponentsTurn && G::gameMode == 1 ? tag::Player2
                                                               : nullptr;
    if (!side || !GameObject::findWithTag(side)) return std::nullopt;
    // Online it plays this machine's side only.
    if (G::link && !G::link->playsHere(G::playersTurn ? 0 : 1)) return std::nullopt;
    // The flags are process-wide: only a scene with a match controller is a match.
    GameObject* gc = GameObject::findWithTag(tag::GameController);
    if (!gc || !gc->getComponent<G>()) return std::nullopt;
    return std::string(side);
}

glm::vec2 AutoPlayer::screenOf(const glm::vec3& world) const {
    const Camera* cam = Camera::main();
    return cam ? glm::vec2(cam->worldToScreenPoint(world)) : glm::vec2(0.0f);
}

// Picks the unit with the best line through the ball to the goal, works out the start speed it
// needs, and turns that into a press and a release point in world space. Returns none when the
// ball, the goal or a usable unit is not there.
std::optional<AutoPlayer::Plan> AutoPlayer::planShot(const std::string& side, RandomSource& rng) {
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    // The first side attacks +x, the second side -x.
    GameObject* goal = GameObject::findWithTag(side == tag::Player ? tag::OpponentGoalTrigger : tag::PlayerGoalTrigger);
    if (!ball || !goal) return std::nullopt;

    std::vector<GameObject*> units;
    for (GameObject* u : GameObject::findGameObjectsWithTag(side))
        if (u->getComponent<playerController>()) units.push_back(u);
    if (units.empty()) return std::nullopt;

    std::vector<GameObject*> others;
    // This list also holds the side's own units, the shooter among them, so the blocking test
    // below has to leave out the unit being scored.
    for (const char* tag : {tag::Player, tag::Player2, tag::Opponent})
        for (GameObject* o : GameObject::findGameObjectsWithTag(tag)) others.push_back(o);

    const glm::vec2 b = flat(ball->transform().position());
    glm::vec2 target = flat(goal->transform().position());
    // A penalty goes for the side of the goal the keeper is not on, hard.
    const bool penalty = G::isPenaltyKick;
    if (penalty) {
        float keeperY = target.y;
        for (const char* tag : {tag::Opponent, tag::Player2, tag::Player})
            if (GameObject* k = GameObject::findWithTag(tag); k && tag != side)
                keeperY = k->transform().position().y;
        // With the keeper at y 0.5 and the goal centre at 0, the aim moves to between -1.6 and
        // -2.6. A keeper level with the centre sends the shot to the +y side.
        const float away = keeperY > target.y ? -1.0f : 1.0f;
        target.y += away * rng.range(1.6f, 2.6f);
    }
    const float ballRadius = radiusOf(*ball, 0.42f);
    const glm::vec2 toGoal = target - b;
    const float goalDistance = glm::length(toGoal);
    // A ball right on the target has no direction to it, so the side's attacking direction stands
    // in and avoids a division by zero.
    const glm::vec2 g =
        goalDistance > 1e-4f ? toGoal / goalDistance : glm::vec2(side == tag::Player ? 1.0f : -1.0f, 0.0f);

    // Score each unit: the straighter its run through the ball towards the goal, the shorter,
    // and the freer of other pieces, the better; a unit in front of the ball scores badly.
    struct Candidate {
        GameObject* unit = nullptr;
        // Lower is better, and starting at the largest float lets the first unit scored take the
        // lead. On a tie the earlier unit stays.
        float score = std::numeric_limits<float>::max();
        float angle = 180.0f, distance = 0.0f;
        glm::vec2 dir{0.0f};
    } best;
    for (GameObject* u : units) {
        const glm::vec2 p = flat(u->transform().position());
        const float r = radiusOf(*u, 0.85f);
        // The point to run to lies behind the ball on the goal line, at 0.9 of the touching
        // distance, so the unit meets the ball before it gets there. With radii 0.85 and 0.42 that
        // is 1.14 from the ball's centre.
        const glm::vec2 contact = b - g * (r + ballRadius) * 0.9f;
        const glm::vec2 run = contact - p;
        const float distance = glm::length(run);
        // A unit already on the contact point has no run direction to normalise, so it is passed
        // over.
        if (distance < 1e-3f) continue;
        const glm::vec2 dir = run / distance;
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp prevents that.
        const float angle = glm::degrees(std::acos(std::clamp(glm::dot(dir, g), -1.0f, 1.0f)));
        bool blocked = false;
        // The path is as wide as the unit: another piece blocks when its centre is nearer to the
        // line than both radii together. The 0.05 of slack keeps a neighbour that merely touches
        // the unit from counting as in the way.
        for (GameObject* o : others)
            if (o != u && distanceToSegment(flat(o->transform().position()), p, contact) < r + radiusOf(*o, 0.85f) - 0.05f)
                blocked = true;
        const bool inFront = glm::dot(b - p, g) < 0.0f;
        // The penalties are in degrees of angle: a unit 20 degrees off and 5 away scores 26, or 71
        // if blocked, so a free one at 30 degrees and 10 away (42) is then preferred.
        const float score = angle + 1.2f * distance + (blocked ? 45.0f : 0.0f) + (inFront ? 90.0f : 0.0f);
        if (score < best.score) best = {u, score, angle, distance, dir};
    }
    if (!best.unit) return std::nullopt;

    GameObject& unit = *best.unit;
    const RigidBody* body = unit.getComponent<RigidBody>();
    const float mass = body ? body->mass() : 1.0f;
    const float damping = body && body->drag() > 0 ? body->drag() : 2.0f;
    const SettingsStore& store = Engine::current().settings();
    const float teamPower = TeamsManager::getTeamSettings(store.getInt(side == tag::Player ? key::PlayerFlag : key::Player2Flag, 0)).x;

    Plan plan;
    plan.unit = unit;
    glm::vec2 dir = best.dir;
    float speed = 0.0f;
    if (best.angle > 70.0f) {
        // No good line: move the unit round behind the ball instead, arriving there slowly.
        const glm::vec2 p = flat(unit.transform().position());
        const glm::vec2 spot = b - g * (radiusOf(unit, 0.85f) + ballRadius + 1.5f);
        const float d = glm::length(spot - p);
        dir = d > 1e-3f ? (spot - p) / d : best.dir;
        // Under linear damping a body loses damping * distance of speed along its way, so this
        // start speed brings it to rest at the spot: damping 2 over 5 units needs 10.
        speed = damping * d;
        plan.pass = true;
    } else {
        // Speed left at contact sets how far the ball rolls on; the run there costs damping * distance.
        float push = goalDistance + (penalty ? 12.0f : 2.0f);
        // From far out, a draw below 0.2 plays the ball on a short way instead of shooting at the
        // goal. The draw is made only when the first two conditions hold.
        if (!penalty && goalDistance > 14.0f && rng.value() < 0.2f) {
            push = rng.range(5.0f, 9.0f);
            plan.pass = true;
        }
        // For example, damping 2, a run of 5 and a goal 10 away give 10 + 0.55 * 12 = 16.6: 10 is
        // lost on the run and 6.6 is left for the ball.
        speed = damping * best.distance + kBallSpeedPerUnitPush * push;
    }
    // Small errors in line and strength keep the shots from being identical; they come before
    // dragFor() so that its limits still hold for the final drag.
    dir = rotated(dir, rng.range(-2.5f, 2.5f));
    speed *= rng.range(0.9f, 1.1f);
    plan.drag = dragFor(speed, mass, teamPower);

    const glm::vec3 at = unit.transform().position();
    const float r = radiusOf(unit, 0.85f);
    // The press lands off centre by at most a fifth of the radius on each axis, so it stays on the
    // unit. The release point is measured from the centre, so this offset does not shift it.
    plan.from = at + glm::vec3(rng.range(-0.2f, 0.2f) * r, rng.range(-0.2f, 0.2f) * r, 0.0f);
    // The unit goes away from the finger: drag the other way.
    plan.to = at - glm::vec3(dir * plan.drag, 0.0f);
    return plan;
}

namespace {

// Shooter indices from the rule and from the search point into this order, so the list given to
// them and the list indexed afterwards must both come from here.
std::vector<GameObject*> unitsOf(const std::string& side) {
    std::vector<GameObject*> units;
    for (GameObject* u : GameObject::findGameObjectsWithTag(side))
        if (u->getComponent<playerController>()) units.push_back(u);
    return units;
}

// Any side other than the first reads the second flag, which is why searchFor() can ask for the
// power of tag::Player2 outside game mode 1 as well.
float powerOf(const std::string& side) {
    const SettingsStore& store = Engine::current().settings();
    return TeamsManager::getTeamSettings(store.getInt(side == tag::Player ? key::PlayerFlag : key::Player2Flag, 0)).x;
}

}  // namespace

// Plays the computer's own shot rule for either side and converts its impulse into a drag. Easy
// adds an error to the impulse before the conversion.
std::optional<AutoPlayer::Plan> AutoPlayer::ruleShot(const std::string& side, CpuLevel level, RandomSource& rng) {
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    GameObject* basket = GameObject::findWithTag(tag::PlayerBasketCenter);
    const std::vector<GameObject*> units = unitsOf(side);
    if (!ball || !basket || units.empty()) return std::nullopt;
    // The rule looks towards -x; the first side attacks +x, so it sees the table mirrored, where
    // the goal it attacks lies where the computer's does.
    const float mirror = side == tag::Player ? -1.0f : 1.0f;
    // Mirroring twice restores the original, so the same function also brings the answer back: for
    // the first side a ball at x 3 is seen at -3, and an impulse of (-30, 5) returns as (30, 5).
    auto seen = [mirror](glm::vec3 p) { return glm::vec3(p.x * mirror, p.y, p.z); };
    std::vector<OpponentAI::ShotUnit> seenUnits;
    for (GameObject* u : units) seenUnits.push_back({seen(u->transform().position()), u->transform().localScale().z});
    // The basket is passed unmirrored, since it already stands at the end the rule shoots towards.
    const OpponentAI::ShotPlan rule = OpponentAI::planShot(seenUnits, seen(ball->transform().position()),
                                                           basket->transform().position(), 40.0f, powerOf(side), false, rng);
    if (rule.shooter < 0) return std::nullopt;
    glm::vec3 impulse = seen(rule.impulse);
    if (level == CpuLevel::Easy) impulse = withEasyError(impulse, rng);
    return planForImpulse(*units[rule.shooter], side, {impulse.x, impulse.y});
}

// Builds the search's input from the current scene, so it has to run on the game's thread; `wait`
// is the time in seconds from now until the shot should leave.
std::optional<ShotSearchInput> AutoPlayer::searchFor(const std::string& side, float wait, uint32_t seed) {
    GameObject* ball = GameObject::findWithTag(tag::Ball);
    const bool first = side == tag::Player;
    GameObject* attacked = GameObject::findWithTag(first ? tag::OpponentGoalTrigger : tag::PlayerGoalTrigger);
    GameObject* defended = GameObject::findWithTag(first ? tag::PlayerGoalTrigger : tag::OpponentGoalTrigger);
    const std::vector<GameObject*> units = unitsOf(side);
    if (!ball || !attacked || !defended || units.empty()) return std::nullopt;
    const char* rivalTag = !first ? tag::Player : G::gameMode == 1 ? tag::Player2 : tag::Opponent;
    std::optional<ShotSearchInput> in =
        ShotSearchInput::fromScene(units, GameObject::findGameObjectsWithTag(rivalTag), *ball, *attacked, *defended);
    if (!in) return std::nullopt;
    const float k = 1.0f + powerOf(side) / 35.0f;
    in->waitSeconds = wait;
    in->maxStrength = OpponentAI::ruleStrength(40.0f, powerOf(side));
    // Impulses below what the shortest drag gives cannot be played, because dragFor() would raise
    // them. At power 0 that floor is 14 * 0.9 = 12.6 N*s, so the search does not weigh shots
    // weaker than that.
    in->minStrength = std::max(0.3f * in->maxStrength, kPowerPerUnit * kShortestDrag * k);
    in->rivalStrength = G::gameMode == 1 ? in->maxStrength : OpponentAI::ruleStrength(40.0f, powerOf(tag::Player2));
    in->seed = seed;
    return in;
}

// Turns an impulse into the drag that produces it, with no added error. An impulse of 40 at power
// 0 becomes 40 / 0.85 / 14 = 3.36 units, subject to dragFor()'s limits. A zero impulse takes the
// side's attacking direction and the shortest drag.
AutoPlayer::Plan AutoPlayer::planForImpulse(GameObject& unit, const std::string& side, glm::vec2 impulse) {
    const RigidBody* body = unit.getComponent<RigidBody>();
    const float mass = body ? body->mass() : 1.0f;
    const float strength = glm::length(impulse);
    glm::vec2 dir = strength > 1e-5f ? impulse / strength : glm::vec2(side == tag::Player ? 1.0f : -1.0f, 0.0f);
    Plan plan;
    plan.unit = unit;
    // dragFor() multiplies by the mass again, so the division here only converts the impulse to
    // the speed it expects.
    plan.drag = dragFor(strength / mass, mass, powerOf(side));
    plan.pass = strength <= 24.0f;
    plan.from = unit.transform().position();
    plan.to = plan.from - glm::vec3(dir * plan.drag, 0.0f);
    return plan;
}

// The caller must have checked that level_ is set. For Hard this uses up the search: take() blocks
// the frame if the search is still running, and the job is then dropped so the next turn starts a
// new one.
std::optional<AutoPlayer::Plan> AutoPlayer::levelPlan() {
    if (*level_ != CpuLevel::Hard) return ruleShot(side_, *level_, rng_);
    // A table the search cannot read gets the rule's shot, as the computer's does.
    if (!search_) return ruleShot(side_, CpuLevel::Normal, rng_);
    const ShotChoice c = search_->take();
    search_.reset();
    // The index fits searchUnits_ because poll() fills it from unitsOf() in the same poll as the
    // search's input. The bounds check covers a result of -1, and a unit that is gone gives no
    // plan.
    GameObject* unit = c.shooter >= 0 && c.shooter < static_cast<int>(searchUnits_.size()) ? searchUnits_[c.shooter].get() : nullptr;
    if (!unit) return std::nullopt;
    return planForImpulse(*unit, side_, c.impulse);
}

void AutoPlayer::abandon(std::vector<InputEvent>& out) {
    // Let go on the unit itself: too short a drag for the game to take as a shot.
    GameObject* u = plan_.unit.get();
    out.push_back(pointer(Type::PointerUp, u ? screenOf(u->transform().position()) : lastScreen_));
    ++abandoned_;
    state_ = State::Watching;
}

// Screen position of the button that moves a tournament on, or none. The start button is placed on
// the UI canvas and the continue button in the world, hence the two different conversions.
std::optional<glm::vec2> AutoPlayer::leadOnButton() const {
    Engine& engine = Engine::current();
    if (engine.activeSceneName() == scene::Tournament) {
        if (TournamentManager::decided(engine.settings())) return std::nullopt;
        GameObject* o = GameObject::find(object::BtnStart);
        const Button* b = o ? o->getComponent<Button>() : nullptr;
        if (!b || !b->interactable) return std::nullopt;
        return engine.ui().canvasToScreen(b->canvasCenter());
    }
    if (!G::gameIsFinished || !G::leadsToBracket) return std::nullopt;
    GameObject* gc = GameObject::findWithTag(tag::GameController);
    const G* ggm = gc ? gc->getComponent<G>() : nullptr;
    GameObject* next = ggm ? ggm->continueTournamentBtn.get() : nullptr;
    if (!next || !next->activeInHierarchy()) return std::nullopt;
    return screenOf(next->transform().position());
}

// Returns true when it has claimed this poll, and poll() then leaves the match logic alone. A
// button first seen at 10.0 s is pressed on the first poll from 11.0 s on and released on the one
// after, so press and release never share a poll.
bool AutoPlayer::leadOn(std::vector<InputEvent>& out, double now) {
    // The release comes before the button is looked up again, as the press may have hidden it or
    // changed the scene and the pointer must not stay down.
    if (leadOnPressed_) {
        out.push_back(pointer(Type::PointerUp, leadOnScreen_));
        leadOnPressed_ = false;
        return true;
    }
    const std::optional<glm::vec2> at = leadOnButton();
    if (!at) {
        // A negative time means no wait is running, so a button that goes away and returns gets
        // its full second again.
        leadOnAt_ = -1.0;
        return false;
    }
    if (leadOnAt_ < 0.0) leadOnAt_ = now + 1.0;
    if (now < leadOnAt_) return true;
    leadOnScreen_ = *at;
    out.push_back(pointer(Type::PointerDown, leadOnScreen_));
    leadOnPressed_ = true;
    leadOnAt_ = -1.0;
    return true;
}

void AutoPlayer::poll(std::vector<InputEvent>& out) {
    innerEvents_.clear();
    if (inner_) inner_->poll(innerEvents_);
    for (InputEvent& e : innerEvents_)
        if (!isPointer(e.type)) out.push_back(std::move(e));
    if (!Engine::exists()) return;

    Engine& engine = Engine::current();
    // A new scene ends whatever was under way: a held pointer is let go, and the search is dropped
    // because it worked on a copy of the old table.
    if (engine.sceneLoadCount() != sceneLoads_) {
        sceneLoads_ = engine.sceneLoadCount();
        if (state_ == State::Dragging) {
            out.push_back(pointer(Type::PointerUp, lastScreen_));
            ++abandoned_;
        }
        search_.reset();
        state_ = State::Watching;
        leadOnAt_ = -1.0;
    }

    const double now = engine.time().time();
    if (leadOn(out, now)) return;
    const std::optional<std::string> side = sideToPlay();
    switch (state_) {
        case State::Watching:
            if (!side) break;
            side_ = *side;
            // Time now less the time since loading is the moment the level loaded, so early turns
            // wait out the start sequence. Loaded at 20.0 and now 20.2, the base is 21.5 and the
            // bot acts between 22.1 and 23.0; later in the match the base is simply now.
            actAt_ = std::max(now, now - engine.time().timeSinceLevelLoad() + kWhistle) + rng_.range(0.6f, 1.5f);
            state_ = State::Waiting;
            // Starting the search here lets it use the bot's pause as thinking time. Penalties are
            // left out because planShot() plays them.
            if (level_ == CpuLevel::Hard && !G::isPenaltyKick) {
                // The shot leaves at the release, a dozen frames of dragging after the press.
                const float wait = static_cast<float>(actAt_ - now) + kTypicalDragSeconds;
                searchUnits_.clear();
                for (GameObject* u : unitsOf(side_)) searchUnits_.emplace_back(u);
                if (std::optional<ShotSearchInput> in = searchFor(side_, wait, rng_.next()))
                    search_ = std::make_unique<ShotSearchJob>(std::move(*in));
            }
            break;
        case State::Waiting: {
            // The turn ended or changed sides during the wait, so the search's answer no longer
            // applies.
            if (!side || *side != side_) {
                search_.reset();
                state_ = State::Watching;
                break;
            }
            if (now < actAt_) break;
            // A shoot-out's kicks are the bot's own at every level.
            const std::optional<Plan> plan = level_ && !G::isPenaltyKick ? levelPlan() : planShot(side_, rng_);
            // Without a plan the bot goes back to Watching, and the next poll can begin a fresh
            // wait.
            if (!plan) {
                state_ = State::Watching;
                break;
            }
            plan_ = *plan;
            // Both ends of the drag are converted to screen points once, at the press, and the
            // moves only interpolate between them.
            pressScreen_ = lastScreen_ = screenOf(plan_.from);
            releaseScreen_ = screenOf(plan_.to);
            dragFrames_ = rng_.range(8, 16);
            dragStep_ = 0;
            out.push_back(pointer(Type::PointerDown, pressScreen_));
            state_ = State::Dragging;
            break;
        }
        case State::Dragging:
            // Losing the turn or the unit in mid-drag must still end in a release, or the pointer
            // would stay down.
            if (!side || *side != side_ || !plan_.unit.get()) {
                abandon(out);
                break;
            }
            if (dragStep_ < dragFrames_) {
                ++dragStep_;
                const float t = float(dragStep_) / float(dragFrames_);
                // Smoothstep starts and ends slowly: a quarter of the way through the frames the
                // pointer has covered 0.16 of the path, halfway 0.5. At t = 1 it is exactly 1, so
                // the last move already sits on the release point.
                const float eased = t * t * (3.0f - 2.0f * t);
                lastScreen_ = pressScreen_ + (releaseScreen_ - pressScreen_) * eased;
                out.push_back(pointer(Type::PointerMove, lastScreen_));
                break;
            }
            // The release has a poll to itself after the last move, so a drag of 12 moves ends on
            // the 13th poll after the press.
            out.push_back(pointer(Type::PointerUp, releaseScreen_));
            ++completed_;
            state_ = State::Watching;
            break;
    }
}

}  // namespace fb
