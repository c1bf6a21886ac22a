// Whole matches: a 180-second bot match headless against a raw Box2D world of the same bodies,
// the windowed match frame on SDL's software renderer, and the peak memory of the real program
// playing a windowed match.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "bench/BotWindow.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneList.h"
#include "scenes/TableLayout.h"
#include "bench/RawWorld.h"
#include "bench/Spawn.h"

namespace {

using G = fb::GlobalGameManager;
using bench::kMatchSteps;
using bench::msSince;
using bench::rawMatchWorld;

void BM_RawWorldMatchSteps(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = rawMatchWorld(kMatchSteps);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["steps"] = kMatchSteps;
}
BENCHMARK(BM_RawWorldMatchSteps)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- a whole bot match headless ------------------------------------------------------

// The bot against the computer for 180 s, built as `flickball --headless --autoplay` builds its
// engine (frames not built, null sound, the system clock). Scene building is counted apart; the
// raw world runs in the same iteration.
void BM_AutoplayMatchHeadless(benchmark::State& state) {
    fb::registerGameScenes();
    fb::Log::setEnabled(false);  // as the game runs: its opening scene turns the log off
    double loadMs = 0, rawMs = 0, matchMs = 0;
    long frames = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        fb::EngineConfig cfg;
        auto render = std::make_unique<fb::NullRenderBackend>();
        render->setRecording(false);
        cfg.render = std::move(render);
        cfg.audio = std::make_unique<fb::NullAudioBackend>();
        cfg.input = std::make_unique<fb::AutoPlayer>(seed);
        cfg.seed = seed++;
        fb::Engine engine(std::move(cfg));
        auto t0 = std::chrono::steady_clock::now();
        engine.loadSceneNow(fb::scene::Game);
        const double load = msSince(t0);
        t0 = std::chrono::steady_clock::now();
        long n = 0;
        while (!G::gameIsFinished && n < 60 * 200) {
            engine.frame(1.0 / 60.0);
            ++n;
        }
        const double match = msSince(t0);
        state.SetIterationTime(match / 1000.0);
        state.counters["components"] = static_cast<double>(engine.componentCount());
        loadMs += load;
        matchMs += match;
        frames += n;
        rawMs += rawMatchWorld(kMatchSteps);
        if (!G::gameIsFinished) state.SkipWithError("the match did not finish");
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / it;
    state.counters["load_ms"] = loadMs / it;
    state.counters["raw_world_ms"] = rawMs / it;
    state.counters["match_over_raw"] = matchMs / rawMs;
}
BENCHMARK(BM_AutoplayMatchHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- the windowed frame --------------------------------------------------------------

double threadCpuMicros() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// One frame of a running bot match in a window of the given size (1280x720, 1920x1080) on the dummy video driver, drawn by
// SdlRenderBackend with SDL's software renderer (our span rasterizer fills the triangles), input
// from the window's SDL queue wrapped by the bot: the program's windowed path without vsync.
void BM_WindowedMatchFrame(benchmark::State& state) {
    fb::bench::BotWindow win;
    fb::EngineConfig cfg;
    if (!win.open(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), cfg)) return;
    fb::SdlRenderBackend* backend = win.backend;
    std::vector<double> perFrame;
    {
        fb::Engine engine(std::move(cfg));
        engine.loadSceneNow(fb::scene::Game);
        for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60.0);  // caches warm, the match under way
        for (auto _ : state) {
            if (G::gameIsFinished) {
                state.PauseTiming();
                engine.loadSceneNow(fb::scene::Game);
                state.ResumeTiming();
            }
            const double t0 = threadCpuMicros();
            engine.frame(1.0 / 60.0);
            perFrame.push_back(threadCpuMicros() - t0);
        }
        state.counters["draw_calls"] = backend->drawCallsLastFrame();
        state.counters["direct_raster"] = backend->directRaster() ? 1 : 0;
    }
    std::sort(perFrame.begin(), perFrame.end());
    if (!perFrame.empty()) {
        state.counters["median_cpu_us"] = perFrame[perFrame.size() / 2];
        state.counters["p95_cpu_us"] = perFrame[perFrame.size() * 95 / 100];
    }
}
BENCHMARK(BM_WindowedMatchFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(5.0);

// ---- peak memory of the program --------------------------------------------------------

// Runs the real program next to this benchmark windowed on the dummy driver for 1200 frames of
// a bot match and reads its peak resident set.
void BM_WindowedMatchPeakMemory(benchmark::State& state) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string program = (self.parent_path() / "flickball").string();
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("flickball-bench-" + std::to_string(getpid()));
    const std::vector<std::string> args = {program, "--scene", fb::scene::Game, "--autoplay", "--seed", "1",
                                     "--frames", "1200", "--data-dir", data.string()};
    const std::vector<std::string> env = fb::bench::environmentWith({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    double peakMb = 0;
    for (auto _ : state) {
        const pid_t pid = fb::bench::spawnProcess(args, env, nullptr, true);
        if (pid == 0) {
            state.SkipWithError(("cannot start " + program).c_str());
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        peakMb = std::max(peakMb, usage.ru_maxrss / 1024.0);  // ru_maxrss is in KiB
    }
    std::filesystem::remove_all(data);
    state.counters["peak_rss_MiB"] = peakMb;
}
BENCHMARK(BM_WindowedMatchPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
