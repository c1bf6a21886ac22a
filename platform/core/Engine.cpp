/*
 * Drives scenes of objects and components through frames, and runs the coroutine sequences those
 * components start. Calls such as loadScene and destroyLater only record a request; frame() acts
 * on it at its fixed place in the order. Components sit in two tables: components_ keeps creation
 * order and gets null holes on destruction, while liveComponents_ maps ids to survivors. The start
 * and destroy queues therefore store ids, and a failed lookup means the target has gone. Hooks may
 * create, hide or destroy things while a pass runs, so passes fix their length up front and
 * destruction waits for the end of the frame.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/services/Analytics.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/Mail.h"
#include "platform/services/Outside.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UISystem.h"

namespace fb {
namespace {
Engine* g_current = nullptr;
// Objects and components of every engine in the process draw from this one counter. It starts at
// 1, which leaves 0 free to mean no object in pressedObject_ and cancelled in a sequence record's
// ownerId.
std::atomic<uint64_t> g_nextId{1};
uint64_t g_objectsDestroyed = 0;

// The map is built on first use, so a scene can be registered from another file's static
// initialiser whatever order those run in. std::less<> lets find() take a string_view without
// building a string.
std::map<std::string, SceneBuilder, std::less<>>& registry() {
    static std::map<std::string, SceneBuilder, std::less<>> r;
    return r;
}

// A sequence may wait on a nested one, which may wait on another. The wait that counts, and the
// coroutine to resume, belong to the innermost child: a root with child A, whose child is B, gives
// B.
Sequence::Handle leafOf(Sequence::Handle h) {
    while (h && h.promise().child) h = h.promise().child;
    return h;
}
}  // namespace

// ---- scene registry ----------------------------------------------------------------

void SceneRegistry::add(const std::string& name, SceneBuilder builder) { registry()[name] = std::move(builder); }
bool SceneRegistry::contains(std::string_view name) { return registry().find(name) != registry().end(); }
// Returns null for an unknown name. Map nodes do not move, so the pointer survives the adding of
// other scenes; adding the same name again replaces the builder it points at.
const SceneBuilder* SceneRegistry::get(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}
std::vector<std::string> SceneRegistry::names() {
    std::vector<std::string> out;
    for (auto& [k, v] : registry()) out.push_back(k);
    return out;
}

// ---- construction ------------------------------------------------------------------

EngineConfig::EngineConfig() = default;
// Defaulted here and not in the header: destroying the unique_ptr members, which move assignment
// can also do, needs complete types, and the header only forward-declares them.
EngineConfig::~EngineConfig() = default;
EngineConfig::EngineConfig(EngineConfig&&) noexcept = default;
EngineConfig& EngineConfig::operator=(EngineConfig&&) noexcept = default;

Engine::Engine() : Engine(EngineConfig{}) {}

Engine::Engine(EngineConfig config) : previous_(g_current) {
    // previous_ has already saved the outer engine by now. Setting this before the subsystems
    // exist means a constructor below that asks for Engine::current() gets this engine, with only
    // the members assigned so far filled in.
    g_current = this;
    settings_ = config.settings ? std::move(config.settings) : std::make_unique<SettingsStore>(":memory:");
    random_ = std::make_unique<RandomSource>(config.seed);
    Random::install(random_.get());
    clock_ = config.clock;
    urlOpener_ = config.urlOpener ? std::move(config.urlOpener) : std::make_unique<RecordingUrlOpener>();
    shareSheet_ = config.shareSheet ? std::move(config.shareSheet) : std::make_unique<RecordingShareSheet>();
    analytics_ = config.analytics ? std::move(config.analytics) : std::make_unique<RecordingAnalyticsSink>();
    mail_ = config.mail ? std::move(config.mail) : std::make_unique<RecordingMailClient>();
    if (config.buildConfig) {
        buildConfig_ = std::move(config.buildConfig);
    } else {
        // Engines made without a configuration (tests, benchmarks) run without adverts, so no
        // consent form or advert covers the scene they look at.
        auto builtIn = std::make_shared<BuildConfig>();
        builtIn->set("ads.enabled", false);
        buildConfig_ = std::move(builtIn);
    }
    Clock::install(clock_);
    physics_ = std::make_unique<PhysicsWorld>();
    input_ = std::make_unique<InputSystem>(config.input ? std::move(config.input)
                                                        : std::make_unique<ScriptedInputSource>());
    render_ = std::make_unique<RenderSystem>(config.render ? std::move(config.render)
                                                           : std::make_unique<NullRenderBackend>());
    ui_ = std::make_unique<UISystem>();
    audio_ = std::make_unique<AudioSystem>(config.audio ? std::move(config.audio)
                                                        : std::make_unique<NullAudioBackend>());
}

Engine::~Engine() {
    // Everything goes, persistent objects included, with the usual hooks.
    for (auto& o : objects_) o->persistent_ = false;
    // Runs while the subsystems are alive, because onDisable and onDestroy hooks may still use
    // them. The sequences go next for the same reason: freeing a coroutine destroys its locals.
    destroySceneObjects();
    sequences_.clear();
    audio_.reset();
    ui_.reset();
    render_.reset();
    input_.reset();
    physics_.reset();
    Random::install(nullptr);
    Clock::install(nullptr);
    g_current = previous_;
    // The constructor replaced the outer engine's random source and clock with this engine's, so
    // both are put back along with g_current.
    if (g_current) {
        Random::install(&g_current->random());
        Clock::install(g_current->clock_);
    }
}

// An engine must exist, as the pointer is dereferenced unchecked; exists() is the test for code
// that may run without one.
Engine& Engine::current() { return *g_current; }
bool Engine::exists() { return g_current != nullptr; }

// ---- objects -----------------------------------------------------------------------

GameObject& Engine::createObject(std::string name) {
    const uint64_t id = g_nextId++;
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), id)));
    GameObject& obj = *objects_.back();
    byId_[id] = &obj;
    // Ids only grow, so appending keeps the tag's list sorted by id, which the binary search in
    // tagChanged depends on.
    byTag_[obj.tag()].push_back(&obj);
    return obj;
}

uint64_t Engine::objectsDestroyed() { return g_objectsDestroyed; }

GameObject* Engine::findObjectById(uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() || it->second->pendingDestroy_ ? nullptr : it->second;
}

GameObject* Engine::find(std::string_view name, bool includeInactive) const {
    // Objects are walked in creation order, so the oldest match wins when names repeat. The cost
    // grows with the whole scene, whereas findWithTag looks at one tag's list.
    for (auto& o : objects_)
        if (!o->pendingDestroy_ && o->name() == name && (includeInactive || o->activeInHierarchy())) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (!o->pendingDestroy_ && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (GameObject* o : it->second)
        if (!o->pendingDestroy_ && o->activeInHierarchy()) out.push_back(o);
    return out;
}

// Must be called once the object already holds its new tag: the list to leave comes from oldTag,
// the list to join from obj.tag().
void Engine::tagChanged(GameObject& obj, const std::string& oldTag) {
    auto it = byTag_.find(oldTag);
    if (it != byTag_.end()) std::erase(it->second, &obj);
    // Keep creation order within a tag, so lookups are stable.
    auto& list = byTag_[obj.tag()];
    // Ids rise with creation, so sorting by id is creation order. With ids 3 and 9 listed, an
    // object with id 5 is inserted before 9.
    auto pos = std::lower_bound(list.begin(), list.end(), &obj,
                                [](GameObject* a, GameObject* b) { return a->id() < b->id(); });
    list.insert(pos, &obj);
}

// The owner must be set before this call, since outside scene building awake and onEnable run
// inside it when the object is active. While a scene is being built the component is only queued,
// and switchScene wakes it. In both cases start() is left to startPendingComponents.
void Engine::registerComponent(Component& c) {
    c.id_ = g_nextId++;
    liveComponents_[c.id_] = &c;
    components_.push_back(&c);
    hookListsStale_ = true;
    unstarted_.push_back(c.id_);
    anyUnstarted_ = true;
    if (building_) {
        awaitingAwake_.push_back(&c);
        return;
    }
    if (c.owner_->activeInHierarchy()) componentBecameActive(c);
}

void Engine::componentBecameActive(Component& c) {
    if (c.destroyed_) return;
    if (!c.awoken_) {
        // Set before the call, so an awake that leads back into this function does not run twice.
        // Such an inner call may also have run onEnable already, which the enabledCalled_ test
        // below catches.
        c.awoken_ = true;
        c.awake();
    }
    // awake may have hidden the object or disabled the component.
    if (c.enabled_ && !c.enabledCalled_ && c.owner_->activeInHierarchy() && !c.destroyed_) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
    if (!c.started_) anyUnstarted_ = true;  // it may start at the next start pass
}

void Engine::componentBecameInactive(Component& c) {
    if (c.enabledCalled_) {
        // Cleared first, so an onDisable that leads back here is not repeated. A component that
        // never got onEnable gets no onDisable.
        c.enabledCalled_ = false;
        c.onDisable();
    }
}

void Engine::destroyLater(GameObject& obj, float delaySeconds) {
    if (delaySeconds > 0.0f) {
        // Kept as an absolute game time: a delay of 0.5 asked for at time 10.0 gives 10.5, and the
        // object goes at the end of the first frame whose time has reached that.
        delayedDestroys_.push_back({obj.id(), time_.time() + delaySeconds});
        return;
    }
    if (obj.pendingDestroy_) return;
    // Queuing does not set pendingDestroy_, so the object can still be found and updated until
    // processDestroys reaches it.
    destroyQueue_.push_back(obj.id());
}

void Engine::destroyLater(Component& c) { componentDestroyQueue_.push_back(c.id()); }

// Goes over the subtree twice: first sequences are stopped and onDisable runs throughout, then
// onDestroy, so an onDestroy hook finds the whole subtree already disabled. The objects leave the
// lookup tables but stay in objects_, marked pendingDestroy_; the caller must erase them
// afterwards.
void Engine::destroyNow(GameObject& root) {
    std::vector<GameObject*> all;
    root.collectSubtree(all);
    for (GameObject* o : all) {
        for (auto& c : o->components_) {
            stopSequencesOf(*c);
            componentBecameInactive(*c);
        }
    }
    for (GameObject* o : all) {
        for (auto& c : o->components_) {
            if (c->destroyed_) continue;
            // A component whose awake never ran, such as one on an object that was never active,
            // gets no onDestroy either.
            if (c->awoken_) c->onDestroy();
            c->destroyed_ = true;
            liveComponents_.erase(c->id_);
            // Leaves a hole instead of erasing, because the hook lists hold indexes into
            // components_ and erasing would shift the later ones. compactComponents removes the
            // holes and has the lists rebuilt.
            std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
        }
        o->pendingDestroy_ = true;
        ++g_objectsDestroyed;
        if (pressedObject_ == o->id()) pressedObject_ = 0;
    }
    // Unhook from the hierarchy and the tables; the memory goes in the sweep below.
    if (Transform* p = root.transform().parent()) std::erase(const_cast<std::vector<Transform*>&>(p->children()), &root.transform());
    for (GameObject* o : all) {
        byId_.erase(o->id());
        auto it = byTag_.find(o->tag());
        if (it != byTag_.end()) std::erase(it->second, o);
    }
}

void Engine::processDestroys() {
    if (!delayedDestroys_.empty()) {
        const double now = time_.time();
        for (auto& d : delayedDestroys_)
            if (d.at <= now) destroyQueue_.push_back(d.objectId);
        std::erase_if(delayedDestroys_, [now](const DelayedDestroy& d) { return d.at <= now; });
    }
    if (!componentDestroyQueue_.empty()) {
        // Moved out so that hooks can queue more components while this loop runs; those wait for
        // the next call. An id queued twice is skipped the second time, being gone from
        // liveComponents_.
        auto queue = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (uint64_t id : queue) {
            auto it = liveComponents_.find(id);
            if (it == liveComponents_.end()) continue;
            Component* c = it->second;
            stopSequencesOf(*c);
            componentBecameInactive(*c);
            if (c->awoken_) c->onDestroy();
            c->destroyed_ = true;
            liveComponents_.erase(id);
            std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
            c->owner_->forgetComponentLookups();
            auto& list = c->owner_->components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
    }
    if (destroyQueue_.empty()) return;
    // onDestroy hooks may queue more; loop until quiet.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (uint64_t id : queue) {
            auto it = byId_.find(id);
            // An object may be queued twice, or have gone with a parent destroyed earlier in the
            // batch. destroyNow has then removed its id from byId_, so it is skipped.
            if (it != byId_.end() && !it->second->pendingDestroy_) destroyNow(*it->second);
        }
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->pendingDestroy_; });
    compactComponents();
}

void Engine::compactComponents() {
    std::erase(components_, static_cast<Component*>(nullptr));
    hookListsStale_ = true;  // the lists hold places in components_
    std::erase_if(sequences_, [](const SequenceRecord& r) { return !r.seq.valid() || r.seq.done(); });
}

void Engine::destroySceneObjects() {
    // Only parentless objects are gathered, since destroyNow takes the children along; a
    // persistent object below a non-persistent root goes with that root.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->persistent_ && !o->pendingDestroy_ && !o->transform().parent()) roots.push_back(o.get());
    for (GameObject* r : roots)
        if (!r->pendingDestroy_) destroyNow(*r);
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->pendingDestroy_; });
    // Runs after the destruction, when byId_ holds only survivors, so delays set on persistent
    // objects carry over into the next scene.
    std::erase_if(delayedDestroys_, [this](const DelayedDestroy& d) { return !byId_.count(d.objectId); });
    destroyQueue_.clear();
    compactComponents();
}

// ---- scenes ------------------------------------------------------------------------

void Engine::loadScene(const std::string& name) {
    if (!SceneRegistry::contains(name)) {
        Log::warning("Scene '" + name + "' is not registered; staying in '" + sceneName_ + "'");
        return;
    }
    pendingScene_ = name;
}

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(const std::string& name) {
    if (!SceneRegistry::contains(name)) {
        Log::warning("Scene '" + name + "' is not registered; staying in '" + sceneName_ + "'");
        return nullptr;
    }
    // Replaces a background load still under way. Nothing is prepared ahead: frame() moves
    // progress to 0.9 and, once activation is allowed, runs the same switchScene as a direct load.
    asyncLoad_ = std::make_shared<AsyncOperation>();
    asyncLoad_->sceneName = name;
    return asyncLoad_;
}

void Engine::loadSceneNow(const std::string& name) {
    if (!SceneRegistry::contains(name)) {
        Log::warning("Scene '" + name + "' is not registered; staying in '" + sceneName_ + "'");
        return;
    }
    switchScene(name);
}

// Once a scene has drawn its first frame, the pictures of scenes left that it has not drawn give
// their pixels back, and so does the heap the left scene's objects freed.
void Engine::releaseLeftScene() {
    render_->backend().sceneShown();
    if (Texture::releaseUnshown() < 0) {
        releaseCountdown_ = 1;  // a picture is being made on a worker: next frame
        return;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void Engine::switchScene(const std::string& name) {
    const SceneBuilder* builder = SceneRegistry::get(name);
    if (!builder) return;
    // Comes before the name changes and the builder runs, so hooks of the old scene still read the
    // old activeSceneName() and meet no new objects.
    destroySceneObjects();
    physicsHeld_ = false;  // a hold belongs to the scene that asked for it
    sceneName_ = name;
    building_ = true;
    (*builder)();
    building_ = false;
    // building_ is already false here, so a component created by one of these awakes is woken at
    // once by registerComponent and not queued. Objects hidden by now are skipped; their
    // components wake when they become active.
    auto waking = std::move(awaitingAwake_);
    awaitingAwake_.clear();
    for (Component* c : waking)
        if (isComponentAlive(c->id()) && c->owner_->activeInHierarchy()) componentBecameActive(*c);
    time_.markLevelLoad();
    ++sceneLoads_;
    Texture::beginShowing();
    render_->backend().sceneStarted();
    // With a count of 1, releaseLeftScene runs right after the next draw, which is in this same
    // frame when the switch came from frame().
    releaseCountdown_ = kReleaseAfterFrames;
}

// ---- sequences ---------------------------------------------------------------------

SequenceHandle Engine::startSequence(Component& owner, Sequence s) {
    if (!s.valid()) return {};
    const uint64_t id = nextSequenceId_++;
    Sequence::Handle h = s.handle();
    // Recorded before the first run, so a sequence that stops its owner's sequences in that first
    // stretch is cancelled too. The handle was taken before the move, and the run goes through it
    // because nested starts may reallocate sequences_.
    sequences_.push_back({id, owner.id(), std::move(s)});
    // Runs at once up to its first wait; joins the list for the next pass.
    h.resume();
    if (h.done() && h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            Log::error(std::string("Sequence failed: ") + e.what());
        } catch (...) {
            Log::error("Sequence failed");
        }
    }
    return {id};
}

void Engine::stopSequence(SequenceHandle h) {
    // Only marks the record: a running sequence may call this from inside runSequences, where
    // erasing would shift the records being walked.
    for (auto& r : sequences_)
        if (r.id == h.id) r.ownerId = 0;  // cancelled: never resumed, freed at the next sweep
}

void Engine::stopSequencesOf(const Component& owner) {
    for (auto& r : sequences_)
        if (r.ownerId == owner.id()) r.ownerId = 0;
}

size_t Engine::runningSequenceCount() const {
    size_t n = 0;
    for (auto& r : sequences_)
        if (r.ownerId != 0 && !r.seq.done()) ++n;
    return n;
}

bool Engine::resumeSequence(SequenceRecord& r) {
    Sequence::Handle root = r.seq.handle();
    Sequence::Handle leaf = leafOf(root);
    leaf.resume();
    // r is not read after the resume, because the sequence may start others and a growing
    // sequences_ moves its records. The copied root handle stays good.
    if (!root.done()) return true;
    if (root.promise().error) {
        // Rethrown only to read its message. The error is logged and goes no further, so a failed
        // sequence ends alone and the frame carries on.
        try {
            std::rethrow_exception(root.promise().error);
        } catch (const std::exception& e) {
            Log::error(std::string("Sequence failed: ") + e.what());
        } catch (...) {
            Log::error("Sequence failed");
        }
    }
    return false;
}

void Engine::runSequences(Pass pass) {
    inEndPass_ = pass == Pass::EndOfFrame;
    const uint64_t frame = time_.frameCount();
    const double now = time_.time();
    const double real = time_.realtimeSinceStartup();
    // Sequences started during the pass land beyond n and are left for a later one. Nothing is
    // erased until the loop ends, so the indexes hold.
    const size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        if (sequences_[i].ownerId == 0 || sequences_[i].seq.done()) continue;
        const auto& p = leafOf(sequences_[i].seq.handle()).promise();
        bool ready = false;
        switch (p.wait) {
            // A wait set in frame 10 fails 10 < 10 in that frame's pass and is met in frame 11 at
            // the earliest. The two timed waits share this test, so even a zero wait lasts until
            // the next frame.
            case WaitKind::NextFrame: ready = pass == Pass::Frame && p.frameSet < frame; break;
            case WaitKind::GameTime: ready = pass == Pass::Frame && p.frameSet < frame && now >= p.until; break;
            case WaitKind::RealTime: ready = pass == Pass::Frame && p.frameSet < frame && real >= p.until; break;
            case WaitKind::EndOfFrame:
                // A wait set earlier in frame 10 is met at the end of frame 10. One set during
                // that end pass is held until frame 11, so a loop waiting on the end of the frame
                // runs once per frame.
                ready = pass == Pass::EndOfFrame && !(p.setInEndPass && p.frameSet == frame);
                break;
            case WaitKind::None: break;
        }
        if (ready) resumeSequence(sequences_[i]);
    }
    inEndPass_ = false;
    std::erase_if(sequences_, [](const SequenceRecord& r) { return r.ownerId == 0 || r.seq.done(); });
}

// ---- the frame ---------------------------------------------------------------------

void Engine::startPendingComponents() {
    if (!anyUnstarted_) return;
    // Lowered before the pass, so that a component becoming active during a start() can raise it
    // again. Components still inactive go back into unstarted_ without raising it, and cost no
    // scan until componentBecameActive does.
    anyUnstarted_ = false;
    // Only components that are not started yet; those still inactive wait for a later frame.
    auto pending = std::move(unstarted_);
    unstarted_.clear();
    for (size_t i = 0; i < pending.size(); ++i) {
        auto it = liveComponents_.find(pending[i]);
        if (it == liveComponents_.end()) continue;
        Component* c = it->second;
        if (c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            unstarted_.push_back(pending[i]);
            continue;
        }
        c->started_ = true;
        hookListsStale_ = true;  // the lists hold started components only
        c->start();
    }
}

void Engine::fixedSteps() {
    if (physicsHeld_) return;
    const float step = time_.fixedDeltaTime();
    // With a step of 0.02 and frames of 1/60 s, six frames give five steps: the first banks 0.0167
    // and runs none, the second reaches 0.0333, runs one and keeps 0.0133, and the sixth comes to
    // 0.02. The 1e-6 tolerance lets that last step run even if rounding leaves the sum a hair
    // short.
    physicsAccumulator_ += time_.deltaTime();
    // A long stall is not caught up step by step: the frame time is already capped.
    while (physicsAccumulator_ >= step - 1e-6) {
        physicsAccumulator_ -= step;
        time_.beginFixedStep();
        runHook(fixedUpdaters_, &Component::hasFixedUpdate_, &Component::fixedUpdate);
        physics_->step(step);
        time_.endFixedStep();
        physics_->dispatchEvents();
    }
}

void Engine::routePointer(bool takenByWidgets) {
    const InputSnapshot& in = input_->snapshot();
    auto send = [this](uint64_t objectId, void (Component::*hook)()) {
        GameObject* o = findObjectById(objectId);
        if (!o) return;
        // Components added by a hook lie beyond n and miss this event; the second size test covers
        // a list that a hook has shortened.
        const size_t n = o->components_.size();
        for (size_t i = 0; i < n && i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->isActiveAndEnabled()) (c->*hook)();
        }
    };
    if (in.pointerDown && !takenByWidgets) {
        // Forgets an earlier press first, so a press that hits no collider, or comes with no main
        // camera, leaves no object receiving drags.
        pressedObject_ = 0;
        if (Camera* cam = Camera::main()) {
            if (Collider* hit = physics_->pick(cam->screenPointToRay(in.pointerPosition))) {
                pressedObject_ = hit->gameObject().id();
                send(pressedObject_, &Component::onPointerDown);
            }
        }
    }
    // Widgets block only a new press: one that began on a collider keeps its drags and release
    // even over a widget. In the release frame the object gets onPointerDrag and then onPointerUp.
    if (pressedObject_ && (in.pointerHeld || in.pointerUp)) send(pressedObject_, &Component::onPointerDrag);
    if (pressedObject_ && in.pointerUp) {
        const uint64_t released = pressedObject_;
        pressedObject_ = 0;
        send(released, &Component::onPointerUp);
    }
}

void Engine::runUpdates() { runHook(updaters_, &Component::hasUpdate_, &Component::update); }

void Engine::runLateUpdates() { runHook(lateUpdaters_, &Component::hasLateUpdate_, &Component::lateUpdate); }

// The has flags start true and the base hooks clear them. A component that does not override a
// hook is thus called once, to no effect, and drops out of the list on the next pass.
void Engine::runHook(std::vector<size_t>& list, bool Component::*has, void (Component::*hook)()) {
    if (hookListsStale_) {
        // Places in components_, in creation order, of the started ones that may still have each
        // hook: a hidden panel's components, never started, are not visited every pass.
        hookListsStale_ = false;
        fixedUpdaters_.clear();
        updaters_.clear();
        lateUpdaters_.clear();
        for (size_t i = 0; i < components_.size(); ++i) {
            const Component* c = components_[i];
            if (!c || !c->started_) continue;
            if (c->hasFixedUpdate_) fixedUpdaters_.push_back(i);
            if (c->hasUpdate_) updaters_.push_back(i);
            if (c->hasLateUpdate_) lateUpdaters_.push_back(i);
        }
    }
    // Components made during the pass wait for the next one (they have not started); those
    // found without the hook, or destroyed, leave the list. Places stay valid during a pass:
    // components_ is only compacted between frames.
    size_t kept = 0;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t at = list[i];
        Component* c = components_[at];
        if (!c || !(c->*has)) continue;
        // Closes the gaps in place while walking: if 5 has lost its hook, places 2, 5, 7 become 2,
        // 7 and kept ends at 2. kept never passes i, so no unread place is overwritten.
        list[kept++] = at;
        if (c->started_ && c->isActiveAndEnabled()) (c->*hook)();
    }
    // A pass that made components marked the lists stale: they are rebuilt whole next time.
    if (!hookListsStale_) list.resize(kept);
}

void Engine::frame(double realSeconds) {
    // A frame may run while another engine is current. Hooks must reach this one through
    // Engine::current(), and the outer one is put back at the end.
    Engine* outer = g_current;
    g_current = this;
    time_.beginFrame(realSeconds);
    input_->beginFrame();
    if (input_->snapshot().quit) quitRequested_ = true;

    if (!pendingScene_.empty()) {
        // Taken out before the switch, so a loadScene called by the builder or an awake is kept
        // for the next frame.
        const std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        asyncLoad_.reset();
        switchScene(name);
    } else if (asyncLoad_) {
        if (asyncLoad_->progress < 0.9f) asyncLoad_->progress = 0.9f;
        if (asyncLoad_->allowSceneActivation) {
            // asyncLoad_ is emptied before the switch, so the new scene can start a background
            // load of its own. The caller shares this operation and sees isDone only after the
            // switch has finished.
            auto op = std::move(asyncLoad_);
            asyncLoad_.reset();
            switchScene(op->sceneName);
            op->progress = 1.0f;
            op->isDone = true;
        }
    }

    // What the widgets on top own is the widgets' alone: taken out of what the game reads
    // before any component runs, and once the scene that receives the input is in place.
    ui_->withholdFromGame(input_->snapshot(), input_->gameSnapshot());
    startPendingComponents();
    fixedSteps();
    routePointer(ui_->handleInput(input_->snapshot()));
    runUpdates();
    runSequences(Pass::Frame);
    runLateUpdates();
    physics_->syncTransforms();
    render_->draw();
    audio_->update();
    if (releaseCountdown_ > 0 && --releaseCountdown_ == 0) releaseLeftScene();
    runSequences(Pass::EndOfFrame);
    // Comes last, so an object queued for destruction during the frame is still drawn, and
    // pointers to it hold until here.
    processDestroys();
    g_current = outer;
}

}  // namespace fb
