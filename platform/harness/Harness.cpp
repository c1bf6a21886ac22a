/*
 * Builds an engine on null, recording and scripted parts and drives it one fixed frame at a time.
 * The constructor keeps plain pointers to the parts it hands over, so tests can inspect them
 * later. Input helpers only queue events on the scripted source, and step makes the engine run a
 * frame in which it can read them. The gestures tap, drag and pressKey combine both, so they move
 * time forward as well.
 */
#include "platform/harness/Harness.h"

#include "platform/render/Camera.h"
#include "platform/ui/UISystem.h"

namespace fb {

Harness::Harness(HarnessOptions options) : clock_(options.startUtc, options.localOffsetMinutes), frameSeconds_(options.frameSeconds) {
    EngineConfig cfg;
    auto audio = std::make_unique<NullAudioBackend>();
    auto render = std::make_unique<NullRenderBackend>(options.screen);
    auto input = std::make_unique<ScriptedInputSource>();
    // The pointer has to be taken before the move below empties the unique_ptr. It owns nothing
    // and is good only while the new owner keeps the object.
    audio_ = audio.get();
    render_ = render.get();
    input_ = input.get();
    cfg.audio = std::move(audio);
    cfg.render = std::move(render);
    // A wrapper receives the scripted source itself, so input_ still points at it and pushed
    // events go through the wrapper.
    cfg.input = options.wrapInput ? options.wrapInput(std::move(input)) : std::move(input);
    cfg.settings = options.settings ? std::move(options.settings) : std::make_unique<SettingsStore>(":memory:");
    // The engine gets the address of this harness's own clock. clock_ is declared before engine_,
    // so it is built first and destroyed after it.
    cfg.clock = &clock_;
    auto links = std::make_unique<RecordingUrlOpener>();
    auto shares = std::make_unique<RecordingShareSheet>();
    links_ = links.get();
    shares_ = shares.get();
    cfg.urlOpener = std::move(links);
    cfg.shareSheet = std::move(shares);
    auto analytics = std::make_unique<RecordingAnalyticsSink>();
    analytics_ = analytics.get();
    cfg.analytics = std::move(analytics);
    if (options.mail) {
        // mail_ stays null on this path, so mail() must not be called when the options supply a
        // client.
        cfg.mail = std::move(options.mail);
    } else {
        auto mail = std::make_unique<RecordingMailClient>();
        mail_ = mail.get();
        cfg.mail = std::move(mail);
    }
    cfg.buildConfig = std::make_shared<const BuildConfig>(std::move(options.buildConfig));
    cfg.seed = options.seed;
    engine_ = std::make_unique<Engine>(std::move(cfg));
}

Harness::~Harness() = default;

BuildConfig HarnessOptions::withoutAdverts() {
    BuildConfig c;
    c.set("ads.enabled", false);
    return c;
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        // The clock moves first, so code run within the frame already sees the new time.
        clock_.advance(frameSeconds_);
        engine_->frame(frameSeconds_);
    }
}

// Rounds to the nearest frame: at 1/60 s, 0.5 s is 30 frames, and 0.005 s is 0.3 of a frame and
// runs none.
void Harness::stepSeconds(double seconds) { step(static_cast<int>(seconds / frameSeconds_ + 0.5)); }

bool Harness::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // A frame runs before the first check, so a condition that already holds still costs one
        // frame.
        step();
        if (done()) return true;
    }
    return false;
}

void Harness::push(InputEvent e) { input_->push(std::move(e)); }
void Harness::pointerDown(glm::vec2 s) { push({InputEvent::Type::PointerDown, 0, s, {}}); }
void Harness::pointerMove(glm::vec2 s) { push({InputEvent::Type::PointerMove, 0, s, {}}); }
void Harness::pointerUp(glm::vec2 s) { push({InputEvent::Type::PointerUp, 0, s, {}}); }
void Harness::touchDown(int f, glm::vec2 s) { push({InputEvent::Type::TouchDown, f, s, {}}); }
void Harness::touchMove(int f, glm::vec2 s) { push({InputEvent::Type::TouchMove, f, s, {}}); }
void Harness::touchUp(int f, glm::vec2 s) { push({InputEvent::Type::TouchUp, f, s, {}}); }
void Harness::keyDown(int key) { push({InputEvent::Type::KeyDown, key, {}, {}}); }
void Harness::keyUp(int key) { push({InputEvent::Type::KeyUp, key, {}, {}}); }
void Harness::typeText(const std::string& text) { push({InputEvent::Type::Text, 0, {}, text}); }

void Harness::tap(glm::vec2 s) {
    pointerDown(s);
    // The frame between down and up lets the game see the pointer held; both in one frame would
    // leave pointerHeld false.
    step();
    pointerUp(s);
    step();
}

void Harness::drag(glm::vec2 from, glm::vec2 to, int frames) {
    pointerDown(from);
    step();
    for (int i = 1; i <= frames; ++i) {
        // From x 0 to 100 in 4 frames this moves to 25, 50, 75 and 100, so the pointer is at the
        // target before the release. With 0 frames the loop is skipped and nothing divides by
        // zero.
        pointerMove(from + (to - from) * (float(i) / float(frames)));
        step();
    }
    pointerUp(to);
    step();
}

void Harness::pressKey(int key) {
    keyDown(key);
    step();
    keyUp(key);
    step();
}

glm::vec2 Harness::screenOf(const glm::vec3& world) const {
    Camera* cam = Camera::main();
    // Without a main camera the result is (0, 0), which looks like a real window corner.
    return cam ? glm::vec2(cam->worldToScreenPoint(world)) : glm::vec2(0.0f);
}

glm::vec2 Harness::screenOfCanvas(const glm::vec2& canvas) const { return engine_->ui().canvasToScreen(canvas); }

}  // namespace fb
