#include "ai/ShotSearch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <numeric>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "pieces/BallManager.h"
#include "pieces/MatchState.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Random.h"

namespace fb {
namespace {

constexpr float kStep = 0.02f;  // the game's fixed physics step
// 3 s at 0.02 s is 150 steps; the added half rounds to nearest, since the float quotient may land
// just under 150 and the cast would drop a step.
constexpr int kShotSteps = static_cast<int>(kSearchSeconds / kStep + 0.5f);

// Where along the ball's width each line meets it, as a share of the two radii: 0 is full on.
constexpr float kOffsets[] = {-0.85f, -0.65f, -0.45f, -0.3f, -0.15f, 0.0f, 0.15f, 0.3f, 0.45f, 0.65f, 0.85f};
constexpr float kStrengths[] = {0.4f, 0.6f, 0.8f, 1.0f};  // shares of the strongest shot
constexpr int kFinalists = 16;        // best first-round shots tested against replies
constexpr int kRepliers = 3;          // rival units tried for each reply
constexpr float kReplyAims[] = {0.0f, 1.8f, -1.8f};  // reply aims across the goal mouth (y)

constexpr float kGoal = 1000.0f;
// A kick-off that goes straight in is ruled out and the other side kicks off: no loss of a goal,
// but the ball given away, worse than any ordinary end of a shot.
constexpr float kRuledOut = -150.0f;
constexpr float kGuardDepth = 3.2f;   // the keeper's spot, in front of the goal trigger's centre

// What a later play() needs to carry on from here. Damping is included because play() rewrites the
// ball's on every step.
struct BodyState {
    b2Vec2 position{0, 0}, velocity{0, 0};
    float angle = 0.0f, spin = 0.0f, damping = 0.0f;
    bool awake = true;
};

struct Outcome {
    int goal = 0;   // +1 scored, -1 conceded, 0 neither
    bool ruledOut = false;  // a kick-off that went straight in
    int steps = 0;  // steps until the goal, or all of them
    std::vector<BodyState> end;  // the moving bodies, in Table::moving order
};

struct Candidate {
    int shooter = -1;  // index into input.own
    b2Vec2 impulse{0, 0};
};

glm::vec2 v2(const b2Vec2& v) { return {v.x, v.y}; }

// Takes the first circle among the fixtures; a body without one gets `def`.
float radiusOf(const WorldCopy::Body& b, float def) {
    for (const WorldCopy::Fixture& f : b.fixtures)
        if (const auto* c = std::get_if<b2CircleShape>(&f.shape)) return c->m_radius;
    return def;
}

// Projects p onto the segment and clamps to its ends, so a point beyond an end is measured to that
// end. A segment of no length counts as the point a, which avoids dividing by zero.
float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// What the search knows of the table: which bodies move, and the two goals.
struct Table {
    const ShotSearchInput& in;
    std::vector<int> moving;  // indices of the dynamic bodies
    std::vector<int> slot;    // body index -> position in `moving`, or -1
    std::vector<int> movable; // every body that is not static (the kinematic ones too)
    glm::vec2 target{0.0f}, home{0.0f}, guard{0.0f};
    float ballRadius = 0.42f;
    std::vector<float> ownRadius, rivalRadius;

    explicit Table(const ShotSearchInput& input) : in(input) {
        const auto& bodies = in.world.bodies;
        slot.assign(bodies.size(), -1);
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (bodies[i].type == b2_dynamicBody) {
                slot[i] = static_cast<int>(moving.size());
                moving.push_back(static_cast<int>(i));
            }
            if (bodies[i].type != b2_staticBody) movable.push_back(static_cast<int>(i));
        }
        target = v2(bodies[in.target].position);
        home = v2(bodies[in.home].position);
        const float attack = target.x >= home.x ? 1.0f : -1.0f;
        guard = home + glm::vec2(attack * kGuardDepth, 0.0f);
        ballRadius = radiusOf(bodies[in.ball], 0.42f);
        for (int u : in.own) ownRadius.push_back(radiusOf(bodies[u], 0.85f));
        for (int u : in.rivals) rivalRadius.push_back(radiusOf(bodies[u], 0.85f));
    }

