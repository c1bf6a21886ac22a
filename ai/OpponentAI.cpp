#include "ai/OpponentAI.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <cmath>
#include <string>
#include <utility>

#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/MatchState.h"
#include "pieces/OpponentUnitController.h"
#include "pieces/TeamsManager.h"
#include "pieces/UnitMoves.h"
#include "pieces/FormationManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"

namespace fb {

void OpponentAI::awake() {
    gameController = GameObject::findWithTag(tag::GameController);
    target = GameObject::findWithTag(tag::Ball);
    PlayerBasketCenter = GameObject::findWithTag(tag::PlayerBasketCenter);
    isReadyToShoot = false;
    canChangeFormation = true;
    opponentCanShoot = true;

    const SettingsStore& store = Engine::current().settings();
    opponentFormation = FormationManager::storedFormation(store.hasKey(key::OpponentFormation) ? store.getInt(key::OpponentFormation, 0) : 0);
    const TexturePtr flag = flagFor(availableFlags, store.getInt(key::OpponentFlag, 1), neutralFlag);

    level = matchCpuLevel(store);

    myTeam.clear();
    int n = 0;
    for (GameObject* unit : GameObject::findGameObjectsWithTag(tag::Opponent)) {
        ++n;
        unit->setName("Opponent-Player-" + std::to_string(n));
        if (auto* uc = unit->getComponent<OpponentUnitController>()) uc->unitIndex = n;
        wearFlag(*unit, flag);
        myTeam.emplace_back(unit);
    }
}

void OpponentAI::start() {
    if (MatchState::isPenaltyKick) {
        startSequence(goToPosition(myTeam, MatchState::AIDestination, 1));
        return;
    }
    canChangeFormation = false;
    startSequence(changeFormation(opponentFormation, 1));
}

void OpponentAI::update() {
    if (MatchState::opponentsTurn && opponentCanShoot) {
        opponentCanShoot = false;
        ++shotsStarted_;
        startSequence(shoot());
    }
}

Sequence OpponentAI::changeFormation(int formationIndex, float speed) {
    // Other components start this move too, so the owner may be gone by the time it ends.
    const Ref<OpponentAI> self(this);
    co_await slideIntoFormation(myTeam, formationIndex, speed, -1);
    if (self) self->canChangeFormation = true;
}

Sequence OpponentAI::goToPosition(std::vector<ObjectRef> units, glm::vec3 pos, float speed) {
    return slideUnitTo(std::move(units), pos, speed);
}

glm::vec3 OpponentAI::aimPoint(const glm::vec3& ball, float angle, float yDifferential, float scaleZ) {
    // Off the line to goal, hit the ball off-centre so it turns towards the goal: the farther the
    // shooter stands above or below the ball, the larger the offset.
    const float d = std::abs(yDifferential);
    if (angle <= 10.0f || d <= 0.5f) return ball;
    const float k = d <= 1.0f ? 2.5f : d <= 2.0f ? 2.0f : d <= 3.0f ? 1.6f : 1.25f;
    const float o = scaleZ / k;
    return {ball.x, yDifferential > 0 ? ball.y - o : ball.y + o, ball.z};
}

OpponentAI::ShotPlan OpponentAI::planShot(const std::vector<ShotUnit>& units, const glm::vec3& ball,
                                          const glm::vec3& goal, float shootPower, float teamPower, bool penalty) {
    return planShot(units, ball, goal, shootPower, teamPower, penalty, Random::current());
}

OpponentAI::ShotPlan OpponentAI::cornerKick(ShotPlan plan, const ShotUnit& shooter, const glm::vec3& ball,
                                            float keeperY, float shootPower, RandomSource& rng) {
    // Hitting the ball below its centre sends it up the goal, above its centre down; an offset of
    // a unit's size / 2.05..2.45 puts it just inside the post from the kicker's spot.
    const float up = keeperY > ball.y ? -1.0f : 1.0f;
    const float r = rng.range(2.05f, 2.45f);
    plan.aimPoint = {ball.x, ball.y - up * shooter.scaleZ / r, ball.z};
    plan.direction = plan.aimPoint - shooter.position;
    const float len = glm::length(plan.direction);
    plan.impulse = len > 0.00001f ? plan.direction / len * shootPower * 0.95f : glm::vec3(0.0f);
    return plan;
}

float OpponentAI::ruleStrength(float shootPower, float teamPower) {
    const float s = shootPower * (1.0f + teamPower / 35.0f);
    return s >= 40.0f ? s * 0.82f : s;
}

OpponentAI::ShotPlan OpponentAI::planShot(const std::vector<ShotUnit>& units, const glm::vec3& ball,
                                          const glm::vec3& goal, float shootPower, float teamPower, bool penalty,
                                          RandomSource& rng) {
    ShotPlan plan;
    const int n = static_cast<int>(units.size());

    // Only units on the far side of the ball (towards the computer's own goal) can push it
    // towards the human's goal; the nearest of them shoots, the later one on a tie.
    std::vector<int> candidates;
    std::vector<float> distances;
    for (int i = 0; i < n; ++i) {
        if (units[i].position.x > ball.x + 1.5f) {
            candidates.push_back(i);
            distances.push_back(glm::distance(units[i].position, ball));
        }
    }
    float best = 1000.0f;
    if (!candidates.empty()) {
        plan.candidateFound = true;
        size_t bestIndex = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (distances[i] <= best) {
                best = distances[i];
                bestIndex = i;
            }
        }
        plan.shooter = candidates[bestIndex];
    } else if (n > 0) {
        plan.shooter = rng.range(0, n);
    }
    // Nothing reads it, but the draw is part of the match's random sequence.
    const bool close = plan.candidateFound && best >= 0.0f && best <= 5.0f;
    plan.distanceCoef = close ? rng.range(1.0f, 2.5f) : rng.range(2.0f, 4.0f);
    if (plan.shooter < 0) return plan;

