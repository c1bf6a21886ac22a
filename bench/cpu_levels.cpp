// The computer's levels: how long a HARD decision takes (against raw Box2D doing the same
// simulations), how strong each level is over many seeded matches, and whether the windowed frame
// grows while HARD thinks (against NORMAL's, in the same run).
//
//   ./build/release/bench_cpu_levels --benchmark_filter=HardDecision --benchmark_repetitions=5
//   ./build/release/bench_cpu_levels --benchmark_filter=SearchWorldBuild
//   ./build/release/bench_cpu_levels --benchmark_filter=LevelStrength
//   ./build/release/bench_cpu_levels --benchmark_filter=WindowedFrameWhileThinking
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <box2d/box2d.h>
#include <malloc.h>
#include <sys/resource.h>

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

// CPU time of the whole process (every thread), milliseconds.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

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

// The yardstick: Box2D as packaged, driven by hand, doing what a decision does without any of
// its cuts: `sims` simulations of 3 s, each on a world built afresh from the table (the same
// bodies, fixtures and touch table), one unit given a full shot at the ball. One thread.
double rawSimulationsMs(const fb::ShotSearchInput& in, int sims) {
    struct Filter : b2ContactFilter {
        const fb::WorldCopy::TouchTable* t = nullptr;
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
            return !t || t->touch(a->GetUserData().pointer, b->GetUserData().pointer);
        }
    };
    const auto t0 = Clock::now();
    for (int k = 0; k < sims; ++k) {
        b2World w(b2Vec2(0, 0));
        Filter filter;
        filter.t = in.world.touch.get();
        w.SetContactFilter(&filter);
        std::vector<b2Body*> bodies;
        size_t number = 0;
        for (const fb::WorldCopy::Body& c : in.world.bodies) {
            b2BodyDef def;
            def.type = c.type;
            def.position = c.position;
            def.angle = c.angle;
            def.linearVelocity = c.velocity;
            def.angularVelocity = c.spin;
            def.linearDamping = c.linearDamping;
            def.angularDamping = c.angularDamping;
            def.fixedRotation = c.fixedRotation;
            def.bullet = c.bullet;
            b2Body* b = w.CreateBody(&def);
            for (const fb::WorldCopy::Fixture& f : c.fixtures) {
                b2FixtureDef fd;
                std::visit([&](const auto& shape) { fd.shape = &shape; }, f.shape);
                fd.friction = f.friction;
                fd.restitution = f.restitution;
                fd.restitutionThreshold = f.restitutionThreshold;
                fd.density = f.density;
                fd.isSensor = f.sensor;
                fd.userData.pointer = number++;
                b->CreateFixture(&fd);
            }
            if (c.type == b2_dynamicBody) b->SetMassData(&c.mass);
            bodies.push_back(b);
        }
        b2Body* unit = bodies[in.own[static_cast<size_t>(k) % in.own.size()]];
        b2Vec2 d = bodies[in.ball]->GetPosition() - unit->GetPosition();
        d.Normalize();
        unit->ApplyLinearImpulseToCenter(in.maxStrength * d, true);
        for (int s = 0; s < static_cast<int>(fb::kSearchSeconds / 0.02f + 0.5f); ++s) w.Step(0.02f, 8, 3);
        benchmark::DoNotOptimize(bodies[in.ball]->GetPosition());
    }
    return msSince(t0);
}

