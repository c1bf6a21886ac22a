/*
 * Moves units by blending from a recorded start to a goal, so the path follows elapsed time and
 * not the number of frames. Both slides switch colliders off, write a position each frame until t
 * reaches 1, wait one more frame and switch the colliders on again. Units are looked up anew after
 * each wait, so one that disappears is passed over. flagFor and wearFlag work as a pair: the first
 * may return null, which the second ignores.
 */
#include "pieces/UnitMoves.h"

#include <algorithm>

#include "pieces/FormationManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

// Units slide through each other while they move, so their colliders sit out the move.
void setColliderOn(GameObject& unit, bool on) {
    if (auto* c = unit.getComponent<Collider>()) c->setEnabled(on);
}

}  // namespace

// The curve starts and ends gently: t = 0.25 gives 0.1875 - 0.03125 = 0.15625, and a t past 1
// gives exactly 1, so an overshooting last step still lands on the goal.
float smoothedProgress(float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    return 3.0f * c * c - 2.0f * c * c * c;
}

Sequence slideIntoFormation(std::vector<ObjectRef> team, int formationIndex, float speed, int dir) {
    // Kept as long as the team list, so a missing unit leaves an unused entry and the later units
    // still match their slots.
    std::vector<glm::vec3> from(team.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < team.size(); ++i) {
        if (GameObject* u = team[i].get()) {
            from[i] = u->transform().position();
            setColliderOn(*u, false);
        }
    }
    float t = 0.0f;
    while (t < 1.0f) {
        t += Time::deltaTime() * speed;
        const float h = smoothedProgress(t);
        for (size_t i = 0; i < team.size(); ++i) {
            GameObject* u = team[i].get();
            if (!u) continue;
            const glm::vec3 spot = FormationManager::getPositionInFormation(formationIndex, static_cast<int>(i));
            const glm::vec3& s = from[i];
            // With dir at -1, a spot at x = 5 and a start at x = 1, h = 0.5 gives -2.5 + 0.5 = -2.
            u->transform().setPosition({spot.x * static_cast<float>(dir) * h + s.x * (1.0f - h),
                                        spot.y * h + s.y * (1.0f - h), FormationManager::fixedZ});
        }
        co_await nextFrame();
    }
    for (const ObjectRef& ref : team)
        if (GameObject* u = ref.get()) setColliderOn(*u, true);
}

Sequence slideUnitTo(std::vector<ObjectRef> units, glm::vec3 pos, float speed) {
    if (units.empty()) co_return;
    const ObjectRef unit = units.front();
    GameObject* u = unit.get();
    if (!u) co_return;
    // Without this a unit still rolling would keep its speed while the slide sets its position.
    if (auto* body = u->getComponent<RigidBody>()) {
        body->setVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(0.0f);
    }
    Log::info(u->name() + " position is fixed.");
    const glm::vec3 from = u->transform().position();
    setColliderOn(*u, false);
    float t = 0.0f;
    while (t < 1.0f) {
        t += Time::deltaTime() * speed;
        const float h = smoothedProgress(t);
        if (GameObject* g = unit.get())
            g->transform().setPosition({pos.x * h + from.x * (1.0f - h), pos.y * h + from.y * (1.0f - h), from.z});
        co_await nextFrame();
    }
    if (GameObject* g = unit.get()) setColliderOn(*g, true);
}

TexturePtr flagFor(const std::vector<TexturePtr>& flags, int id, const TexturePtr& neutral) {
    // With 33 pictures, ids 0 to 32 pick from the list, while -1 and 33 give the neutral one.
    if (id < 0 || static_cast<size_t>(id) >= flags.size()) return neutral;
    return flags[static_cast<size_t>(id)];
}

void wearFlag(GameObject& unit, const TexturePtr& flag) {
    if (!flag) return;
    if (auto* r = unit.getComponent<Renderer>()) r->material.mainTexture = flag;
}

}  // namespace fb
