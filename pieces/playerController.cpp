#include "pieces/playerController.h"

#include <algorithm>
#include <cmath>

#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/MatchLink.h"
#include "pieces/MatchState.h"
#include "pieces/TeamsManager.h"
#include "pieces/mouseFollow.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {

using G = MatchState;

constexpr float kShortestShot = 0.75f;  // shorter drags neither aim nor shoot
constexpr float kPowerPerUnit = 14.0f;
constexpr double kStrongShot = 40.0;  // impulses from here on are damped
constexpr double kStrongDamping = 0.85;
constexpr float kShotNotPass = 24.0f;   // impulses above this count as shots
constexpr double kTapSlop = 0.1;        // pointer travel (pitch units) below which a press is a tap

void showRenderer(const ObjectRef& ref, bool on) {
    if (GameObject* o = ref.get())
        if (auto* r = o->getComponent<Renderer>()) r->setEnabled(on);
}

// Unsigned angle in degrees. Double precision, so a pointer far off the window cannot overflow.
float angleBetween(const glm::vec3& a, const glm::vec3& b) {
    const glm::dvec3 da(a), db(b);
    const double denom = std::sqrt(glm::dot(da, da) * glm::dot(db, db));
    if (denom < 1e-15) return 0.0f;
    return static_cast<float>(std::acos(std::clamp(glm::dot(da, db) / denom, -1.0, 1.0)) * 57.29578);
}

// |v| and v/|v| without overflow for any finite v.
double lengthOf(const glm::vec3& v) { return glm::length(glm::dvec3(v)); }

}  // namespace

float playerController::powerFor(float safe) { return std::abs(safe) * kPowerPerUnit; }

// In double, rounded once: the figures come out as written (45.6 damped is 38.76, not 38.760002).
float playerController::impulseFromPower(float power, float teamPower) {
    double impulse = double(power) * (1.0 + double(teamPower) / 35.0);
    if (impulse >= kStrongShot) impulse *= kStrongDamping;
    return static_cast<float>(impulse);
}

float playerController::stretchFor(float safe) {
    const float l = std::log2(safe * 0.5f + 1.0f);
    return l * 2.2f * 3.0f + 1.0f;
}

float playerController::impulseFor(float drag, float teamPower) {
    const float safe = drag <= G::maxDistance ? drag : G::maxDistance;
    return impulseFromPower(powerFor(safe), teamPower);
}

std::optional<playerController::Aim> playerController::aimNow() {
    if (aim_ && aim_->frame == Time::frameCount()) return aim_;
    return std::nullopt;
}

float playerController::shotStrength() const {
    const std::optional<int> team = teamOfSide();
    return impulseFromPower(pwr, team ? TeamsManager::getTeamSettings(*team).x : 0.0f);
}

void playerController::awake() {
    helperBegin = GameObject::findWithTag(tag::MouseHelperBegin);
    helperEnd = GameObject::findWithTag(tag::MouseHelperEnd);
    arrowPlane = GameObject::findWithTag(tag::HelperArrow);
    shootCircle = GameObject::findWithTag(tag::ShootCircle);
    aimPivot = GameObject::findWithTag(tag::AimPivot);
    aimArrow = GameObject::findWithTag(tag::AimArrow);
    aimArrowBody = GameObject::findWithTag(tag::AimArrowBody);
    gameController = GameObject::findWithTag(tag::GameController);
    currentDistance = 0.0f;
    pwr = 0.1f;
    shootDirectionVector = glm::vec3(0.0f);
    canShoot = true;
    aim_.reset();
    hideAiming();
}

bool playerController::mayPlayNow() const {
    const GameObject& o = gameObject();
    const bool turn = (G::playersTurn && o.compareTag(tag::Player)) || (G::opponentsTurn && o.compareTag(tag::Player2));
    // Online, the other side's discs are played from its machine.
    return turn && (!G::link || G::link->playsHere(o.compareTag(tag::Player) ? 0 : 1));
}

std::optional<int> playerController::teamOfSide() const {
    const SettingsStore& store = Engine::current().settings();
    const GameObject& o = gameObject();
    if (G::playersTurn && o.compareTag(tag::Player)) return store.getInt(key::PlayerFlag, 0);
    if (G::opponentsTurn && o.compareTag(tag::Player2)) return store.getInt(key::Player2Flag, 0);
    return std::nullopt;
}

void playerController::showAiming(bool on) {
    showRenderer(arrowPlane, on);
    showRenderer(shootCircle, on);
    showRenderer(aimArrowBody, on);
}

void playerController::hideAiming() { showAiming(false); }

void playerController::update() {
    // Off from the moment the turn's shot is played, not only at the hand-over.
    showRenderer(selectionCircle, mayPlayNow() && !G::goalHappened && !G::shootHappened);
}

glm::vec3 playerController::pointerOnPitch() const {
    GameObject* helper = helperBegin.get();
    if (!helper) return transform().position();
    if (auto* follower = helper->getComponent<mouseFollow>()) follower->follow();
    return helper->transform().position();
}

