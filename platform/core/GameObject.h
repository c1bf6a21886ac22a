#pragma once
// A named object of a scene: a Transform, a tag, a layer, an active flag and components.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace fb {

class Engine;

namespace Layers {
constexpr int Default = 0;
/// Objects on this layer are skipped by ray casts and pointer picking.
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Count = 32;
}  // namespace Layers

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    /// Creates an object in the active scene (at the root, active).
    static GameObject& create(std::string name = "GameObject");
    /// First active object with that name, or nullptr.
    static GameObject* find(std::string_view name);
    /// First object with that name, active or not (scene wiring).
    static GameObject* findIncludingInactive(std::string_view name);
    /// First active object with that tag, or nullptr.
    static GameObject* findWithTag(std::string_view tag);
    /// Every active object with that tag, in creation order.
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);
    /// Marks for destruction at the end of the frame, or after `delaySeconds` of game time.
    static void destroy(GameObject* obj, float delaySeconds = 0.0f);
    /// Copies the object, its children and their copyable components into the active scene.
    static GameObject& instantiate(const GameObject& original);
    static GameObject& instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation);
    /// Keeps a root object (and its children) alive across scene loads.
    static void dontDestroyOnLoad(GameObject& obj);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    uint64_t id() const { return id_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object and its children; hooks run at once.
    void setActive(bool on);
    bool isDestroyed() const { return pendingDestroy_; }
    bool persistent() const { return persistent_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <typename T, typename... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <typename T> T* getComponent() const {
        // Scripts ask this every frame; a cast per component is dear (a base class like Renderer
        // is reached by walking the class tree). The last few answers are kept, by the type asked
        // for, until a component is added or removed; one destroyed since is looked up again.
        const std::type_info* type = &typeid(T);
        ComponentLookup* slot = nullptr;
        for (ComponentLookup& l : lookups_) {
            if (l.type != type) continue;
            if (!l.component || !l.component->destroyed_) return static_cast<T*>(l.found);
            slot = &l;
        }
        T* found = nullptr;
        Component* holder = nullptr;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
                found = t;
                holder = c.get();
                break;
            }
        if (!slot) slot = &lookups_[nextLookup_++ % lookups_.size()];
        *slot = {type, holder, found};
        return found;
    }
    template <typename T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Adds a component copied by instantiate().
    void attachClone(std::unique_ptr<Component> c);
    /// Destroys one component at the end of the frame.
    void destroyComponent(Component& c);

    // Engine notifications.
    void onTransformChanged();
    void onTransformChangedByPhysics();
    void onHierarchyActiveMaybeChanged(bool wasActive);

private:
    friend class Engine;
    GameObject(Engine& engine, std::string name, uint64_t id);
    void attach(std::unique_ptr<Component> c);
    void propagateActive(bool nowActive);
    void refreshActiveFlags();
    void collectSubtree(std::vector<GameObject*>& out);

    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = Layers::Default;
    uint64_t id_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // kept current by setActive and setParent
    bool pendingDestroy_ = false;
    bool persistent_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    struct ComponentLookup {
        const std::type_info* type = nullptr;
        Component* component = nullptr;  // the one found, null when none was
        void* found = nullptr;           // it as the type asked for
    };
    mutable std::array<ComponentLookup, 4> lookups_{};  // getComponent's answers; cleared when components_ changes
    mutable unsigned nextLookup_ = 0;
    void forgetComponentLookups() { lookups_ = {}; }
};

template <typename T> T* Component::getComponent() const { return owner_ ? owner_->getComponent<T>() : nullptr; }

// Inline: the frame loop asks this of every component several times a frame.
inline bool Component::isActiveAndEnabled() const {
    return owner_ && enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

}  // namespace fb