// Wall time of one decision on `threads` threads (range 0), over the computer's first turns of a
// match, and raw Box2D doing the same number of full-length simulations on one thread in the same
// iteration: `decision_over_raw` is the figure to compare between builds and machines.
void BM_HardDecision(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const std::vector<fb::ShotSearchInput> tables = matchTables(12);
    double worst = 0, simulated = 0, candidates = 0, total = 0, steps = 0, raw = 0, cpu = 0;
    long decisions = 0;
    for (auto _ : state) {
        for (const fb::ShotSearchInput& in : tables) {
            const double cpu0 = processCpuMs();
            const auto t0 = Clock::now();
            const fb::ShotChoice c = fb::searchShot(in, threads);
            const double ms = msSince(t0);
            cpu += processCpuMs() - cpu0;
            benchmark::DoNotOptimize(c.impulse);
            worst = std::max(worst, ms);
            total += ms;
            candidates += c.candidates;
            simulated += c.candidates + c.replies;
            steps += static_cast<double>(c.steps);
            ++decisions;
            // The full search's count: every candidate, and each of the sixteen finalists' replies.
            fb::ShotSearchInput full = in;
            full.prune = false;
            static std::vector<int> fullSims(tables.size(), -1);
            int& sims = fullSims[static_cast<size_t>(&in - tables.data())];
            if (sims < 0) {
                const fb::ShotChoice f = fb::searchShot(full, 4);
                sims = f.candidates + f.replies;
            }
            raw += rawSimulationsMs(in, sims);
        }
    }
    const double perDecision = total / static_cast<double>(decisions);
    state.counters["decision_ms"] = perDecision;
    state.counters["worst_ms"] = worst;
    state.counters["raw_box2d_ms"] = raw / static_cast<double>(decisions);
    state.counters["decision_over_raw"] = total / raw;
    state.counters["shots_per_decision"] = candidates / static_cast<double>(decisions);
    state.counters["sims_per_decision"] = simulated / static_cast<double>(decisions);
    // A simulation follows its shot for 3 s (150 steps) unless a goal or a table at rest ends it.
    state.counters["steps_per_decision"] = steps / static_cast<double>(decisions);
    state.counters["us_per_step_per_thread"] = total * 1000.0 * threads / steps;
    // Below `threads`, the threads waited: for a core, a lock or each other.
    state.counters["cpu_over_wall"] = cpu / total;
}
BENCHMARK(BM_HardDecision)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a simulation costs to set up against what it costs to run: a private world built from a
// match table and taken down again, and 150 steps of it.
void BM_SearchWorldBuild(benchmark::State& state) {
    static const std::vector<fb::ShotSearchInput> tables = matchTables(12);
    double buildMs = 0, stepMs = 0;
    long worlds = 0;
    for (auto _ : state) {
        for (const fb::ShotSearchInput& in : tables) {
            auto t0 = Clock::now();
            {
                fb::SimWorld w(in.world);
                benchmark::DoNotOptimize(w.body(in.ball).GetPosition());
            }
            buildMs += msSince(t0);
            fb::SimWorld w(in.world);
            w.body(in.own[0]).ApplyLinearImpulseToCenter({in.maxStrength, 0.0f}, true);
            t0 = Clock::now();
            for (int s = 0; s < 150; ++s) w.step(0.02f);
            stepMs += msSince(t0);
            ++worlds;
        }
    }
    state.counters["build_us"] = buildMs * 1000.0 / static_cast<double>(worlds);
    state.counters["steps_us"] = stepMs * 1000.0 / static_cast<double>(worlds);
    state.counters["build_share"] = buildMs / (buildMs + stepMs);
}
BENCHMARK(BM_SearchWorldBuild)->Unit(benchmark::kMillisecond)->Iterations(50);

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
// shot (HARD's search running beside them) are timed apart from the rest. NORMAL and HARD take
// turns, 20 s each, twice, in the same window, so the machine's load weighs on both alike; the
// `hard_over_normal` figures compare the waiting frames. The first frame of each match builds its
// table (the scene-change figure of bench_screens) while the turn flags still tell of the match
// before, so it is left out of both.
void BM_WindowedFrameWhileThinking(benchmark::State& state) {
    fb::bench::BotWindow win;
    fb::EngineConfig cfg;
    if (!win.open(state, 1280, 720, cfg)) return;
    std::vector<double> thinking[3], other[3];
    double blocked = 0;  // longest wait of the main thread for a search when its shot was due
    {
        fb::Engine engine(std::move(cfg));
        const auto period = std::chrono::microseconds(16667);
        auto next = Clock::now();
        for (auto _ : state) {
            for (int level : {1, 2, 1, 2}) {
                engine.settings().setInt(fb::key::CpuLevel, level);
                engine.loadSceneNow(fb::scene::Game);
                bool fresh = true;
                next = Clock::now();
                for (int f = 0; f < 60 * 20; ++f) {
                    if (G::gameIsFinished) {
                        engine.loadSceneNow(fb::scene::Game);
                        fresh = true;
                    }
                    // The computer is in the wait before its shot.
                    const bool waiting = G::opponentsTurn && !G::shootHappened && !G::goalHappened;
                    const auto t0 = Clock::now();
                    engine.frame(1.0 / 60.0);
                    if (!fresh) (waiting ? thinking : other)[level].push_back(msSince(t0) * 1000.0);
                    fresh = false;
                    if (fb::GameObject* o = fb::GameObject::findWithTag(fb::tag::OpponentAI))
                        if (auto* ai = o->getComponent<fb::OpponentAI>())
                            blocked = std::max(blocked, ai->lastSearchBlockedMs());
                    next += period;
                    std::this_thread::sleep_until(next);
                }
            }
        }
    }
    struct Figures {
        double p95 = 0, max = 0;
    };
    auto report = [&](std::vector<double>& v, const std::string& name) {
        Figures out;
        if (v.empty()) return out;
        std::sort(v.begin(), v.end());
        out.p95 = v[v.size() * 95 / 100];
        out.max = v.back();
        state.counters[name + "_frames"] = static_cast<double>(v.size());
        state.counters[name + "_median_us"] = v[v.size() / 2];
        state.counters[name + "_p95_us"] = out.p95;
        state.counters[name + "_max_us"] = out.max;
        return out;
    };
    const Figures normal = report(thinking[1], "normal_waiting");
    const Figures hard = report(thinking[2], "hard_waiting");
    report(other[1], "normal_other");
    report(other[2], "hard_other");
    if (normal.p95 > 0) state.counters["hard_over_normal_p95"] = hard.p95 / normal.p95;
    if (normal.max > 0) state.counters["hard_over_normal_max"] = hard.max / normal.max;
    state.counters["search_blocked_max_ms"] = blocked;
}
BENCHMARK(BM_WindowedFrameWhileThinking)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The game's heap settings (app/main.cpp), so the search's threads share heaps with the frame
    // as they do in the game.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