void playerController::onPointerDrag() {
    if (!canShoot || !mayPlayNow()) {
        // The turn went over (the shot clock ran out) while the finger was still down.
        hideAiming();
        if (aim_ && aim_->unit == gameObject().id()) aim_.reset();
        return;
    }
    unitAt_ = transform().position();
    pointerAt_ = pointerOnPitch();
    // The drag is measured from the unit's centre, so a press near the rim already reads as a
    // drag; only a pointer that moved from where it went down may shoot.
    if (!pressAt_) pressAt_ = pointerAt_;
    if (lengthOf(pointerAt_ - *pressAt_) > kTapSlop) moved_ = true;
    const glm::vec3 v = pointerAt_ - unitAt_;
    const double length = lengthOf(v);
    currentDistance = static_cast<float>(length);
    safeDistance = currentDistance <= G::maxDistance ? currentDistance : G::maxDistance;
    pwr = powerFor(safeDistance);

    manageArrowTransform();

    if (GameObject* end = helperEnd.get()) {
        const glm::vec3 mirrored = 2.0f * unitAt_ - pointerAt_;
        end->transform().setPosition({mirrored.x, mirrored.y, -0.5f});
    }

    castRay();

    shootDirectionVector = length > 0.00001 ? glm::vec3(glm::dvec3(v) / length) : glm::vec3(0.0f);

    Aim a;
    a.unit = gameObject().id();
    a.frame = Time::frameCount();
    a.pull = currentDistance;
    a.aiming = currentDistance >= kShortestShot;
    if (a.aiming) a.impulse = -shootDirectionVector * shotStrength();  // as the release below makes it
    aim_ = a;
}

void playerController::manageArrowTransform() {
    if (currentDistance < kShortestShot) {
        hideAiming();
        return;
    }
    showAiming(true);
    const glm::vec3 u = unitAt_;
    GameObject* arrow = arrowPlane.get();
    GameObject* circle = shootCircle.get();
    if (arrow) arrow->transform().setPosition(u + glm::vec3(0, 0, 0.03f));
    if (circle) circle->transform().setPosition(u + glm::vec3(0, 0, 0.05f));

    // Signed angle of the drag from the unit's right axis; the forward test gives the sign.
    const glm::vec3 v = pointerAt_ - u;
    const float fromRight = angleBetween(v, transform().right());
    const float theta = angleBetween(v, transform().forward()) > 90.0f ? fromRight : -fromRight;

    const float g = stretchFor(safeDistance);
    if (arrow) {
        arrow->transform().setEulerAngles({0, 0, theta});
        arrow->transform().setLocalScale({g, g, 0.001f});
    }

    if (GameObject* aim = aimArrow.get()) {
        if (GameObject* pivot = aimPivot.get()) aim->transform().setPosition(pivot->transform().position());
        aim->transform().setEulerAngles({0, 0, theta});
        if (const std::optional<int> team = teamOfSide()) {
            const float size = TeamsManager::getTeamSettings(*team).z / 2.5f + 1.5f;
            aim->transform().setLocalScale({-size, -size, -0.01f});
        }
    }

    if (circle) circle->transform().setLocalScale({g, g, 0.001f});
}

void playerController::castRay() {
    // Only the diagnostic ray is kept; the guide lines drawn during development are left out,
    // nothing in play depends on them.
    hitInfo.reset();
    GameObject* end = helperEnd.get();
    if (!end) return;
    const glm::vec3 towards = end->transform().position() - unitAt_;
    const double length = lengthOf(towards);
    if (!(length > 0.00001)) return;
    ray = Ray{unitAt_, glm::vec3(glm::dvec3(towards) / length)};
    hitInfo = Physics::raycast(ray.origin, ray.direction, currentDistance);
}

void playerController::onPointerUp() {
    const GameObject& o = gameObject();
    const bool tapped = !moved_;
    pressAt_.reset();
    moved_ = false;
    if (aim_ && aim_->unit == o.id()) aim_.reset();
    if ((G::playersTurn && o.compareTag(tag::Player2)) || (G::opponentsTurn && o.compareTag(tag::Player))) {
        hideAiming();
        return;
    }
    Log::info("currentDistance: " + formatNumber(currentDistance));
    if (currentDistance < kShortestShot || tapped) {
        hideAiming();
        return;
    }
    if (!canShoot) return;
    if (G::link) {
        // Online the link plays it, at a frame both machines agree on, from the pull as it travels.
        hideAiming();
        if (mayPlayNow()) G::link->released(o.compareTag(tag::Player) ? 0 : 1, unitIndex - 1, {pointerAt_.x - unitAt_.x, pointerAt_.y - unitAt_.y});
        return;
    }
    canShoot = false;
    hideAiming();
    shoot();
}

void playerController::playPull(glm::vec2 pull) {
    const glm::dvec3 v(pull.x, pull.y, 0.0);
    const double length = glm::length(v);
    currentDistance = static_cast<float>(length);
    safeDistance = currentDistance <= G::maxDistance ? currentDistance : G::maxDistance;
    pwr = powerFor(safeDistance);
    shootDirectionVector = length > 0.00001 ? glm::vec3(v / length) : glm::vec3(0.0f);
    canShoot = false;
    hideAiming();
    shoot();
}

void playerController::shoot() {
    const GameObject& o = gameObject();
    // |I| by construction: the direction is a unit vector, so the damping test and the counts
    // use the exact figure rather than a length recomputed from the vector.
    const float strength = shotStrength();
    const glm::vec3 impulse = -shootDirectionVector * strength;
    Log::info("shoot power: " + formatNumber(strength));
    if (auto* body = getComponent<RigidBody>()) body->addForce(impulse, ForceMode::Impulse);
    lastImpulse_ = impulse;

    // Anything but the two-person mode counts and hands over as against the computer.
    const bool shot = strength > kShotNotPass;
    const bool secondSide = G::gameMode == 1 && o.compareTag(tag::Player2);
    if (shot) {
        ++(secondSide ? G::opponentShoots : G::playerShoots);
        G::shotToGateArmed = secondSide ? 2 : 1;
    } else {
        ++(secondSide ? G::opponentPasses : G::playerPasses);
    }

    if (GameObject* gc = gameController.get())
        if (auto* ggm = gc->getComponent<MatchEvents>())
            startSequence(ggm->managePostShoot(G::gameMode == 1 ? o.tag() : std::string(tag::Player)));
}

}  // namespace fb
