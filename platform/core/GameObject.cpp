/*
 * Builds, copies, activates and deactivates scene objects, and hands each change on to the Engine
 * or the physics world. The static calls go through Engine::current(), while member functions use
 * the engine the object was created with. A change of activity takes two walks over the subtree:
 * refreshActiveFlags first rewrites the cached flags, then propagateActive reports the affected
 * components. Copying uses the same create, attach and setActive calls as ordinary code, so a
 * cloned component is registered like a new one.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

namespace fb {

GameObject::GameObject(Engine& engine, std::string name, uint64_t id)
    : engine_(engine), name_(std::move(name)), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject& GameObject::create(std::string name) { return Engine::current().createObject(std::move(name)); }
GameObject* GameObject::find(std::string_view name) { return Engine::current().find(name, false); }
GameObject* GameObject::findIncludingInactive(std::string_view name) { return Engine::current().find(name, true); }
GameObject* GameObject::findWithTag(std::string_view tag) { return Engine::current().findWithTag(tag); }
std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    return Engine::current().findAllWithTag(tag);
}
void GameObject::destroy(GameObject* obj, float delaySeconds) {
    if (obj) Engine::current().destroyLater(*obj, delaySeconds);
}

void GameObject::dontDestroyOnLoad(GameObject& obj) {
    if (obj.transform_.parent()) {
        Log::warning("dontDestroyOnLoad only works for root objects: " + obj.name_);
        return;
    }
    // The flag is stored per object, so the whole subtree as it stands at this call is marked, not
    // just the root.
    std::vector<GameObject*> all;
    obj.collectSubtree(all);
    for (GameObject* o : all) o->persistent_ = true;
}

namespace {
// Only the top copy, made with a null parent, gets the suffix: Door with a child Knob becomes
// Door(Clone) with a child Knob.
GameObject& cloneTree(const GameObject& src, Transform* parent) {
    GameObject& copy = GameObject::create(src.name() + (parent ? "" : "(Clone)"));
    copy.setTag(src.tag());
    copy.setLayer(src.layer());
    if (parent) copy.transform().setParent(parent, false);
    copy.transform().setLocalPosition(src.transform().localPosition());
    copy.transform().setLocalRotation(src.transform().localRotation());
    copy.transform().setLocalScale(src.transform().localScale());
    // Inactive while being filled, so components wake up only once their siblings exist.
    copy.setActive(false);
    for (auto& c : src.components()) {
        if (c->id() == 0) continue;
        if (auto cl = c->clone())
            copy.attachClone(std::move(cl));
        else
            Log::warning("instantiate: a component of '" + src.name() + "' cannot be copied");
    }
    for (Transform* ch : src.transform().children()) cloneTree(ch->gameObject(), &copy.transform());
    // A child copy's parent is still inactive here, so switching the child on changes only its own
    // flag. The top copy's call comes last and wakes the finished tree in one go.
    copy.setActive(src.activeSelf());
    return copy;
}
}  // namespace

void GameObject::attachClone(std::unique_ptr<Component> c) { attach(std::move(c)); }

GameObject& GameObject::instantiate(const GameObject& original) {
    GameObject& copy = cloneTree(original, nullptr);
    // The copy sits at the root, so the local pose alone would misplace it: under a plain parent
    // at x = 10, a local x of 1 must become 11.
    if (original.transform().parent()) {
        copy.transform().setPosition(original.transform().position());
        copy.transform().setRotation(original.transform().rotation());
    }
    return copy;
}

GameObject& GameObject::instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation) {
    GameObject& copy = cloneTree(original, nullptr);
    copy.transform().setPosition(position);
    copy.transform().setRotation(rotation);
    return copy;
}

void GameObject::setTag(std::string t) {
    if (t == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(t);
    engine_.tagChanged(*this, old);
}

void GameObject::setLayer(int layer) {
    layer_ = layer;
    onTransformChanged();  // colliders re-read their layer with their pose
}

// Goes parent first, because each child reads its parent's cached flag.
void GameObject::refreshActiveFlags() {
    const Transform* p = transform_.parent();
    activeInHierarchy_ = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    for (Transform* ch : transform_.children()) ch->gameObject().refreshActiveFlags();
}

void GameObject::setActive(bool on) {
    if (on == activeSelf_) return;
    // Must be read before activeSelf_ changes. Under an inactive parent it is false before and
    // after, so no hooks run.
    const bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    onHierarchyActiveMaybeChanged(wasActive);
}

void GameObject::onHierarchyActiveMaybeChanged(bool wasActive) {
    refreshActiveFlags();
    const bool now = activeInHierarchy();
    if (now != wasActive) propagateActive(now);
}

void GameObject::propagateActive(bool nowActive) {
    if (!engine_.building()) {
        for (auto& c : components_) {
            if (c->destroyed_ || !c->enabled_) continue;
            if (nowActive)
                engine_.componentBecameActive(*c);
            else
                engine_.componentBecameInactive(*c);
        }
        // Sequences are stopped for disabled components too, which the loop above skips.
        if (!nowActive)
            for (auto& c : components_) engine_.stopSequencesOf(*c);
    }
    // Children whose own flag is off stay inactive either way.
    for (Transform* ch : transform_.children())
        if (ch->gameObject().activeSelf_) ch->gameObject().propagateActive(nowActive);
}

void GameObject::collectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (Transform* ch : transform_.children()) ch->gameObject().collectSubtree(out);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // getComponent also caches misses, and a cached null has no component whose destruction could
    // expire it, so a new component would stay unfound without this.
    forgetComponentLookups();
    engine_.registerComponent(ref);
}

void GameObject::destroyComponent(Component& c) { engine_.destroyLater(c); }

void GameObject::onTransformChanged() {
    engine_.physics().transformWritten(*this);
    for (Transform* ch : transform_.children()) ch->gameObject().onTransformChanged();
}

// The object's own pose came from physics and is not reported back; its children moved along with
// it and are.
void GameObject::onTransformChangedByPhysics() {
    for (Transform* ch : transform_.children()) ch->gameObject().onTransformChanged();
}

}  // namespace fb
