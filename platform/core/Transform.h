#pragma once
// Position, rotation and scale of a GameObject, relative to its parent.
// Rotations are Euler angles in degrees applied in the order z, x, y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace fb {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // Local values (relative to the parent).
    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p);
    const glm::vec3& localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::quat localRotation() const;
    void setLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s);

    // World values (derived through the parents).
    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void setRotation(const glm::quat& q);
    /// World rotation as Euler degrees in [0, 360).
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }

    void translate(const glm::vec3& delta) { setPosition(position() + delta); }
    /// Rotates by Euler degrees about the local axes.
    void rotate(const glm::vec3& degrees);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Keeps the world pose when worldPositionStays is true, like a drag in an editor.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Transform* find(std::string_view childName) const;
    bool isChildOf(const Transform& other) const;

    static glm::quat eulerToQuat(const glm::vec3& degrees);
    static glm::vec3 quatToEuler(const glm::quat& q);

    /// Written by physics after a step; does not teleport the body again.
    void setFromPhysics(const glm::vec2& worldXY, float worldAngleZDegrees, bool writeAngle);

    /// The local pose exactly as stored, to be put back with showPose.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::vec3 euler{0.0f};  ///< degrees
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool operator==(const Pose& o) const { return position == o.position && euler == o.euler && rotation == o.rotation; }
    };
    Pose localPose() const { return {localPosition_, localEuler_, localRotation_}; }
    /// Sets the local pose as physics writes one: the object's body stays where it is. For drawing
    /// an object elsewhere for a frame (a replay), its own pose put back the same way afterwards.
    void showPose(const Pose& pose);

private:
    void changed();
    void detachFromParent();

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::vec3 localEuler_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    // localRotation_ is eulerToQuat(localEuler_), so physics writing back the same angle need
    // not work it out again (false where the rotation was given as a quaternion).
    bool rotationFromEuler_ = false;
    glm::vec3 localScale_{1.0f};
};

}  // namespace fb