    // `s` must be in `moving` order, as capture() returns it. Bodies that are not dynamic have no
    // entry there, so their position comes from the world copy.
    glm::vec2 at(const std::vector<BodyState>& s, int body) const {
        const int k = slot[body];
        return k >= 0 ? v2(s[k].position) : v2(in.world.bodies[body].position);
    }

    std::vector<BodyState> capture(SimWorld& w) const {
        std::vector<BodyState> s;
        s.reserve(moving.size());
        for (int i : moving) {
            const b2Body& b = w.body(i);
            s.push_back({b.GetPosition(), b.GetLinearVelocity(), b.GetAngle(), b.GetAngularVelocity(), b.GetLinearDamping(),
                         b.IsAwake()});
        }
        return s;
    }

    // The counterpart of capture(): entry k goes back to body moving[k], so both must use the same
    // table.
    void restore(SimWorld& w, const std::vector<BodyState>& s) const {
        for (size_t k = 0; k < moving.size(); ++k) {
            b2Body& b = w.body(moving[k]);
            b.SetTransform(s[k].position, s[k].angle);
            b.SetLinearVelocity(s[k].velocity);
            b.SetAngularVelocity(s[k].spin);
            b.SetLinearDamping(s[k].damping);
            b.SetAwake(s[k].awake);
        }
    }

    // True when no body of `w` is awake. Once `w` has stepped, that means every further step leaves
    // it as it is: Box2D moves no sleeping body and updates no contact between two of them, and a
    // step ends by taking in every proxy moved during it, so no new contact can wake a body. A world
    // just built has contacts still to make (some Box2D releases wake the bodies of a new contact):
    // it steps once first.
    bool resting(SimWorld& w) const {
        for (int i : movable)
            if (w.body(i).IsAwake()) return false;
        return true;
    }

    // Plays `steps` steps with the ball's own rules (as BallManager applies them every frame);
    // stops at a goal. `start` replaces the moving bodies of the copy when given. With `settle`
    // it also stops once the table is at rest and the border does not push the ball: the steps
    // left would change nothing, so the end is the one the full length gives, bit for bit.
    // A `kickOff` shot's goal counts only once two of the side's units have touched the ball.
    Outcome play(const WorldCopy& from, const std::vector<BodyState>* start, int body, b2Vec2 impulse, int steps,
                 int scorer, bool settle, bool kickOff = false) const {
        SimWorld w(from);
        if (start) restore(w, *start);
        if (body >= 0 && (impulse.x != 0.0f || impulse.y != 0.0f)) w.body(body).ApplyLinearImpulseToCenter(impulse, true);
        Outcome o;
        b2Body& ball = w.body(in.ball);
        const b2Body* firstTouch = nullptr;
        bool passed = !kickOff;
        for (int s = 0; s < steps && o.goal == 0 && !o.ruledOut; ++s) {
            ball.SetLinearDamping(BallManager::dragAt(ball.GetLinearVelocity().Length()));
            const glm::vec2 push = BallManager::borderPush(v2(ball.GetPosition()));
            if (push != glm::vec2(0.0f))
                ball.ApplyForceToCenter({push.x, push.y}, true);  // wakes the ball
            else if (settle && s > 0 && resting(w))
                break;
            w.step(kStep);
            o.steps = s + 1;
            if (!passed) {
                for (const b2ContactEdge* e = ball.GetContactList(); e; e = e->next) {
                    if (!e->contact->IsTouching()) continue;
                    for (int u : in.own) {
                        if (e->other != &w.body(u)) continue;
                        if (!firstTouch) firstTouch = e->other;
                        else if (e->other != firstTouch) passed = true;
                    }
                }
            }
            for (const auto& [sensor, other] : w.sensorStarts()) {
                if (other != in.ball) continue;
                if (sensor == in.target) {
                    if (passed) o.goal = scorer;
                    else o.ruledOut = true;
                }
                if (sensor == in.home) o.goal = -scorer;
            }
        }
        o.end = capture(w);
        return o;
    }

