#pragma once
// The program's windowed path without vsync, for benchmarks: a window on SDL's dummy driver drawn
// by the software renderer, the bot playing from the window's event queue.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "app/AutoPlayer.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/Log.h"
#include "scenes/SceneList.h"

namespace fb::bench {

// Declared before the engine it serves, so the window outlives it.
struct BotWindow {
    SDL_Window* window = nullptr;
    SdlRenderBackend* backend = nullptr;

    BotWindow() = default;
    BotWindow(const BotWindow&) = delete;
    BotWindow& operator=(const BotWindow&) = delete;
    ~BotWindow() {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    /// Opens a w x h window and fills `cfg` (renderer, bot input, silent audio, seed 1) with the
    /// game's scenes registered and the log off; false after telling `state` why it cannot run.
    bool open(benchmark::State& state, int w, int h, EngineConfig& cfg) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("bench", 0, 0, w, h, 0);
        SdlRenderOptions ro;
        ro.software = true;
        ro.vsync = false;
        auto render = std::make_unique<SdlRenderBackend>(window, ro);
        if (!render->ok()) {
            state.SkipWithError("no software renderer");
            return false;
        }
        registerGameScenes();
        Log::setEnabled(false);
        backend = render.get();
        cfg.input = std::make_unique<AutoPlayer>(1, std::make_unique<SdlInputSource>(window, render->sdlRenderer()));
        cfg.render = std::move(render);
        cfg.audio = std::make_unique<NullAudioBackend>();
        cfg.seed = 1;
        return true;
    }
};

}  // namespace fb::bench
