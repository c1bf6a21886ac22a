#pragma once
// The engine: owns the objects of the running scene, the subsystems and the frame loop.
//
// Frame order (Engine::frame), every frame:
//   1. input snapshot (InputSystem::beginFrame)
//   2. pending scene switch (a load requested earlier takes effect here); then what the screen
//      widgets own of the input (presses on them, keys while they have the keyboard) is taken
//      out of what the game reads through Input
//   3. start() of components that are active and not yet started, in creation order
//   4. zero or more fixed physics steps (0.02 s each, accumulated from scaled time);
//      before each: fixedUpdate(); after each: buffered collision and trigger callbacks
//      (none, and nothing accumulated, while the physics is held)
//   5. pointer events: screen widgets first, then onPointerDown/Drag/Up on colliders
//   6. update() of every active component, in creation order
//   7. sequences waiting on the next frame or on game/real time, in start order
//   8. lateUpdate()
//   9. draw (world far to near, then widgets), audio update
//  10. sequences waiting on the end of the frame
//  11. deferred destruction (objects and components marked this frame or whose delay ran out)
// Components created during a frame get start() at step 3 of the next frame; sequences
// started during a pass run at once to their first wait and join the next pass.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Sequence.h"
#include "platform/core/Time.h"

namespace fb {

class GameObject;
class Component;
class PhysicsWorld;
class InputSystem;
class InputSource;
class RenderSystem;
class RenderBackend;
class UISystem;
class AudioSystem;
class AudioBackend;
class SettingsStore;
class ClockSource;
class RandomSource;
class UrlOpener;
class ShareSheet;
class AnalyticsSink;
class MailClient;
class BuildConfig;

/// Result of a background scene load. Progress stops at 0.9 until activation is allowed.
struct AsyncOperation {
    std::string sceneName;
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
};

using SceneBuilder = std::function<void()>;

/// Process-wide list of scenes by name; the app and the test harness fill it before running.
class SceneRegistry {
public:
    static void add(const std::string& name, SceneBuilder builder);
    static bool contains(std::string_view name);
    static const SceneBuilder* get(std::string_view name);
    static std::vector<std::string> names();
};

struct EngineConfig {
    EngineConfig();
    ~EngineConfig();
    EngineConfig(EngineConfig&&) noexcept;
    EngineConfig& operator=(EngineConfig&&) noexcept;
    std::unique_ptr<RenderBackend> render;  // null: the null backend
    std::unique_ptr<AudioBackend> audio;    // null: the null backend
    std::unique_ptr<SettingsStore> settings;  // null: an in-memory store
    std::unique_ptr<InputSource> input;     // null: a scripted source
    ClockSource* clock = nullptr;           // null: the system clock
    std::unique_ptr<UrlOpener> urlOpener;   // null: a recording one (nothing leaves the process)
    std::unique_ptr<ShareSheet> shareSheet; // null: a recording one
    std::unique_ptr<AnalyticsSink> analytics;  // null: a recording one
    std::unique_ptr<MailClient> mail;       // null: a recording one (nothing is sent)
    std::shared_ptr<const BuildConfig> buildConfig;  // null: the built-in values, adverts off
    uint32_t seed = 1;
};

class Engine {
public:
    Engine();
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine (the most recently constructed one still alive).
    static Engine& current();
    static bool exists();

    /// Runs one frame of `realSeconds` wall time. Usually 1/60.
    void frame(double realSeconds);

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    PhysicsWorld& physics() { return *physics_; }
    /// While held, frames run no physics step and bank no time for one (an online turn's table
    /// stands still until its shot). Usually false.
    void holdPhysics(bool held) { physicsHeld_ = held; }
    bool physicsHeld() const { return physicsHeld_; }
    /// Drops the time banked towards the next physics step, so the steps that follow fall on the
    /// same frames on two machines whatever each ran before.
    void resetPhysicsClock() { physicsAccumulator_ = 0.0; }
    InputSystem& input() { return *input_; }
    RenderSystem& render() { return *render_; }
    UISystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    SettingsStore& settings() { return *settings_; }
    RandomSource& random() { return *random_; }
    UrlOpener& urlOpener() { return *urlOpener_; }
    ShareSheet& shareSheet() { return *shareSheet_; }
    AnalyticsSink& analytics() { return *analytics_; }
    MailClient& mail() { return *mail_; }
    const BuildConfig& buildConfig() const { return *buildConfig_; }

