/*
 * Keeps a local position, rotation and scale, and works out world values on request by recursing
 * up the parents, with nothing cached. World setters convert into the parent's space and hand over
 * to the local setters, which store the value and then notify the owning GameObject. Rotation is
 * held as both Euler degrees and a quaternion, so code that writes one must write the other.
 * Physics and showPose write the fields directly and raise a separate notification.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace fb {
namespace {
float wrapDegrees(float d) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below. Values within
    // 0.0001 of a full turn, including tiny negatives that round up to 360, read as 0.
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9999f) d = 0.0f;
    return d;
}
}  // namespace

glm::quat Transform::eulerToQuat(const glm::vec3& deg) {
    const glm::vec3 r = glm::radians(deg);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first. quatToEuler inverts exactly this product, so the two must
    // change together.
    return qy * qx * qz;
}

glm::vec3 Transform::quatToEuler(const glm::quat& q) {
    // Inverse of R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    // Rounding can push the element just past 1, where asin would give NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Both atan2 arguments carry a factor cos(x), which cancels until x nears 90 degrees and both
    // approach zero.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {  // gimbal lock: fold z into y
        // At x = 90 only y - z can be recovered: (90, 50, 20) comes back as (90, 30, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

void Transform::changed() { owner_.onTransformChanged(); }

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    changed();
}

void Transform::setLocalEulerAngles(const glm::vec3& degrees) {
    // Stored unwrapped: 450 reads back as 450 from localEulerAngles.
    localEuler_ = degrees;
    localRotation_ = eulerToQuat(degrees);
    rotationFromEuler_ = true;
    changed();
}

glm::quat Transform::localRotation() const { return localRotation_; }

void Transform::setLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    localEuler_ = quatToEuler(localRotation_);
    rotationFromEuler_ = false;
    changed();
}

void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    changed();
}

glm::mat4 Transform::localToWorld() const {
    // Scale applies first, then rotation, then translation.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const glm::vec3& p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    setLocalPosition(glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.0f)));
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const glm::quat& q) {
    // Removes the parent's turn: a world angle of 90 about z under a parent at 30 is stored as 60.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const {
    // A root returns its stored angles, so (100, 0, 0) isn't turned into the equivalent (80, 180,
    // 180).
    if (!parent_) return {wrapDegrees(localEuler_.x), wrapDegrees(localEuler_.y), wrapDegrees(localEuler_.z)};
    return quatToEuler(rotation());
}

void Transform::setEulerAngles(const glm::vec3& degrees) {
    if (!parent_) {
        setLocalEulerAngles(degrees);
        return;
    }
    setRotation(eulerToQuat(degrees));
}

glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::rotate(const glm::vec3& degrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would use the
    // parent's.
    setLocalRotation(localRotation_ * eulerToQuat(degrees));
}

// Sends no notification; setParent does so once the new link is in place.
void Transform::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->isChildOf(*this)) return;  // would make a cycle
    // The active state and world pose must be read before the link changes, since they depend on
    // the old parent.
    const bool wasActive = owner_.activeInHierarchy();
    const glm::vec3 pos = position();
    const glm::quat rot = rotation();
    const glm::vec3 scale = lossyScale();
    detachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        localPosition_ = parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(pos, 1.0f)) : pos;
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * rot) : rot;
        localEuler_ = quatToEuler(localRotation_);
        rotationFromEuler_ = false;
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 2 stores 3. A zero parent axis can't be divided
        // by, so the world value is stored as is.
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z};
    }
    changed();
    owner_.onHierarchyActiveMaybeChanged(wasActive);
}

// Searches direct children only, in the order they were attached; inactive ones count too.
Transform* Transform::find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->owner_.name() == childName) return c;
    return nullptr;
}

// Starts at this transform itself, so a transform counts as its own child.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

void Transform::setFromPhysics(const glm::vec2& xy, float angleZ, bool writeAngle) {
    // Physics supplies only x and y; the world z is carried over.
    glm::vec3 world = position();
    world.x = xy.x;
    world.y = xy.y;
    if (parent_) {
        localPosition_ = glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.0f));
    } else {
        localPosition_ = world;
    }
    // The same bits give the same quaternion (a body at rest writes its angle every step).
    if (writeAngle && !(rotationFromEuler_ && std::bit_cast<uint32_t>(localEuler_.z) == std::bit_cast<uint32_t>(angleZ))) {
        localEuler_.z = angleZ;
        localRotation_ = eulerToQuat(localEuler_);
        rotationFromEuler_ = true;
    }
    owner_.onTransformChangedByPhysics();
}

void Transform::showPose(const Pose& pose) {
    localPosition_ = pose.position;
    localEuler_ = pose.euler;
    localRotation_ = pose.rotation;
    owner_.onTransformChangedByPhysics();
}

}  // namespace fb
