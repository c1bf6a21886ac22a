// The screens around the match, measured on the real program as a player runs it: each screen's
// frame CPU, the CPU a screen at rest takes, launch to the first frame, the worst frame at a
// scene change, the whole headless match process against a raw Box2D world, and peak memory
// (each screen, and a longer session).
// Run it under a display the way a machine without a GPU has one:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/release/bench_screens
// Without DISPLAY the windowed runs use SDL's dummy video driver.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/RawWorld.h"
#include "bench/Spawn.h"
#include "names/SceneNames.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/Texture.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/Log.h"
#include "scenes/SceneList.h"

namespace {
namespace fs = std::filesystem;
using fb::bench::readAll;
using fb::bench::spawnProcess;

// The first five are the ones the launch and memory figures cover.
const char* const kScenes[] = {fb::scene::Loading,    fb::scene::Menu,          fb::scene::Config,
                               fb::scene::Game,       fb::scene::Sandbox,       fb::scene::Shop,
                               fb::scene::ShopTeam,   fb::scene::ShopFormation, fb::scene::BuyCoinPack,
                               fb::scene::Tournament, fb::scene::Penalty,       fb::scene::Settings};
constexpr int kSceneCount = static_cast<int>(std::size(kScenes));
const char* const kSizes[] = {"1280x720", "1920x1080"};

std::string program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "flickball").string(); }
// The yardstick: an SDL2 program that only clears and presents its window on the software renderer
// (bench/reference/sdl_clear_present.c). Whole-program figures are given as ratios to it, taken in
// the same run, since the machine's speed changes from one run to the next.
std::string reference() { return (fs::read_symlink("/proc/self/exe").parent_path() / "sdl_clear_present").string(); }

struct Child {
    pid_t pid = 0;
    fs::path data;
    int presentPipe = -1;  // read end: the program writes when it presented its first frame
};

