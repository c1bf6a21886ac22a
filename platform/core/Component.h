#pragma once
// Base of every behaviour attached to a GameObject. The engine calls the hooks
// below at fixed moments of the frame (the order is written down in Engine.h).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Sequence.h"

namespace fb {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component {
public:
    Component() = default;
    /// Copies fields for instantiate(); the copy belongs to no object until attached.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    /// Unique for the life of the process; never reused.
    uint64_t id() const { return id_; }

    bool enabled() const { return enabled_; }
    /// Disabling calls onDisable and stops update calls; running sequences keep going.
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    /// Starts a sequence owned by this component; it runs at once up to its first wait.
    /// Refused (with a log line) when the object is inactive.
    SequenceHandle startSequence(Sequence s);
    void stopSequence(SequenceHandle h);
    void stopAllSequences();

    template <typename T> T* getComponent() const;

    /// Copy used by instantiate(); components that cannot be copied return nullptr.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }

protected:
    /// Called once when the component exists on an active object (during scene building:
    /// after the whole scene has been built, so other objects can be looked up).
    virtual void awake() {}
    /// Called after awake and whenever the component or its object becomes active again.
    virtual void onEnable() {}
    /// Called once, at the start of the first frame in which the component is active and enabled.
    virtual void start() {}
    // The base versions of the three per-frame hooks tell the engine the component has none, so
    // the frame loop stops calling them (overrides must not call the base version).
    /// Called before each fixed physics step (0.02 s of game time).
    virtual void fixedUpdate() { hasFixedUpdate_ = false; }
    /// Called once per frame after physics and pointer events.
    virtual void update() { hasUpdate_ = false; }
    /// Called once per frame after update and the frame's sequence pass.
    virtual void lateUpdate() { hasLateUpdate_ = false; }
    /// Called when the component or its object stops being active.
    virtual void onDisable() {}
    /// Called once before the component is freed (deferred to the end of the frame).
    virtual void onDestroy() {}
    /// A non-trigger collider of this object began touching another (after the physics step).
    virtual void onCollisionEnter(const Collision&) {}
    /// A trigger collider and a collider of this object began overlapping (either may be the trigger).
    virtual void onTriggerEnter(Collider&) {}
    /// The pointer went down on this object's collider.
    virtual void onPointerDown() {}
    /// Every frame while the pointer is held after going down on this object's collider.
    virtual void onPointerDrag() {}
    /// The pointer was released after going down on this object's collider (wherever it is now).
    virtual void onPointerUp() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class PhysicsWorld;

    GameObject* owner_ = nullptr;
    uint64_t id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable has run without a matching onDisable
    bool destroyed_ = false;
    bool hasFixedUpdate_ = true, hasUpdate_ = true, hasLateUpdate_ = true;
};

/// Declares the copy used by instantiate() inside a component class body.
#define FB_CLONEABLE(Type) \
    std::unique_ptr<::fb::Component> clone() const override { return std::make_unique<Type>(*this); }

}  // namespace fb

#include "platform/core/GameObject.h"  // completes Component::getComponent