    // The end of a shot that scored nothing, from the side's point of view.
    float judge(const std::vector<BodyState>& s) const {
        const glm::vec2 b = at(s, in.ball);
        float score = -2.5f * glm::distance(b, target);
        const float toHome = glm::distance(b, home);
        // Grows with the square of the closeness, from nothing at 12 units: a ball 2 units from
        // home costs 0.9 * 10 * 10 = 90.
        if (toHome < 12.0f) score -= 0.9f * (12.0f - toHome) * (12.0f - toHome);

        // The goal is covered when one of the side's units stands near the keeper's spot.
        float keeper = 1e9f;
        for (int u : in.own) keeper = std::min(keeper, glm::distance(at(s, u), guard));
        // Free within 1.5 units of the spot, then 4 points a unit up to 32, so a nearest unit 4.5
        // away costs 12. The cap stops one distant keeper from dominating the score.
        score -= 4.0f * std::min(std::max(0.0f, keeper - 1.5f), 8.0f);

        // A rival standing behind the ball on the line to the side's goal has an easy shot, less
        // so when one of the side's units stands in the way.
        float threat = 0.0f;
        const glm::vec2 toGoal = home - b;
        const float toGoalLen = glm::length(toGoal);
        for (size_t r = 0; r < in.rivals.size() && toGoalLen > 1e-3f; ++r) {
            const glm::vec2 v = b - at(s, in.rivals[r]);
            const float d = glm::length(v);
            if (d < 1e-3f || d > 9.0f) continue;
            // 1 when the ball lies exactly between the rival and the goal; at 0.75 or below the
            // angle is too wide to count as a threat.
            const float cosine = glm::dot(v / d, toGoal / toGoalLen);
            if (cosine <= 0.75f) continue;
            // Scales with alignment, closeness and the ball's nearness to home. A rival perfectly
            // in line, 4.5 units from a ball that is 15 from home, gives 1 * 0.5 * 60 = 30.
            float t = (cosine - 0.75f) / 0.25f * (1.0f - d / 9.0f) * (toHome < 22.0f ? 60.0f : 30.0f);
            for (size_t u = 0; u < in.own.size(); ++u)
                if (distanceToSegment(at(s, in.own[u]), b, home) < ownRadius[u] + ballRadius) {
                    // Applied once however many units block the line, hence the break: a threat of
                    // 30 becomes 12.
                    t *= 0.4f;
                    break;
                }
            // Only the worst threat counts; several rivals behind the ball do not add up.
            threat = std::max(threat, t);
        }
        return score - threat;
    }

    float value(const Outcome& o) const {
        if (o.goal > 0) return kGoal - static_cast<float>(o.steps);
        if (o.goal < 0) return -kGoal;
        if (o.ruledOut) return kRuledOut;
        return judge(o.end);
    }
};

// Runs fn(i) for i in [0, n) on `threads` threads, the caller's included, the others from the
// pool below the frame's priority. Which thread takes which i does not matter: each writes only
// its own result.
template <typename Fn> void parallelFor(int n, int threads, const std::atomic<bool>* cancel, Fn&& fn) {
    fb::parallelFor(static_cast<size_t>(std::max(n, 0)), [&](size_t i) { fn(static_cast<int>(i)); },
                    {.threads = threads, .priority = WorkPriority::Background, .cancel = cancel});
}

// The search is background work: the game's frame comes first when the cores are busy. Linux
// keeps a nice value per thread, and the helpers this thread starts take it over.
void makeWayForTheFrame() {
#ifdef __linux__
    constexpr int kNicer = 5;
    const pid_t self = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(now + kNicer, 19));
#endif
}

int usableCores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

std::optional<ShotSearchInput> ShotSearchInput::fromScene(const std::vector<GameObject*>& own,
                                                          const std::vector<GameObject*>& rivals, GameObject& ball,
                                                          GameObject& target, GameObject& home) {
    ShotSearchInput in;
    in.world = Engine::current().physics().copy();
    in.ball = in.world.indexOf(ball.id());
    in.target = in.world.indexOf(target.id());
    in.home = in.world.indexOf(home.id());
    if (in.ball < 0 || in.target < 0 || in.home < 0) return std::nullopt;
    for (GameObject* u : own) in.own.push_back(in.world.indexOf(u->id()));
    if (in.own.empty() || std::count(in.own.begin(), in.own.end(), -1) > 0) return std::nullopt;
    for (GameObject* u : rivals)
        if (const int i = in.world.indexOf(u->id()); i >= 0) in.rivals.push_back(i);
    in.kickOff = MatchState::kickOff.nextShotIsKickOff();
    return in;
}