// Starts the program with a fresh data folder; no sound device, the display of this process
// (the dummy driver when there is none). With `stampFirstPresent` it reports its first present
// through a pipe (FLICKBALL_PRESENT_FD).
Child spawnGame(std::vector<std::string> args, bool stampFirstPresent = false, bool yardstick = false) {
    static int runs = 0;
    Child c;
    c.data = fs::temp_directory_path() / ("flickball-screens-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    fs::remove_all(c.data);
    args.insert(args.begin(), yardstick ? reference() : program());
    if (!yardstick) {
        args.push_back("--data-dir");
        args.push_back(c.data.string());
    }
    std::vector<std::string> env = fb::bench::environmentWith({"SDL_AUDIODRIVER=dummy"});
    if (stampFirstPresent) env.push_back("FLICKBALL_PRESENT_FD=3");
    if (!getenv("DISPLAY") && !getenv("SDL_VIDEODRIVER")) env.push_back("SDL_VIDEODRIVER=dummy");
    c.pid = spawnProcess(std::move(args), std::move(env), stampFirstPresent ? &c.presentPipe : nullptr, true);
    return c;
}

struct Finished {
    bool ok = false;
    double wallMs = 0, cpuMs = 0, peakMiB = 0;
};

Finished waitGame(Child& c, std::chrono::steady_clock::time_point started) {
    Finished f;
    int status = 0;
    rusage u{};
    if (c.pid > 0 && wait4(c.pid, &status, 0, &u) == c.pid) {
        f.wallMs = bench::msSince(started);
        f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        f.cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        f.peakMiB = u.ru_maxrss / 1024.0;
    }
    fs::remove_all(c.data);
    return f;
}

Finished runGame(const std::vector<std::string>& args, bool yardstick = false) {
    const auto t0 = std::chrono::steady_clock::now();
    Child c = spawnGame(args, false, yardstick);
    return waitGame(c, t0);
}

// The reference program's run with the same window and frames (it takes no other option).
Finished runReference(const std::string& size, int frames) {
    return runGame({"--window", size, "--frames", std::to_string(frames)}, true);
}

// Min, median and max of the ratios of paired runs, as counters NAME_min, NAME, NAME_max.
void ratioCounters(benchmark::State& state, const std::string& name, std::vector<double> ratios) {
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters[name + "_min"] = ratios.front();
    state.counters[name] = ratios[ratios.size() / 2];
    state.counters[name + "_max"] = ratios.back();
}

bool isMatch(int scene) {
    const std::string name = kScenes[scene];
    return name == fb::scene::Game || name == fb::scene::Penalty;
}

std::vector<std::string> sceneArgs(int scene) {
    std::vector<std::string> a = {"--scene", kScenes[scene], "--seed", "1"};
    if (isMatch(scene)) a.push_back("--autoplay");  // a match in play
    return a;
}

// As a returning player sees the screen: the advert consent answered, else its form covers
// every screen of a fresh data folder.
std::vector<std::string> screenArgs(int scene) {
    std::vector<std::string> a = sceneArgs(scene);
    a.insert(a.end(), {"--set", "AdsConsent=1"});
    return a;
}

// CPU time of a running process (user + system), milliseconds.
double processCpuMs(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

int processThreads(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// ---- frame CPU of each screen ------------------------------------------------------------

// Whole-process CPU of --frames 120 against --frames 120+N: the difference is N frames of the
// screen (fixed 1/60 s steps, no vsync), start-up (pictures made ahead on workers included) and
// exit cancelled out. Best of three each.
void BM_ScreenFrameCpu(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    const std::string size = kSizes[state.range(1)];
    constexpr int kWarm = 120, kMeasured = 600;
    double shortRun = 1e9, longRun = 1e9;
    for (auto _ : state) {
        for (int rep = 0; rep < 3; ++rep) {
            for (int frames : {kWarm, kWarm + kMeasured}) {
                std::vector<std::string> a = screenArgs(scene);
                a.insert(a.end(), {"--window", size, "--frames", std::to_string(frames)});
                const Finished f = runGame(a);
                if (!f.ok) {
                    state.SkipWithError("the program failed");
                    return;
                }
                double& best = frames == kWarm ? shortRun : longRun;
                best = std::min(best, f.cpuMs);
            }
        }
    }
    state.SetLabel(std::string(kScenes[scene]) + " " + size);
    state.counters["frame_cpu_ms"] = std::max(0.0, longRun - shortRun) / kMeasured;
}
BENCHMARK(BM_ScreenFrameCpu)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSceneCount - 1, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The menu's frame CPU (as above) against the reference program's clear and present of a window of
// the same size, paired run by run, at three sizes: the ratio, and each one's frame CPU, so that
// growth with the window's pixels can be read across the sizes.
const char* const kMenuSizes[] = {"800x600", "1280x720", "2560x1440"};
void BM_MenuFrameAgainstReference(benchmark::State& state) {
    const std::string size = kMenuSizes[state.range(0)];
    constexpr int kWarm = 120, kMeasured = 600, kPairs = 5;
    std::vector<double> menu, yardstick, ratios;
    for (auto _ : state) {
        for (int rep = 0; rep < kPairs; ++rep) {
            double cpu[2][2] = {};  // [game, reference][short, long]
            for (int frames : {kWarm, kWarm + kMeasured}) {
                std::vector<std::string> a = screenArgs(1);
                a.insert(a.end(), {"--window", size, "--frames", std::to_string(frames)});
                const Finished g = runGame(a), r = runReference(size, frames);
                if (!g.ok || !r.ok) {
                    state.SkipWithError("the program or the reference failed");
                    return;
                }
                cpu[0][frames != kWarm] = g.cpuMs;
                cpu[1][frames != kWarm] = r.cpuMs;
            }
            const double m = std::max(0.0, cpu[0][1] - cpu[0][0]) / kMeasured;
            const double y = std::max(1e-6, cpu[1][1] - cpu[1][0]) / kMeasured;
            menu.push_back(m);
            yardstick.push_back(y);
            ratios.push_back(m / y);
        }
    }
    std::sort(menu.begin(), menu.end());
    std::sort(yardstick.begin(), yardstick.end());
    state.SetLabel("Menu-c# " + size);
    state.counters["frame_cpu_ms"] = menu[menu.size() / 2];
    state.counters["reference_frame_cpu_ms"] = yardstick[yardstick.size() / 2];
    ratioCounters(state, "over_reference", ratios);
}
BENCHMARK(BM_MenuFrameAgainstReference)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- a screen at rest -----------------------------------------------------------------------

// The program left on a screen in real time (paced to its frame rate as a player sees it): CPU
// over five seconds after two to settle, as a share of one core; and its thread count then.
void BM_IdleCpu(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    double share = 0;
    int threads = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Child c = spawnGame(screenArgs(scene));
        if (c.pid <= 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu0 = processCpuMs(c.pid);
        const auto w0 = std::chrono::steady_clock::now();
        threads = processThreads(c.pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double cpu1 = processCpuMs(c.pid);
        share = (cpu1 - cpu0) / bench::msSince(w0);
        kill(c.pid, SIGTERM);
        waitGame(c, t0);
        if (cpu0 < 0 || cpu1 < 0) state.SkipWithError("the program ended early");
    }
    state.SetLabel(kScenes[scene]);
    state.counters["core_percent"] = share * 100.0;
    state.counters["threads"] = threads;
}
// Every screen but the two where a match is played.
void idleScreens(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < kSceneCount; ++i)
        if (!isMatch(i) && std::string(kScenes[i]) != fb::scene::Sandbox) b->Arg(i);
}
BENCHMARK(BM_IdleCpu)->Apply(idleScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- launch ------------------------------------------------------------------------------

// From just before the process is started (a fresh data folder, as a first launch) to the
// moment its window presented its first frame, as the program reports it; and to its exit
// after that one frame. Best and median of seven.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    std::vector<double> present, exited, yardstick, ratios;
    double peak = 0;
    // Start to first present of one run (the game's or the reference's), ms; negative on failure.
    auto launch = [&](bool isReference, double* exitMs) {
        std::vector<std::string> a = isReference ? std::vector<std::string>{} : sceneArgs(scene);
        a.insert(a.end(), {"--frames", "1"});
        const auto t0 = std::chrono::steady_clock::now();
        Child c = spawnGame(a, true, isReference);
        const std::string line = readAll(c.presentPipe);
        const Finished f = waitGame(c, t0);
        long long ns = 0;
        if (!f.ok || std::sscanf(line.c_str(), "presented %lld", &ns) != 1) return -1.0;
        if (exitMs) *exitMs = f.wallMs;
        if (!isReference) peak = std::max(peak, f.peakMiB);
        const auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
        return static_cast<double>(ns - start) / 1e6;
    };
    for (auto _ : state) {
        for (int rep = 0; rep < 9; ++rep) {
            double exitMs = 0;
            const double game = launch(false, &exitMs), yard = launch(true, nullptr);
            if (game < 0 || yard < 0) {
                state.SkipWithError("the program or the reference failed or reported no presented frame");
                return;
            }
            present.push_back(game);
            exited.push_back(exitMs);
            yardstick.push_back(yard);
            ratios.push_back(game / yard);
        }
    }
    std::sort(present.begin(), present.end());
    std::sort(exited.begin(), exited.end());
    std::sort(yardstick.begin(), yardstick.end());
    state.SetLabel(kScenes[scene]);
    state.counters["first_present_ms"] = present.front();
    state.counters["first_present_median_ms"] = present[present.size() / 2];
    state.counters["reference_present_median_ms"] = yardstick[yardstick.size() / 2];
    ratioCounters(state, "over_reference", ratios);
    state.counters["exit_ms"] = exited.front();
    state.counters["peak_rss_MiB"] = peak;
}
BENCHMARK(BM_LaunchToFirstFrame)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- in-process windows ----------------------------------------------------------------

// A window as the game makes it (the renderer it picks, pictures made ahead as in a window), the
// splash prepared; `cfg` is filled for an engine on it. Closed after the engine it served.
struct SceneWindow {
    SDL_Window* window = nullptr;
    SceneWindow() = default;
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;
    ~SceneWindow() {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // With `sound`, the mixer on SDL's dummy device, else none; false after telling `state` (or
    // stderr, without one) why not.
    bool open(benchmark::State* state, bool sound, fb::EngineConfig& cfg) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (state)
                state->SkipWithError(SDL_GetError());
            else
                std::fprintf(stderr, "bench_screens: %s\n", SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_RESIZABLE);
        fb::SdlRenderOptions ro;
        ro.vsync = false;
        auto render = std::make_unique<fb::SdlRenderBackend>(window, ro);
        cfg.input = std::make_unique<fb::SdlInputSource>(window, render->sdlRenderer());
        cfg.render = std::move(render);
        std::unique_ptr<fb::AudioBackend> audio = sound ? fb::MixerAudioBackend::open() : nullptr;
        cfg.audio = audio ? std::move(audio) : std::make_unique<fb::NullAudioBackend>();
        fb::Texture::setMakeAhead(true);
        fb::prepareScene(fb::scene::Loading);
        return true;
    }
};

// One frame lasting at least 1/60 s, as with vsync; returns the frame's own time, ms.
double pacedFrame(fb::Engine& engine) {
    const auto t0 = std::chrono::steady_clock::now();
    engine.frame(1.0 / 60.0);
    const double ms = bench::msSince(t0);
    if (ms < 1000.0 / 60.0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(1000.0 / 60.0 - ms));
    return ms;
}

// ---- scene changes -------------------------------------------------------------------------

// In this process, in a window as the game makes it (the renderer it picks, pictures made ahead
// as in a window): the splash, then menu, set-up, match, menu, set-up, match, each for 40
// frames paced at 60 a second as on a display; the longest frame of each visit (the one that
// builds the scene, or one soon after) and the longest of all.
void BM_SceneChangeWorstFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fb::registerGameScenes();
    fb::Log::setEnabled(false);
    double worst = 0, firstStart = 0, firstMenu = 0;
    for (auto _ : state) {
        fb::EngineConfig cfg;
        SceneWindow window;
        if (!window.open(&state, false, cfg)) return;
        {
            fb::Engine engine(std::move(cfg));
            engine.loadSceneNow(fb::scene::Loading);
            for (int i = 0; i < 40; ++i) pacedFrame(engine);
            int visit = 0;
            for (const char* next : {fb::scene::Menu, fb::scene::Config, fb::scene::Game, fb::scene::Menu,
                                     fb::scene::Config, fb::scene::Game}) {
                engine.loadScene(next);
                double longest = 0;
                for (int i = 0; i < 40; ++i) longest = std::max(longest, pacedFrame(engine));
                if (visit == 0) firstMenu = longest;
                if (visit == 2) firstStart = longest;
                worst = std::max(worst, longest);
                ++visit;
            }
        }
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["first_menu_ms"] = firstMenu;
    state.counters["first_start_ms"] = firstStart;
}
BENCHMARK(BM_SceneChangeWorstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the headless match process --------------------------------------------------------

// `flickball --headless --scene Game-c# --autoplay` (a whole 180 s bot match) against stepping
// the raw Box2D world of the same bodies 9000 times in this process, alternately.
void BM_HeadlessMatchProcess(benchmark::State& state) {
    double processMs = 0, rawMs = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        const Finished f = runGame({"--headless", "--scene", fb::scene::Game, "--autoplay", "--seed", std::to_string(seed++)});
        if (!f.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        processMs += f.wallMs;
        rawMs += bench::rawMatchWorld(bench::kMatchSteps);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["process_ms"] = processMs / n;
    state.counters["raw_world_ms"] = rawMs / n;
    state.counters["process_over_raw"] = processMs / rawMs;
}
BENCHMARK(BM_HeadlessMatchProcess)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- peak memory -------------------------------------------------------------------------------

// The largest resident size of a running program, read until it ends (it is not reaped here).
// Not the rusage of the ended child: a spawned child shares this process's memory until it runs
// the program, and that maximum counts this process's size at the time.
// Shared libraries mapped by a process (distinct files named *.so or *.so.N in its maps).
int mappedLibraries(const std::string& proc) {
    std::ifstream f(proc + "/maps");
    std::vector<std::string> libs;
    for (std::string line; std::getline(f, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos) continue;
        if (std::find(libs.begin(), libs.end(), path) == libs.end()) libs.push_back(path);
    }
    return static_cast<int>(libs.size());
}

struct Watched {
    double peakMiB = 0;
    int libraries = 0;  // the most mapped at once
};

Watched watchPeak(pid_t pid, const std::string& exe) {
    Watched w;
    const std::string proc = "/proc/" + std::to_string(pid);
    bool running = false;  // the program, not yet the spawned copy of this process
    for (int poll = 0;; ++poll) {
        std::error_code ec;
        running = running || fs::read_symlink(proc + "/exe", ec).string() == exe;
        std::ifstream f(proc + "/status");
        for (std::string line; running && std::getline(f, line);)
            if (line.rfind("VmHWM:", 0) == 0) w.peakMiB = std::max(w.peakMiB, std::stol(line.substr(6)) / 1024.0);
        if (running && poll % 8 == 0) w.libraries = std::max(w.libraries, mappedLibraries(proc));
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The reference program's peak memory and libraries over `frames` frames of a 1280x720 window.
Watched referencePeak(int frames) {
    const auto t0 = std::chrono::steady_clock::now();
    Child c = spawnGame({"--frames", std::to_string(frames)}, false, true);
    const Watched w = c.pid > 0 ? watchPeak(c.pid, reference()) : Watched{};
    const Finished f = waitGame(c, t0);
    return f.ok ? w : Watched{};
}

// Peak resident memory of the windowed program over 300 frames of each screen, on a fresh data
// folder (the advert consent form over the screen) and with the consent answered.
void BM_PeakMemory(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    const bool answered = state.range(1) != 0;
    Watched w, yard;
    for (auto _ : state) {
        std::vector<std::string> a = answered ? screenArgs(scene) : sceneArgs(scene);
        a.insert(a.end(), {"--frames", "300"});
        const auto t0 = std::chrono::steady_clock::now();
        Child c = spawnGame(a);
        w = c.pid > 0 ? watchPeak(c.pid, program()) : Watched{};
        const Finished f = waitGame(c, t0);
        yard = referencePeak(300);
        if (!f.ok || yard.peakMiB <= 0) {
            state.SkipWithError("the program or the reference failed");
            return;
        }
    }
    state.SetLabel(std::string(kScenes[scene]) + (answered ? " consent answered" : " consent form"));
    state.counters["peak_rss_MiB"] = w.peakMiB;
    state.counters["over_reference"] = w.peakMiB / yard.peakMiB;
    state.counters["libraries"] = w.libraries;
    state.counters["reference_libraries"] = yard.libraries;
}
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSceneCount - 1, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A kilobyte field of /proc/self/status ("VmRSS:", "VmHWM:"), -1 when missing.
long statusKiB(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(field);
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(n));
    return -1;
}
// Kilobytes of the largest resident size of this process since `resetPeak`.
long residentPeakKiB() { return statusKiB("VmHWM:"); }
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Figures of a longer session, in MiB.
struct SessionFigures {
    double peak = 0, firstMenu = 0, lastMenu = 0;
    int libraries = 0;  // mapped at the end (this benchmark program's own libbenchmark included)
};

// A longer session in this process, windowed and with sound (SDL's dummy device) as the game
// runs it: the splash, then menu, set-up, match, menu, set-up, match, menu, each for 120 frames
// paced at 60 a second. The peak over the whole session, and what is resident at the last menu
// against the first (growth from one round to the next). False when no window opens.
bool runSession(SessionFigures& out) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fb::registerGameScenes();
    fb::Log::setEnabled(false);
    // As the program's main() sets them.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
    resetPeak();
    fb::EngineConfig cfg;
    SceneWindow window;
    if (!window.open(nullptr, true, cfg)) return false;
    fb::Engine engine(std::move(cfg));
    engine.loadSceneNow(fb::scene::Loading);
    for (int i = 0; i < 120; ++i) pacedFrame(engine);
    int visit = 0;
    for (const char* next : {fb::scene::Menu, fb::scene::Config, fb::scene::Game, fb::scene::Menu, fb::scene::Config,
                             fb::scene::Game, fb::scene::Menu}) {
        engine.loadScene(next);
        for (int i = 0; i < 120; ++i) pacedFrame(engine);
        if (visit == 0) out.firstMenu = statusKiB("VmRSS:") / 1024.0;
        if (visit == 6) out.lastMenu = statusKiB("VmRSS:") / 1024.0;
        ++visit;
    }
    out.peak = residentPeakKiB() / 1024.0;
    out.libraries = mappedLibraries("/proc/self");
    return true;
}

// The session runs in a fresh copy of this program (FLICKBALL_BENCH_SESSION_FD names the pipe
// it reports on), so what benchmarks before it left resident is not counted.
constexpr const char* kSessionFdVariable = "FLICKBALL_BENCH_SESSION_FD";

void BM_SessionPeakMemory(benchmark::State& state) {
    SessionFigures f;
    for (auto _ : state) {
        int report = -1;
        const pid_t pid = spawnProcess({fs::read_symlink("/proc/self/exe").string()},
                                       fb::bench::environmentWith({std::string(kSessionFdVariable) + "=3"}), &report, false);
        const std::string line = readAll(report);
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ended || std::sscanf(line.c_str(), "%lf %lf %lf %d", &f.peak, &f.firstMenu, &f.lastMenu, &f.libraries) != 4) {
            state.SkipWithError("the session failed");
            return;
        }
    }
    const Watched yard = referencePeak(120 * 8);
    state.counters["peak_rss_MiB"] = f.peak;
    state.counters["over_reference"] = yard.peakMiB > 0 ? f.peak / yard.peakMiB : 0;
    state.counters["libraries"] = f.libraries;
    state.counters["first_menu_rss_MiB"] = f.firstMenu;
    state.counters["last_menu_rss_MiB"] = f.lastMenu;
}
BENCHMARK(BM_SessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* fd = getenv(kSessionFdVariable)) {
        SessionFigures f;
        if (!runSession(f)) return 1;
        const std::string line = std::to_string(f.peak) + " " + std::to_string(f.firstMenu) + " " +
                                 std::to_string(f.lastMenu) + " " + std::to_string(f.libraries) + "\n";
        return ::write(std::atoi(fd), line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