    // Scenes.
    /// Switches to the scene at the start of the next frame; unknown names are logged and ignored.
    void loadScene(const std::string& name);
    /// Starts a background load; the switch happens once progress is 0.9 and activation is allowed.
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name);
    /// Switches immediately (app start-up and tests; never from inside a frame).
    void loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return sceneName_; }
    uint64_t sceneLoadCount() const { return sceneLoads_; }

    // Objects.
    GameObject& createObject(std::string name);
    GameObject* findObjectById(uint64_t id) const;
    /// Objects destroyed so far by every engine of the process: while it stays the same, an object
    /// found before is still there (ids are never reused).
    static uint64_t objectsDestroyed();
    bool isComponentAlive(uint64_t id) const { return liveComponents_.count(id) != 0; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    GameObject* find(std::string_view name, bool includeInactive) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    void destroyLater(GameObject& obj, float delaySeconds);
    void destroyLater(Component& c);
    size_t componentCount() const { return liveComponents_.size(); }

    // Sequences.
    SequenceHandle startSequence(Component& owner, Sequence s);
    void stopSequence(SequenceHandle h);
    void stopSequencesOf(const Component& owner);
    size_t runningSequenceCount() const;
    bool inEndOfFramePass() const { return inEndPass_; }

    // Application.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Called by GameObject and Component.
    void registerComponent(Component& c);
    void componentBecameActive(Component& c);
    void componentBecameInactive(Component& c);
    void tagChanged(GameObject& obj, const std::string& oldTag);
    bool building() const { return building_; }

private:
    struct SequenceRecord {
        uint64_t id;
        uint64_t ownerId;
        Sequence seq;
    };
    struct DelayedDestroy {
        uint64_t objectId;
        double at;  // game time
    };
    enum class Pass { Frame, EndOfFrame };

    void switchScene(const std::string& name);
    void destroySceneObjects();
    void startPendingComponents();
    void fixedSteps();
    void runUpdates();
    void runLateUpdates();
    void runHook(std::vector<size_t>& list, bool Component::*has, void (Component::*hook)());
    void routePointer(bool takenByWidgets);
    void runSequences(Pass pass);
    bool resumeSequence(SequenceRecord& r);  // false when it has ended
    void processDestroys();
    void destroyNow(GameObject& obj);
    void compactComponents();

    TimeState time_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<UrlOpener> urlOpener_;
    std::unique_ptr<ShareSheet> shareSheet_;
    std::unique_ptr<AnalyticsSink> analytics_;
    std::unique_ptr<MailClient> mail_;
    std::shared_ptr<const BuildConfig> buildConfig_;
    ClockSource* clock_ = nullptr;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<UISystem> ui_;
    std::unique_ptr<AudioSystem> audio_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unordered_map<uint64_t, GameObject*> byId_;
    std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
    std::vector<Component*> components_;  // creation order; null after destruction until compacted
    std::unordered_map<uint64_t, Component*> liveComponents_;
    std::vector<Component*> awaitingAwake_;  // created while a scene was being built
    std::vector<uint64_t> unstarted_;  // ids of components whose start() has not run yet
    // Places in components_ of those whose fixedUpdate, update or lateUpdate may do something,
    // so a frame does not visit every component three times.
    std::vector<size_t> fixedUpdaters_, updaters_, lateUpdaters_;
    bool hookListsStale_ = true;
    bool anyUnstarted_ = false;        // something in unstarted_ may start this frame

    std::vector<SequenceRecord> sequences_;
    uint64_t nextSequenceId_ = 1;
    bool inEndPass_ = false;

    std::vector<uint64_t> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<uint64_t> componentDestroyQueue_;

    std::string sceneName_;
    std::string pendingScene_;
    std::shared_ptr<AsyncOperation> asyncLoad_;
    uint64_t sceneLoads_ = 0;
    static constexpr int kReleaseAfterFrames = 1;
    int releaseCountdown_ = 0;
    void releaseLeftScene();
    bool building_ = false;
    bool quitRequested_ = false;
    uint64_t pressedObject_ = 0;  // object whose collider the pointer went down on
    double physicsAccumulator_ = 0.0;
    bool physicsHeld_ = false;
    Engine* previous_ = nullptr;
};

/// Facade for scene loading on the running engine.
class SceneManager {
public:
    static void loadScene(const std::string& name) { Engine::current().loadScene(name); }
    static std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name) {
        return Engine::current().loadSceneAsync(name);
    }
    static const std::string& activeSceneName() { return Engine::current().activeSceneName(); }
};

/// Facade for application-level calls.
class Application {
public:
    static void quit() { Engine::current().quit(); }
};

}  // namespace fb