ShotChoice searchShot(const ShotSearchInput& input, int threads, const std::atomic<bool>* cancel) {
    ShotChoice choice;
    const int bodies = static_cast<int>(input.world.bodies.size());
    auto valid = [bodies](int i) { return i >= 0 && i < bodies; };
    if (input.own.empty() || !valid(input.ball) || !valid(input.target) || !valid(input.home)) return choice;
    for (int u : input.own)
        if (!valid(u)) return choice;
    threads = std::max(1, threads);
    const Table table(input);

    // The table when the shot is played: the wait before it, played out once.
    const int waitSteps = std::max(0, static_cast<int>(std::lround(input.waitSeconds / kStep)));
    Outcome wait = table.play(input.world, nullptr, -1, {0, 0}, waitSteps, 1, input.prune);
    const std::vector<BodyState> atShot = std::move(wait.end);

    RandomSource rng(input.seed);
    std::vector<Candidate> candidates;
    const glm::vec2 ball = table.at(atShot, input.ball);
    const float strongest = std::max(input.maxStrength, input.minStrength);
    for (size_t i = 0; i < input.own.size(); ++i) {
        const glm::vec2 p = table.at(atShot, input.own[i]);
        const float reach = table.ownRadius[i] + table.ballRadius;
        const glm::vec2 toBall = ball - p;
        const float d = glm::length(toBall);
        const float base = std::atan2(toBall.y, toBall.x);
        std::vector<float> angles;
        for (float e : kOffsets) {
            const float offset = (e + rng.range(-0.03f, 0.03f)) * reach;
            angles.push_back(d > std::abs(offset) + 1e-3f ? base + std::asin(offset / d) : base);
        }
        const glm::vec2 back = table.guard - p;
        angles.push_back(std::atan2(back.y, back.x));  // back to cover the goal
        for (float a : angles)
            for (float share : kStrengths) {
                const float s = std::clamp(share * strongest * rng.range(0.98f, 1.02f), input.minStrength, strongest);
                candidates.push_back({static_cast<int>(i), {std::cos(a) * s, std::sin(a) * s}});
            }
    }

    // First round: every candidate for 3 s.
    const int n = static_cast<int>(candidates.size());
    std::vector<Outcome> outcomes(n);
    std::vector<float> scores(n, -1e9f);
    std::vector<char> ran(n, 0);
    parallelFor(n, threads, cancel, [&](int i) {
        outcomes[i] = table.play(input.world, &atShot, input.own[candidates[i].shooter], candidates[i].impulse, kShotSteps,
                                 1, input.prune, input.kickOff);
        scores[i] = table.value(outcomes[i]);
        ran[i] = 1;
    });
    choice.candidates = static_cast<int>(std::count(ran.begin(), ran.end(), 1));
    choice.steps = wait.steps;
    for (int i = 0; i < n; ++i)
        if (ran[i]) choice.steps += outcomes[i].steps;

    // Second round: the best of them against the other side's most direct replies.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
    order.resize(std::min(n, kFinalists));
    struct Reply {
        int finalist;
        int rival;
        b2Vec2 impulse;
    };
    std::vector<Reply> replies;
    for (int f = 0; f < static_cast<int>(order.size()); ++f) {
        const Outcome& o = outcomes[order[f]];
        if (!ran[order[f]] || o.goal != 0 || o.ruledOut) continue;
        const glm::vec2 b = table.at(o.end, input.ball);
        // The rivals best placed behind the ball for a shot at the side's goal.
        std::vector<std::pair<float, int>> placed;
        for (size_t r = 0; r < input.rivals.size(); ++r) {
            const glm::vec2 v = b - table.at(o.end, input.rivals[r]);
            const glm::vec2 g = table.home - b;
            if (glm::length(v) < 1e-3f || glm::length(g) < 1e-3f) continue;
            const float cosine = glm::dot(glm::normalize(v), glm::normalize(g));
            if (cosine > 0.3f) placed.emplace_back(-cosine, static_cast<int>(r));
        }
        std::stable_sort(placed.begin(), placed.end());
        if (placed.size() > kRepliers) placed.resize(kRepliers);
        for (const auto& [unused, r] : placed) {
            const glm::vec2 from = table.at(o.end, input.rivals[r]);
            for (float aimY : kReplyAims) {
                const glm::vec2 aim = table.home + glm::vec2(0.0f, aimY);
                const glm::vec2 line = glm::normalize(aim - b);
                const glm::vec2 contact = b - line * (table.rivalRadius[r] + table.ballRadius) * 0.9f;
                const glm::vec2 run = contact - from;
                if (glm::length(run) < 1e-3f) continue;
                const glm::vec2 imp = glm::normalize(run) * input.rivalStrength;
                replies.push_back({f, r, {imp.x, imp.y}});
            }
        }
    }
    // A reply can only lower a finalist's score, and a tie goes to the finalist tried first. So once
    // the best finalist's replies are known, a later one whose score alone is no better cannot be
    // chosen, and its replies are not simulated: the choice is the one all of them would give.
    std::vector<float> replyScore(replies.size(), 0.0f);
    std::vector<int> replySteps(replies.size(), 0);
    auto simulate = [&](const std::vector<int>& which) {
        parallelFor(static_cast<int>(which.size()), threads, cancel, [&](int k) {
            const int i = which[k];
            const Reply& r = replies[i];
            const Outcome back = table.play(input.world, &outcomes[order[r.finalist]].end, input.rivals[r.rival],
                                            r.impulse, kShotSteps, -1, input.prune);
            replySteps[i] = back.steps;
            if (back.goal < 0) {
                replyScore[i] = -700.0f;
            } else if (back.goal == 0) {
                const float d = glm::distance(table.at(back.end, input.ball), table.home);
                replyScore[i] = d < 8.0f ? -4.0f * (8.0f - d) * (8.0f - d) : 0.0f;
            }
        });
    };
    auto worstReply = [&](int f) {
        float worst = 0.0f;
        for (size_t i = 0; i < replies.size(); ++i)
            if (replies[i].finalist == f) worst = std::min(worst, replyScore[i]);
        return worst;
    };
    std::vector<char> judged(order.size(), 1);  // finalists that can still be chosen
    std::vector<int> leaders, rest;
    for (int i = 0; i < static_cast<int>(replies.size()); ++i)
        (replies[i].finalist == 0 || !input.prune ? leaders : rest).push_back(i);
    simulate(leaders);
    int simulated = static_cast<int>(leaders.size());
    if (!rest.empty()) {
        const float lead = scores[order[0]] + worstReply(0);
        for (size_t f = 1; f < order.size(); ++f) judged[f] = scores[order[f]] > lead;
        std::erase_if(rest, [&](int i) { return !judged[replies[i].finalist]; });
        simulate(rest);
        simulated += static_cast<int>(rest.size());
    }
    choice.replies = simulated;
    for (int st : replySteps) choice.steps += st;

    // The finalist whose worst reply leaves it best off; the first on a tie.
    int best = -1;
    float bestScore = -1e30f;
    for (int f = 0; f < static_cast<int>(order.size()); ++f) {
        if (!ran[order[f]] || !judged[f]) continue;
        const float total = scores[order[f]] + worstReply(f);
        if (total > bestScore) {
            bestScore = total;
            best = order[f];
        }
    }
    if (best < 0) return choice;
    choice.shooter = candidates[best].shooter;
    choice.impulse = v2(candidates[best].impulse);
    choice.score = bestScore;
    choice.scores = outcomes[best].goal > 0;
    return choice;
}

ShotSearchJob::ShotSearchJob(ShotSearchInput input, int threads)
    : input_(std::make_unique<ShotSearchInput>(std::move(input))) {
    thread_ = std::thread([this, threads] {
        makeWayForTheFrame();
        const auto t0 = std::chrono::steady_clock::now();
        result_ = searchShot(*input_, threads, &cancel_);
        elapsedMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        done_.store(true, std::memory_order_release);
    });
}

ShotSearchJob::~ShotSearchJob() {
    cancel_.store(true);
    // Destroying a joinable std::thread ends the program, and the worker still uses the members,
    // so it has to finish first.
    if (thread_.joinable()) thread_.join();
}

ShotChoice ShotSearchJob::take() {
    // False once the thread has been joined, so further calls return the same result without
    // waiting.
    if (thread_.joinable()) {
        const auto t0 = std::chrono::steady_clock::now();
        thread_.join();
        blockedMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return result_;
}

int ShotSearchJob::defaultThreads() { return std::clamp(usableCores() - 1, 1, 4); }

}  // namespace fb
