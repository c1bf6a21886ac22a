// The computer's levels: how long a HARD decision takes, how strong each level is over many
// seeded matches, and whether the windowed frame grows while HARD thinks.
//
//   ./build/release/bench_cpu_levels --benchmark_filter=HardDecision
//   ./build/release/bench_cpu_levels --benchmark_filter=LevelStrength
//   ./build/release/bench_cpu_levels --benchmark_filter=WindowedFrameWhileThinking
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "ai/CpuLevel.h"
#include "ai/OpponentAI.h"
#include "ai/ShotSearch.h"
#include "app/AutoPlayer.h"
#include "bench/BotWindow.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneList.h"

namespace {

using G = fb::GlobalGameManager;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::unique_ptr<fb::Engine> headlessEngine(uint32_t seed, std::optional<fb::CpuLevel> botLevel) {
    fb::EngineConfig cfg;
    auto render = std::make_unique<fb::NullRenderBackend>();
    render->setRecording(false);
    cfg.render = std::move(render);
    cfg.audio = std::make_unique<fb::NullAudioBackend>();
    cfg.input = std::make_unique<fb::AutoPlayer>(seed, nullptr, botLevel);
    cfg.seed = seed;
    return std::make_unique<fb::Engine>(std::move(cfg));
}

// ---- one HARD decision ----------------------------------------------------------------

// The tables the computer faced at the start of its turns in a bot match, as its search sees them.
std::vector<fb::ShotSearchInput> matchTables(size_t count) {
    fb::registerGameScenes();
    fb::Log::setEnabled(false);
    auto engine = headlessEngine(3, std::nullopt);
    engine->settings().setInt(fb::key::CpuLevel, 1);
    engine->loadSceneNow(fb::scene::Game);
    std::vector<fb::ShotSearchInput> tables;
    bool wasTurn = false;
    for (int f = 0; f < 60 * 180 && tables.size() < count && !G::gameIsFinished; ++f) {
        engine->frame(1.0 / 60.0);
        const bool turn = G::opponentsTurn && !G::goalHappened && !G::shootHappened;
        if (turn && !wasTurn) {
            auto in = fb::ShotSearchInput::fromScene(fb::GameObject::findGameObjectsWithTag(fb::tag::Opponent),
                                                     fb::GameObject::findGameObjectsWithTag(fb::tag::Player),
                                                     *fb::GameObject::findWithTag(fb::tag::Ball),
                                                     *fb::GameObject::findWithTag(fb::tag::PlayerGoalTrigger),
                                                     *fb::GameObject::findWithTag(fb::tag::OpponentGoalTrigger));
            if (in) {
                in->maxStrength = fb::OpponentAI::ruleStrength(40, 7);
                in->minStrength = 0.3f * in->maxStrength;
                in->rivalStrength = 42.0f * (1 + 7 / 35.0f) * 0.85f;
                in->seed = static_cast<uint32_t>(tables.size());
                tables.push_back(std::move(*in));
            }
        }
        wasTurn = turn;
    }
    return tables;
}

// Wall time of one decision on `threads` threads, over the computer's first turns of a match.
void BM_HardDecision(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const std::vector<fb::ShotSearchInput> tables = matchTables(12);
    double worst = 0, simulated = 0, candidates = 0, total = 0, steps = 0;
    long decisions = 0;
    for (auto _ : state) {
        for (const fb::ShotSearchInput& in : tables) {
            const auto t0 = Clock::now();
            const fb::ShotChoice c = fb::searchShot(in, threads);
            const double ms = msSince(t0);
            benchmark::DoNotOptimize(c.impulse);
            worst = std::max(worst, ms);
            total += ms;
            candidates += c.candidates;
            simulated += c.candidates + c.replies;
            steps += static_cast<double>(c.steps);
            ++decisions;
        }
    }
    const double perDecision = total / static_cast<double>(decisions);
    state.counters["decision_ms"] = perDecision;
    state.counters["worst_ms"] = worst;
    state.counters["shots_per_decision"] = candidates / static_cast<double>(decisions);
    state.counters["sims_per_decision"] = simulated / static_cast<double>(decisions);
    // Every simulation follows its shot for 3 s (150 steps) unless a goal ends it sooner.
    state.counters["steps_per_decision"] = steps / static_cast<double>(decisions);
    state.counters["shots_per_s_per_thread"] = candidates / (total / 1000.0) / threads;
    state.counters["sims_per_s_per_thread"] = simulated / (total / 1000.0) / threads;
}
BENCHMARK(BM_HardDecision)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- strength over seeded matches ---------------------------------------------------------

// 50 seeded 180 s matches: the bot on the first side playing as the computer at one level
// (range 0; -1 its own rule), the computer at another (range 1).
void BM_LevelStrength(benchmark::State& state) {
    fb::registerGameScenes();
    fb::Log::setEnabled(false);
    const std::optional<fb::CpuLevel> bot =
        state.range(0) < 0 ? std::nullopt : std::optional<fb::CpuLevel>(static_cast<fb::CpuLevel>(state.range(0)));
    const int cpu = static_cast<int>(state.range(1));
    state.SetLabel(std::string(bot ? fb::cpuLevelName(*bot) : "bot's own") + " vs " +
                   fb::cpuLevelName(static_cast<fb::CpuLevel>(cpu)));
    constexpr int kMatches = 50;
    int wins = 0, draws = 0, losses = 0, goalsFor = 0, goalsAgainst = 0;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= kMatches; ++seed) {
            auto engine = headlessEngine(seed, bot);
            engine->settings().setInt(fb::key::CpuLevel, cpu);
            engine->loadSceneNow(fb::scene::Game);
            for (int f = 0; f < 60 * 200 && !G::gameIsFinished; ++f) engine->frame(1.0 / 60.0);
            if (!G::gameIsFinished) state.SkipWithError("a match did not finish");
            goalsFor += G::playerGoals;
            goalsAgainst += G::opponentGoals;
            G::playerGoals > G::opponentGoals ? ++wins : G::playerGoals == G::opponentGoals ? ++draws : ++losses;
        }
    }
    const double n = static_cast<double>(state.iterations()) * kMatches;
    state.counters["matches"] = n;
    state.counters["wins"] = wins;
    state.counters["draws"] = draws;
    state.counters["losses"] = losses;
    state.counters["win_pct"] = 100.0 * wins / n;
    state.counters["goals_for"] = goalsFor;
    state.counters["goals_against"] = goalsAgainst;
}
BENCHMARK(BM_LevelStrength)
    ->Args({2, 1})   // HARD against NORMAL
    ->Args({1, 0})   // NORMAL against EASY
    ->Args({1, 1})   // NORMAL against NORMAL, for reference
    ->Args({1, 2})   // NORMAL against HARD (HARD on the computer's side)
    ->Args({-1, 2})  // the bot's own rule against HARD
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// ---- the windowed frame while HARD thinks ------------------------------------------------