    const glm::vec3 s = units[plan.shooter].position;
    const float scaleZ = units[plan.shooter].scaleZ;
    const glm::vec3 toGoal = goal - s, toBall = ball - s;
    const float root = std::sqrt(glm::dot(toGoal, toGoal) * glm::dot(toBall, toBall));
    plan.angle = root < 1e-15f ? 0.0f
                               : glm::degrees(std::acos(std::clamp(glm::dot(toGoal, toBall) / root, -1.0f, 1.0f)));
    plan.yDifferential = s.y - ball.y;

    auto unit = [](const glm::vec3& v) {
        const float len = glm::length(v);
        return len > 0.00001f ? v / len : glm::vec3(0.0f);
    };

    if (penalty) {
        const float side = rng.value() > 0.5f ? 1.0f : -1.0f;
        const float r = rng.range(1.55f, 4.75f);
        plan.aimPoint = {ball.x, ball.y - side * scaleZ / r, ball.z};
        plan.direction = plan.aimPoint - s;
        plan.impulse = unit(plan.direction) * shootPower * 0.95f;
        return plan;
    }

    plan.aimPoint = aimPoint(ball, plan.angle, plan.yDifferential, scaleZ);
    plan.direction = plan.aimPoint - s;
    plan.impulse = unit(plan.direction) * shootPower * (1.0f + teamPower / 35.0f);
    if (glm::length(plan.impulse) >= 40.0f) plan.impulse *= 0.82f;
    return plan;
}

Sequence OpponentAI::shoot() {
    if (level == CpuLevel::Hard && !MatchState::isPenaltyKick) {
        std::vector<ObjectRef> shooters;
        if (std::unique_ptr<ShotSearchJob> job = startSearch(shooters)) {
            co_await shootPlanned(std::move(job), std::move(shooters));
            co_return;
        }
        // A table the search cannot read (no goals in the world, say) still gets the rule's shot.
    }
    // Once started, the shot always goes: a turn, goal or clock change during the waits does not stop it.
    co_await waitSeconds(1);
    if (MatchState::isPenaltyKick) co_await waitSeconds(Random::range(2.5f, 5.0f));

    bestShooter = ObjectRef();
    GameObject* ball = target.get();
    if (!ball) co_return;
    std::vector<GameObject*> live;
    std::vector<ShotUnit> units;
    for (const ObjectRef& r : myTeam) {
        if (GameObject* u = r.get()) {
            live.push_back(u);
            units.push_back({u->transform().position(), u->transform().localScale().z});
        }
    }
    const glm::vec3 goal = PlayerBasketCenter ? PlayerBasketCenter->transform().position() : glm::vec3(0.0f);
    const float teamPower = TeamsManager::getTeamSettings(Engine::current().settings().getInt(key::Player2Flag, 0)).x;
    ShotPlan plan =
        planShot(units, ball->transform().position(), goal, shootPower, teamPower, MatchState::isPenaltyKick);
    if (level == CpuLevel::Easy && plan.shooter >= 0) {
        const float aimed = glm::length(plan.direction);
        plan.impulse = withEasyError(plan.impulse, Random::current());
        const float len = glm::length(plan.impulse);
        if (len > 0.0f) plan.direction = plan.impulse / len * aimed;
    } else if (level == CpuLevel::Hard && MatchState::isPenaltyKick && plan.shooter >= 0) {
        // The keeper is the human's unit nearest the keeper's spot.
        float keeperY = ball->transform().position().y, nearest = 1e9f;
        for (GameObject* u : GameObject::findGameObjectsWithTag(tag::Player)) {
            const float d = glm::distance(u->transform().position(), MatchState::penaltyKickGKPosition);
            if (d < nearest) {
                nearest = d;
                keeperY = u->transform().position().y;
            }
        }
        plan = cornerKick(plan, units[plan.shooter], ball->transform().position(), keeperY, shootPower, Random::current());
    }
    Log::info("distanceCoef: " + formatNumber(plan.distanceCoef));
    if (plan.shooter < 0) {
        Log::warning("The computer has no unit to shoot with.");
        co_return;
    }
    GameObject& shooter = *live[plan.shooter];
    bestShooter = shooter;
    directionToTarget = plan.direction;
    Log::info("straightAngleDifferential: " + formatNumber(plan.angle));
    Log::info("Y differential for shooter is: " + formatNumber(plan.yDifferential));

    // The development build drew guide lines of the aim here; the game has no such display.
    strike(shooter, plan.impulse);
}

