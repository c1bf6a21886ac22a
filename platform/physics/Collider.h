#pragma once
// Colliders: shapes in the pitch plane (x, y) with a thickness along z. Two colliders touch
// only when their shapes overlap and their z ranges overlap, so pieces on the table never
// meet buttons floating in front of it. A switched-off collider touches nothing and is not
// hit by rays; its body (if any) keeps moving.
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace fb {

struct PhysicMaterial {
    float friction = 0.4f;    ///< 0..1, combined as the geometric mean of both sides.
    float bounciness = 0.0f;  ///< 0..1 restitution, the larger of both sides is used.
};

class Collider : public Component {
public:
    bool isTrigger = false;
    PhysicMaterial material;
    /// Offset of the shape from the object's origin, in local units.
    glm::vec2 center{0.0f};
    /// Thickness along z in local units, centred on the object's z. Usually 1.
    float depth = 1.0f;

    /// Rebuilds the shape after a field change (size, trigger, material).
    void refresh();
    /// World z range covered by the collider.
    float zMin() const;
    float zMax() const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    bool inWorld_ = false;  // between onEnable and onDisable: the world has a fixture for it
};

class CircleCollider : public Collider {
public:
    FB_CLONEABLE(CircleCollider)
    /// Radius in local units; scaled by the larger of the object's x and y scale.
    float radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    FB_CLONEABLE(BoxCollider)
    /// Full width and height in local units, scaled by the object's scale.
    glm::vec2 size{1.0f, 1.0f};
};

}  // namespace fb
