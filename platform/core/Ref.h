#pragma once
// Weak references to objects and components that cannot dangle: they read as null
// once the target has been destroyed. Ids are never reused, so no generation is needed.
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace fb {

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* o) : id_(o ? o->id() : 0) {}  // NOLINT: implicit by design
    ObjectRef(GameObject& o) : id_(o.id()) {}           // NOLINT
    GameObject* get() const {
        if (!id_) return nullptr;
        // Scripts follow their references every frame: the last answer holds until an object is
        // destroyed somewhere.
        Engine& engine = Engine::current();
        const uint64_t destroyed = Engine::objectsDestroyed();
        if (foundIn_ != &engine || foundAt_ != destroyed) {
            found_ = engine.findObjectById(id_);
            foundIn_ = &engine;
            foundAt_ = destroyed;
        }
        return found_;
    }
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    uint64_t id() const { return id_; }

private:
    uint64_t id_ = 0;
    mutable GameObject* found_ = nullptr;
    mutable const Engine* foundIn_ = nullptr;
    mutable uint64_t foundAt_ = 0;
};

template <typename T> class Ref {
public:
    Ref() = default;
    Ref(T* c) : id_(c ? c->id() : 0), ptr_(c) {}  // NOLINT: implicit by design
    Ref(T& c) : id_(c.id()), ptr_(&c) {}          // NOLINT
    T* get() const { return id_ && Engine::current().isComponentAlive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    uint64_t id_ = 0;
    T* ptr_ = nullptr;
};

}  // namespace fb
