#pragma once
// The headless harness: the engine with null backends, a fixed frame time, a fake clock,
// a seeded random source, an in-memory store and scripted input, so tests drive whole
// scenes frame by frame exactly as a player would.
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/services/Analytics.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Clock.h"
#include "platform/services/Mail.h"
#include "platform/services/Outside.h"
#include "platform/store/SettingsStore.h"

namespace fb {

struct HarnessOptions {
    uint32_t seed = 1;
    /// Wall time of one frame in seconds. Usually 1/60.
    double frameSeconds = 1.0 / 60.0;
    DateTime startUtc = DateTime{2026, 1, 1, 12, 0, 0, 0};
    int localOffsetMinutes = 0;
    glm::ivec2 screen{1280, 720};
    /// Null: a fresh in-memory store.
    std::unique_ptr<SettingsStore> settings;
    /// The per-build settings the run sees: the built-in values, except that the advert networks
    /// are off (ads.enabled false) so their consent form and adverts never cover a scene under
    /// test; tests of adverts turn them on.
    BuildConfig buildConfig = withoutAdverts();

    static BuildConfig withoutAdverts();
    /// Null: a recording mail client (see Harness::mail).
    std::unique_ptr<MailClient> mail;
    /// Given the scripted source, returns the source the engine polls (e.g. a bot wrapping it).
    std::function<std::unique_ptr<InputSource>(std::unique_ptr<InputSource> scripted)> wrapInput;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    Engine& engine() { return *engine_; }
    FakeClock& clock() { return clock_; }
    SettingsStore& settings() { return engine_->settings(); }
    NullAudioBackend& audio() { return *audio_; }
    NullRenderBackend& renderer() { return *render_; }
    /// Links the game asked to open, and texts it shared.
    RecordingUrlOpener& links() { return *links_; }
    RecordingShareSheet& shares() { return *shares_; }
    /// Analytics events the game logged.
    RecordingAnalyticsSink& analytics() { return *analytics_; }
    /// Mail the game sent, when the options gave no client of their own.
    RecordingMailClient& mail() { return *mail_; }

    /// Switches to a registered scene at once.
    void loadScene(const std::string& name) { engine_->loadSceneNow(name); }
    /// Runs frames of the fixed frame time; the fake clock advances with them.
    void step(int frames = 1);
    void stepSeconds(double seconds);
    /// Steps until `done` holds (checked after each frame); false if it did not within maxFrames.
    bool stepUntil(const std::function<bool()>& done, int maxFrames);

    // Input, delivered at the next frame. Positions are window pixels, bottom-left origin.
    void pointerDown(glm::vec2 screen);
    void pointerMove(glm::vec2 screen);
    void pointerUp(glm::vec2 screen);
    /// Down, one frame, up, one frame.
    void tap(glm::vec2 screen);
    /// Down at `from`, moves over `frames` frames to `to`, up there; steps as it goes.
    void drag(glm::vec2 from, glm::vec2 to, int frames);
    void touchDown(int finger, glm::vec2 screen);
    void touchMove(int finger, glm::vec2 screen);
    void touchUp(int finger, glm::vec2 screen);
    void keyDown(int key);
    void keyUp(int key);
    /// Down, one frame, up, one frame.
    void pressKey(int key);
    void typeText(const std::string& text);

    /// Window position of a world point through the main camera.
    glm::vec2 screenOf(const glm::vec3& world) const;
    /// Window position of a canvas point (widget coordinates).
    glm::vec2 screenOfCanvas(const glm::vec2& canvas) const;

private:
    void push(InputEvent e);

    FakeClock clock_;
    double frameSeconds_;
    NullAudioBackend* audio_ = nullptr;
    NullRenderBackend* render_ = nullptr;
    ScriptedInputSource* input_ = nullptr;
    RecordingUrlOpener* links_ = nullptr;
    RecordingShareSheet* shares_ = nullptr;
    RecordingAnalyticsSink* analytics_ = nullptr;
    RecordingMailClient* mail_ = nullptr;
    std::unique_ptr<Engine> engine_;
};

}  // namespace fb
