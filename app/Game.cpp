#include "app/Game.h"

#include <SDL2/SDL.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UISystem.h"
#include "scenes/SceneList.h"

namespace fb {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;

void fail(const std::string& message) { std::fprintf(stderr, "flickball: %s\n", message.c_str()); }

void applySetting(SettingsStore& store, const std::string& key, const std::string& value) {
    int n = 0;
    const char* end = value.data() + value.size();
    auto [p, ec] = std::from_chars(value.data(), end, n);
    if (ec == std::errc() && p == end && !value.empty())
        store.setInt(key, n);
    else
        store.setString(key, value);
}

std::string closingLine(const Engine& engine) {
    std::string line = "scene=" + engine.activeSceneName();
    const std::string report = RunReport::get();
    if (!report.empty()) line += " " + report;
    return line;
}

// Owns SDL's window side for a windowed run.
struct Window {
    SDL_Window* window = nullptr;
    ~Window() {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

}  // namespace

int runGame(const Options& o) {
    if (o.log) Log::setForcedOn(true);

    const std::filesystem::path dataDir = o.dataDir.empty() ? defaultDataDir() : std::filesystem::path(o.dataDir);
    if (auto err = prepareDataDir(dataDir)) {
        fail(*err);
        return 1;
    }
    std::unique_ptr<SettingsStore> store;
    try {
        store = std::make_unique<SettingsStore>((dataDir / "settings.db").string());
    } catch (const std::exception& e) {
        fail(std::string("cannot open the settings store: ") + e.what());
        return 1;
    }
    for (const auto& [k, v] : o.settings) applySetting(*store, k, v);

    registerGameScenes();
    const std::string scene = o.scene.empty() ? firstSceneName() : o.scene;
    if (!SceneRegistry::contains(scene)) {
        std::string names;
        for (const auto& n : SceneRegistry::names()) names += (names.empty() ? "" : ", ") + n;
        fail("there is no scene named '" + scene + "' (scenes: " + names + ")");
        return 2;
    }

    EngineConfig cfg;
    cfg.settings = std::move(store);
    cfg.seed = o.seed ? *o.seed : std::random_device{}();

    Window win;
    SdlRenderBackend* sdlRender = nullptr;
    if (o.headless) {
        if (!o.screenshot.empty()) {
            // No display needed: an offscreen software surface.
            auto r = std::make_unique<SdlRenderBackend>(glm::ivec2{1280, 720});
            if (!r->ok()) {
                fail("cannot draw offscreen for the screenshot: " + std::string(SDL_GetError()));
                return 1;
            }
            sdlRender = r.get();
            cfg.render = std::move(r);
        } else {
            auto r = std::make_unique<NullRenderBackend>();
            r->setRecording(false);  // nothing will ever be seen
            cfg.render = std::move(r);
        }
        cfg.audio = std::make_unique<NullAudioBackend>();
    } else {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            fail("cannot open the game window: no display available (" + std::string(SDL_GetError()) +
                 "); use --headless to run without one");
            return 3;
        }
        win.window = SDL_CreateWindow("Flickball", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!win.window) {
            fail("cannot open the game window: " + std::string(SDL_GetError()) +
                 "; use --headless to run without one");
            return 3;
        }
        SdlRenderOptions ro;
        ro.vsync = !o.frames;
        auto r = std::make_unique<SdlRenderBackend>(win.window, ro);
        if (!r->ok()) {
            ro.software = true;
            r = std::make_unique<SdlRenderBackend>(win.window, ro);
        }
        if (!r->ok()) {
            fail("cannot draw in the game window: " + std::string(SDL_GetError()));
            return 3;
        }
        sdlRender = r.get();
        cfg.input = std::make_unique<SdlInputSource>(win.window, r->sdlRenderer());
        cfg.render = std::move(r);
        cfg.urlOpener = std::make_unique<SdlUrlOpener>();
        cfg.shareSheet = std::make_unique<ClipboardShareSheet>();
        auto audio = MixerAudioBackend::open();  // logs one line and gives null when there is no device
        cfg.audio = audio ? std::move(audio) : std::make_unique<NullAudioBackend>();
    }
    if (sdlRender && !o.screenshot.empty()) sdlRender->setKeepLastFrame(true);

    Engine engine(std::move(cfg));
    engine.loadSceneNow(scene);

    const bool fixedStep = o.headless || o.frames.has_value();
    long framesRun = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!engine.quitRequested() && (!o.frames || framesRun < *o.frames)) {
        double dt = kFixedFrame;
        if (!fixedStep) {
            const Uint64 now = SDL_GetPerformanceCounter();
            dt = static_cast<double>(now - last) / freq;
            last = now;
        }
        engine.frame(dt);
        ++framesRun;
        if (!o.headless) {
            const bool wantText = engine.ui().wantsTextInput();
            if (wantText != bool(SDL_IsTextInputActive())) wantText ? SDL_StartTextInput() : SDL_StopTextInput();
            // Without vsync, pace the loop to the target frame rate.
            const int fps = engine.time().targetFrameRate();
            if (!fixedStep && fps > 0) {
                const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / freq;
                const double budget = 1.0 / fps;
                if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
            }
        }
    }

    int code = 0;
    if (!o.screenshot.empty()) {
        if (!engine.render().saveScreenshot(o.screenshot)) {
            fail("could not save the screenshot to " + o.screenshot);
            code = 1;
        }
    }
    std::printf("%s\n", closingLine(engine).c_str());
    std::fflush(stdout);
    return code;
}

}  // namespace fb
