#pragma once
// A human unit: touch aiming and shooting. Press on the unit, drag away from it and let go:
// the unit is flung away from the finger with an impulse that grows with the drag (up to a
// limit) and with the power of the side's team, while an aiming display shows where it goes.
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

class playerController : public Component {
public:
    FB_CLONEABLE(playerController)
    /// A human unit may shoot now: cleared by a shot, set at every turn hand-over.
    static inline bool canShoot = true;

    /// The drag of this frame on a unit of the side to move, while a shot may be played.
    struct Aim {
        uint64_t unit = 0;         ///< the object id of the unit pressed
        uint64_t frame = 0;        ///< Time::frameCount() of the drag step that set it
        float pull = 0.0f;         ///< the distance from the unit's centre to the pointer
        bool aiming = false;       ///< the aiming display shows (the pull is long enough to shoot)
        glm::vec3 impulse{0.0f};   ///< the shot a release would make now (valid while aiming)
    };
    /// The drag of this frame, none when no unit that may shoot is pressed. Set by the drag step
    /// (before the frame's updates), so the tutorial and the aim guide read the frame's own.
    static std::optional<Aim> aimNow();

    /// 1-based number of the unit in its side.
    int unitIndex = 0;
    /// Ring under the unit, shown while the unit may be played.
    ObjectRef selectionCircle;

    // The shared aiming objects, looked up by tag when the unit is created.
    ObjectRef helperBegin, helperEnd, arrowPlane, shootCircle, aimPivot, aimArrow, aimArrowBody, gameController;

    float currentDistance = 0.0f;
    float safeDistance = 0.0f;
    float pwr = 0.1f;
    glm::vec3 shootDirectionVector{0.0f};
    /// The last diagnostic ray along the shot direction and what it hit.
    Ray ray{};
    std::optional<RaycastHit> hitInfo;

    /// Plays a shot of this unit with the pointer `pull` world units from its centre, as a
    /// release there would (an online match plays both sides' shots so). The side must have the turn.
    void playPull(glm::vec2 pull);

    /// Impulse of the last shot this unit made (zero before its first); for tests and replays.
    glm::vec3 lastImpulse() const { return lastImpulse_; }

    /// g of the aiming display for a drag: 6.6 * log2(safeDistance / 2 + 1) + 1.
    static float stretchFor(float safeDistance);
    /// The shot impulse's length for a drag and a team power, before and after the damping of strong shots.
    static float impulseFor(float drag, float teamPower);

protected:
    void awake() override;
    void update() override;
    void onPointerDrag() override;
    void onPointerUp() override;

private:
    void shoot();  // the release's impulse, counts and hand-over, from pwr and shootDirectionVector
    void manageArrowTransform();
    void castRay();
    void hideAiming();
    void showAiming(bool on);
    bool mayPlayNow() const;                // this unit's side has the turn
    std::optional<int> teamOfSide() const;  // none when this unit's side does not have the turn
    glm::vec3 pointerOnPitch() const;       // helperBegin, moved onto this frame's pointer first
    static float powerFor(float safeDistance);
    static float impulseFromPower(float power, float teamPower);
    float shotStrength() const;  // |I| a release would give now, from the last drag step
    static inline std::optional<Aim> aim_;
    glm::vec3 lastImpulse_{0.0f};
    glm::vec3 unitAt_{0.0f}, pointerAt_{0.0f};  // U and P of the current drag frame
    std::optional<glm::vec3> pressAt_;           // P when the press began
    bool moved_ = false;                         // the pointer has left pressAt_ during this press
};

}  // namespace fb
