// The aim guide's cost: what working out one path takes (the world copied without touching it,
// the shot played forward, the ball followed), over a spread of pulls from the kick-off, and what
// it adds to a match frame while the pointer moves every frame (so every frame works out a new
// path). The goal is under 1 ms a frame.
//
//   ./build/release/bench_aim_guide
//   ./build/release/bench_aim_guide --benchmark_filter=GuideFrame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/AimGuide.h"
#include "pieces/AimGuideSetting.h"
#include "platform/core/GameObject.h"
#include "platform/harness/Harness.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"
#include "scenes/SceneList.h"

namespace {

using Clock = std::chrono::steady_clock;
using G = fb::GlobalGameManager;

glm::vec2 at(fb::GameObject& o) { return glm::vec2(o.transform().position()); }

// A match at the first turn, every side in formation; the guide drawn always.
void openMatch(fb::Harness& h) {
    fb::registerGameScenes();
    fb::Log::setEnabled(false);
    h.settings().setInt(fb::key::AimGuide, static_cast<int>(fb::AimGuideChoice::Always));
    h.loadScene(fb::scene::Game);
    h.stepSeconds(1.1);
}

// Shots at the ball from each of the player's units: lines across the ball and pulls from the
// weakest to full, some of which miss it (the whole reach is then played out for nothing).
struct Pull {
    uint64_t unit;
    glm::vec2 impulse;
};
std::vector<Pull> pulls() {
    std::vector<Pull> out;
    fb::GameObject& ball = *fb::GameObject::findWithTag(fb::tag::Ball);
    for (fb::GameObject* u : fb::GameObject::findGameObjectsWithTag(fb::tag::Player)) {
        const glm::vec2 to = glm::normalize(at(ball) - at(*u)), across{-to.y, to.x};
        for (float offset : {-1.6f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.6f})
            for (float strength : {11.0f, 20.0f, 30.0f, 40.8f})
                out.push_back({u->id(), glm::normalize(at(ball) + across * offset - at(*u)) * strength});
    }
    return out;
}

// One path, its world copy included, as the guide works it out in a frame.
void BM_GuidePath(benchmark::State& state) {
    fb::Harness h;
    openMatch(h);
    const std::vector<Pull> all = pulls();
    const uint64_t ball = fb::GameObject::findWithTag(fb::tag::Ball)->id();
    size_t i = 0;
    long steps = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const fb::WorldCopy world = h.engine().physics().copyAsIs();
        fb::BallPathQuery q;
        q.shooter = world.indexOf(all[i].unit);
        q.ball = world.indexOf(ball);
        q.impulse = all[i].impulse;
        const fb::BallPath path = fb::predictBallPath(world, q);
        benchmark::DoNotOptimize(path.points.data());
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        steps += path.steps;
        i = (i + 1) % all.size();
    }
    state.counters["worst_ms"] = worst;
    state.counters["steps_per_path"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["pulls"] = static_cast<double>(all.size());
}
BENCHMARK(BM_GuidePath)->Unit(benchmark::kMillisecond);

// A match frame with the pointer pulling a unit about, so the guide works out a new path every
// frame; against the same frames with the guide off. Frames are drawn into the null backend, so
// the difference is the guide's own work (the copy, the path, the dots' mesh).
void BM_GuideFrame(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    fb::Harness h;
    fb::AimGuide* guide = nullptr;
    glm::vec2 from{0.0f}, back{0.0f};
    // The match again at its first turn, the nearest unit to the ball pressed.
    auto kickOff = [&] {
        openMatch(h);
        guide = fb::GameObject::find(fb::object::BallPathGuide)->getComponent<fb::AimGuide>();
        guide->shown = shown;
        fb::GameObject& ball = *fb::GameObject::findWithTag(fb::tag::Ball);
        auto units = fb::GameObject::findGameObjectsWithTag(fb::tag::Player);
        fb::GameObject& u = **std::min_element(units.begin(), units.end(), [&](fb::GameObject* a, fb::GameObject* b) {
            return glm::distance(at(*a), at(ball)) < glm::distance(at(*b), at(ball));
        });
        from = at(u);
        back = -glm::normalize(at(ball) - from);
        h.pointerDown(h.screenOf({from, -0.5f}));
        h.step();
    };
    kickOff();
    int frame = 0;
    long paths = 0;
    double worst = 0.0;
    for (auto _ : state) {
        // The shot clock ran out with the pull held: the turn passed. Start again, untimed.
        if (!G::playersTurn) {
            state.PauseTiming();
            paths += guide->predictions();
            h.pointerUp(h.screenOf({from, -0.5f}));
            kickOff();
            state.ResumeTiming();
        }
        // Round and round behind the unit, a pull of 1 to 3 units: every frame a new pull.
        const float a = 0.13f * static_cast<float>(frame), pull = 2.0f + std::sin(0.07f * static_cast<float>(frame));
        const glm::vec2 dir = glm::normalize(back + glm::vec2(-back.y, back.x) * (0.6f * std::sin(a)));
        h.pointerMove(h.screenOf({from + dir * pull, -0.5f}));
        const auto t0 = Clock::now();
        h.step();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++frame;
    }
    paths += guide->predictions();
    state.counters["worst_frame_ms"] = worst;
    state.counters["paths_per_frame"] = static_cast<double>(paths) / static_cast<double>(std::max(1, frame));
}
BENCHMARK(BM_GuideFrame)->Arg(0)->Arg(1)->ArgName("guide")->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