// A bot match in a 1280x720 window on the dummy driver, drawn by SDL's software renderer, paced
// at 60 frames a second as the real loop paces it. Frames in which the computer waits before its
// shot (HARD's search running beside them) are timed apart from the rest. Range: the level.
void BM_WindowedFrameWhileThinking(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    state.SetLabel(fb::cpuLevelName(static_cast<fb::CpuLevel>(level)));
    fb::bench::BotWindow win;
    fb::EngineConfig cfg;
    if (!win.open(state, 1280, 720, cfg)) return;
    std::vector<double> thinking, other;
    double blocked = 0;  // longest wait of the main thread for a search when its shot was due
    {
        fb::Engine engine(std::move(cfg));
        engine.settings().setInt(fb::key::CpuLevel, level);
        engine.loadSceneNow(fb::scene::Game);
        const auto period = std::chrono::microseconds(16667);
        auto next = Clock::now();
        for (auto _ : state) {
            for (int f = 0; f < 60 * 40; ++f) {
                if (G::gameIsFinished) engine.loadSceneNow(fb::scene::Game);
                // The computer is in the wait before its shot.
                const bool waiting = G::opponentsTurn && !G::shootHappened && !G::goalHappened;
                const auto t0 = Clock::now();
                engine.frame(1.0 / 60.0);
                (waiting ? thinking : other).push_back(msSince(t0) * 1000.0);
                if (fb::GameObject* o = fb::GameObject::findWithTag(fb::tag::OpponentAI))
                    if (auto* ai = o->getComponent<fb::OpponentAI>())
                        blocked = std::max(blocked, ai->lastSearchBlockedMs());
                next += period;
                std::this_thread::sleep_until(next);
            }
        }
    }
    auto report = [&](std::vector<double>& v, const std::string& name) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        state.counters[name + "_frames"] = static_cast<double>(v.size());
        state.counters[name + "_median_us"] = v[v.size() / 2];
        state.counters[name + "_p95_us"] = v[v.size() * 95 / 100];
        state.counters[name + "_max_us"] = v.back();
    };
    report(thinking, "waiting");
    report(other, "other");
    if (level == 2) state.counters["search_blocked_max_ms"] = blocked;
}
BENCHMARK(BM_WindowedFrameWhileThinking)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