void OpponentAI::strike(GameObject& shooter, const glm::vec3& impulse) {
    if (auto* rb = shooter.getComponent<RigidBody>()) rb->addForce(impulse, ForceMode::Impulse);
    const float strength = glm::length(impulse);
    Log::info(shooter.name() + " shot the ball with a power of " + formatNumber(strength));

    if (strength > 24.0f) {
        ++MatchState::opponentShoots;
        MatchState::shotToGateArmed = 2;
    } else {
        ++MatchState::opponentPasses;
    }

    if (GameObject* gc = gameController.get())
        if (auto* ggm = gc->getComponent<MatchEvents>()) startSequence(ggm->managePostShoot(tag::Opponent));
}

}  // namespace fb

namespace fb {

std::unique_ptr<ShotSearchJob> OpponentAI::startSearch(std::vector<ObjectRef>& shooters) {
    const SettingsStore& store = Engine::current().settings();
    GameObject* ball = target.get();
    GameObject* attacked = GameObject::findWithTag(tag::PlayerGoalTrigger);
    GameObject* defended = GameObject::findWithTag(tag::OpponentGoalTrigger);
    std::vector<GameObject*> own;
    for (const ObjectRef& r : myTeam)
        if (GameObject* u = r.get()) {
            own.push_back(u);
            shooters.emplace_back(u);
        }
    if (!ball || !attacked || !defended || own.empty()) return nullptr;
    std::optional<ShotSearchInput> input =
        ShotSearchInput::fromScene(own, GameObject::findGameObjectsWithTag(tag::Player), *ball, *attacked, *defended);
    if (!input) return nullptr;
    // The search plays the one-second wait out itself, so the shot is ready when the wait ends.
    input->waitSeconds = 1.0f;
    // No stronger than the rule's shot: HARD plays better, not harder.
    input->maxStrength = ruleStrength(shootPower, TeamsManager::getTeamSettings(store.getInt(key::Player2Flag, 0)).x);
    input->minStrength = 0.3f * input->maxStrength;
    const float humanPower = TeamsManager::getTeamSettings(store.getInt(key::PlayerFlag, 0)).x;
    input->rivalStrength = 42.0f * (1.0f + humanPower / 35.0f) * 0.85f;  // the human's strongest flick
    input->seed = Random::current().next();
    return std::make_unique<ShotSearchJob>(std::move(*input));
}

Sequence OpponentAI::shootPlanned(std::unique_ptr<ShotSearchJob> job, std::vector<ObjectRef> shooters) {
    // The search runs beside the frames, on its copy of the physics world.
    co_await waitSeconds(1);

    bestShooter = ObjectRef();
    // A goal went in during the wait, or the whistle went: this turn's shot is off.
    if (!MatchState::opponentsTurn || MatchState::goalHappened || MatchState::gameIsFinished)
        co_return;
    lastSearch_ = job->take();
    lastSearchBlockedMs_ = job->blockedMs();
    GameObject* shooter = lastSearch_.shooter >= 0 && lastSearch_.shooter < static_cast<int>(shooters.size())
                              ? shooters[lastSearch_.shooter].get()
                              : nullptr;
    if (!shooter) {
        Log::warning("The computer has no unit to shoot with.");
        co_return;
    }
    bestShooter = *shooter;
    const glm::vec3 impulse(lastSearch_.impulse, 0.0f);
    directionToTarget = impulse;
    Log::info("planned shot: " + std::to_string(lastSearch_.candidates) + " shots and " +
              std::to_string(lastSearch_.replies) + " replies tried, score " + formatNumber(lastSearch_.score) +
              " in " + formatNumber(job->elapsedMs()) + " ms, waited for " + formatNumber(job->blockedMs()) + " ms");
    strike(*shooter, impulse);
}

}  // namespace fb
