#include "app/Game.h"

#include <SDL2/SDL.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "app/AutoPlayer.h"
#include "app/LobbyMatchFollower.h"
#include "match/GlobalGameManager.h"
#include "match/GoalReplay.h"
#include "menus/TournamentManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "online/MatchCode.h"
#include "online/NetRecording.h"
#include "online/Online.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/input/Recording.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsQueue.h"
#include "platform/services/Mail.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Clock.h"
#include "platform/services/DataDir.h"
#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"
#include "platform/services/Outside.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UISystem.h"
#include "scenes/SceneList.h"
#include "services/SavedGame.h"

namespace fb {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
constexpr double kResultShownSeconds = 3.0;  // a watched bot match keeps its result up this long
constexpr int kOnlineFailed = 4;             // exit code: an online match could not be played
// How far an online run's frames may fall behind the clock before the rest is given up (a stall).
constexpr double kOnlineCatchUpSeconds = 0.25;
// After its closing line, how long a lobby match waits for the room to end the match (the room
// waits 30 s for the other player's line) and then for the referee's verdict.
constexpr double kLobbyEndWaitSeconds = 40.0;
constexpr double kLobbyVerdictWaitSeconds = 60.0;

void fail(const std::string& message) { std::fprintf(stderr, "flickball: %s\n", message.c_str()); }

// SIGINT or SIGTERM: the loop ends after the current frame and the run closes as usual.
volatile sig_atomic_t stopSignal = 0;
extern "C" void onStopSignal(int sig) { stopSignal = sig; }

void catchStopSignals() {
    stopSignal = 0;
    // SDL's own handlers would only queue a quit event, which a replay or a headless run never reads.
    // Through the environment (as a hint of normal priority, which the user's own may override), so
    // that a headless run, which never loads SDL, does not load it for this.
    setenv(SDL_HINT_NO_SIGNAL_HANDLERS, "1", 0);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A parent may have left them blocked (the mask survives exec); one sent already arrives now.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

using SteadyClock = std::chrono::steady_clock;

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Sleeps in short slices so that a stop signal is seen at once. Whole milliseconds (SDL_Delay)
// would leave the last fraction of one to spin through, every frame.
void pause(double seconds) {
    const SteadyClock::time_point end =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    while (!stopSignal) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= end) return;
        const double left = std::min(secondsBetween(now, end), 0.05);
        const long ns = std::max(1000L, static_cast<long>(left * 1e9));
        const timespec slice{ns / 1000000000L, ns % 1000000000L};
        nanosleep(&slice, nullptr);  // a signal ends it early; the loop then sees stopSignal
    }
}

// A driver that shows nothing, picked by SDL itself because nothing better was there.
bool noRealDisplay() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') return false;  // named by the user (tests use dummy)
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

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

// Owns SDL's window side for a windowed run; closes SDL if anything opened it.
struct Window {
    SDL_Window* window = nullptr;
    ~Window() {
        if (window) SDL_DestroyWindow(window);
        if (late::sdlLoaded()) SDL_Quit();
    }
};

// A bot run is over when its match ends, or, in a tournament, when the bracket is decided: a
// tournament match leads on to the bracket (or to a shoot-out after a draw).
bool matchFinished(Engine& engine) {
    const std::string& scene = engine.activeSceneName();
    if (scene == scene::Tournament) return TournamentManager::decided(engine.settings());
    if (scene != scene::Game && scene != scene::Penalty) return false;
    return GlobalGameManager::gameIsFinished && !GlobalGameManager::leadsToBracket;
}

// The start-up benchmark names a descriptor in FLICKBALL_PRESENT_FD; once the first frame is
// presented the run writes the moment to it (steady clock, nanoseconds) and closes it.
int presentStampFd() {
    const char* v = std::getenv("FLICKBALL_PRESENT_FD");
    int fd = -1;
    if (!v || std::from_chars(v, v + std::strlen(v), fd).ec != std::errc() || fd < 3) return -1;
    return fd;
}

void writePresentStamp(int& fd) {
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const std::string line = "presented " + std::to_string(ns) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());  // a short write: no figure
    ::close(fd);
    fd = -1;
}

// Moved-aside files and unsaved progress are news for the player, not diagnostics.
void notice(std::string_view line) {
    std::fprintf(stderr, "flickball: %.*s\n", static_cast<int>(line.size()), line.data());
}

// What a run holds from its start to its closing line, made by the steps below in this order and
// given back in the reverse order once the engine is gone.
struct Run {
    std::optional<Recording> replay;
    std::shared_ptr<BuildConfig> buildConfig;
    std::filesystem::path dataDir;
    // Held for the whole run: a second game on the same folder would spend the same coins twice.
    std::optional<DataDirLock> folderLock;
    std::unique_ptr<SettingsStore> store;
    std::string scene;
    EngineConfig cfg;
    // Recorded and replayed runs read "now" from a clock that moves with the frame times, so
    // both see the same dates.
    FakeClock runClock;
    bool steppedClock = false;
    glm::ivec2 screen{1280, 720};
    std::unique_ptr<InputSource> input;
    std::function<void(glm::ivec2)> applyScreen = [](glm::ivec2) {};
    Window win;
    ReplayInputSource* replaySource = nullptr;
    RecordingInputSource* recorder = nullptr;
    // An online run's role, address, code and name, from the command line or the replayed recording.
    std::optional<RecordedOnline> online;
    std::vector<std::vector<RecordedNetEvent>> byFrame;  // what the network brought each replayed frame
    std::shared_ptr<online::LobbyRoom> lobbyRoom;  // a match through the lobby: its room, both players in
    StretchRecorder* stretch = nullptr;  // a run that may play lobby matches from the ONLINE screen
    std::string stretchFile;
    std::unique_ptr<LobbyMatchFollower> follower;
    uint32_t seed = 0;
    bool tutorialDue = false;  // a fresh data folder's first run: the first match opens with the tutorial
    bool watched = false;      // shown in a window, or the replay of a run that was: goals are replayed
};

// Each step returns the exit code to stop the run with, or 0 to go on.

// The recording to replay and the build configuration.
int readRunFiles(const Options& o, Run& run) {
    if (!o.replay.empty()) {
        RecordingParse parsed = readRecordingFile(o.replay);
        if (!parsed.recording) {
            fail("cannot replay " + o.replay + ": " + parsed.error);
            return 1;
        }
        run.replay = std::move(parsed.recording);
    }

    run.buildConfig = std::make_shared<BuildConfig>();
    if (!o.config.empty()) {
        if (auto err = BuildConfig::loadFile(o.config, *run.buildConfig)) {
            fail("bad configuration: " + *err);
            return 2;
        }
    }
    // The bot plays matches through the pointer, where a consent form or an advert would stop it;
    // and a recording replays the same run only if adverts were off in both.
    if (o.autoplay || !o.record.empty() || !o.replay.empty()) run.buildConfig->set("ads.enabled", false);
    return 0;
}

// The data folder, held for the run, and the settings in it with those the run sets.
int openDataFolder(const Options& o, Run& run) {
    run.dataDir = o.dataDir.empty() ? defaultDataDir() : std::filesystem::path(o.dataDir);
    if (auto err = prepareDataDir(run.dataDir)) {
        fail(*err);
        return 1;
    }
    const DataDirLock& folderLock = run.folderLock.emplace(run.dataDir);
    if (!folderLock.notice().empty()) fail(folderLock.notice());
    if (folderLock.state() == DataDirLock::State::InUse) {
        fail("Flickball is already running with this data folder.");
        return 1;
    }
    if (folderLock.state() == DataDirLock::State::Failed) {
        fail(folderLock.error());
        return 1;
    }
    SettingsStore::setNoticeSink(notice);
    try {
        run.store = std::make_unique<SettingsStore>((run.dataDir / "settings.db").string());
    } catch (const std::exception& e) {
        fail(std::string("cannot open the settings store: ") + e.what());
        return 1;
    }
    // A person's first run on a fresh data folder: the first match against the computer opens with
    // the tutorial. Runs no one watches (headless, the bot) leave it; a replay takes it from the
    // recording, which then says so among its settings.
    run.tutorialDue = !o.headless && !o.autoplay && !run.replay && SavedGame::markFresh(*run.store);
    if (run.replay)
        for (const auto& [k, v] : run.replay->header.settings) applySetting(*run.store, k, v);
    for (const auto& [k, v] : o.settings) applySetting(*run.store, k, v);
    return 0;
}

// --quick-match, --create-invite, --invite: from the first contact with the lobby to the match
// room with both players in, before the first scene; the session then starts from the room's
// "start" as for --host (side 0) or --join (side 1).
int enterLobby(const Options& o, Run& run) {
    if (!o.quickMatch && !o.createInvite && o.invite.empty()) return 0;
    const online::LobbyAddressRead read = online::lobbyAddress(*run.buildConfig);
    if (!read.address) {
        fail(read.error.empty() ? online::kLobbyNotSetUp : read.error);
        return kOnlineFailed;
    }
    online::LobbyFlowOptions fo;
    fo.lobby = *read.address;
    fo.goal = o.quickMatch ? online::LobbyGoal::QuickMatch : o.createInvite ? online::LobbyGoal::CreateInvite
                                                                             : online::LobbyGoal::JoinInvite;
    fo.code = o.invite;
    fo.playerName = online::Online::playerName(*run.store);
    fo.store = run.store.get();
    fo.log = [](const std::string& line) { Log::info(line); };
    online::LobbyFlow flow(std::move(fo));
    const SteadyClock::time_point started = SteadyClock::now();
    bool codeShown = false;
    int waitShown = -1;
    while (!flow.done() && !stopSignal) {
        flow.poll(secondsBetween(started, SteadyClock::now()));
        if (!codeShown && !flow.inviteCode().empty()) {
            codeShown = true;
            notice("the invite code is " + flow.inviteCode() + " (for " + std::to_string(flow.inviteExpiresIn() / 60) +
                   " minutes): the friend plays it with --invite " + flow.inviteCode());
        }
        if (flow.state() == online::LobbyFlow::State::Queued && flow.waitSeconds() / 10 != waitShown) {
            waitShown = flow.waitSeconds() / 10;
            Log::info("lobby: waiting for an opponent: " + std::to_string(flow.waitSeconds()) + " s, within " +
                      std::to_string(flow.window()) + " rating points of " + std::to_string(flow.rating()));
        }
        pause(0.02);
    }
    if (stopSignal) {
        flow.cancel();
        return 128 + stopSignal;
    }
    if (flow.state() != online::LobbyFlow::State::Ready) {
        fail(flow.failure());
        return kOnlineFailed;
    }
    run.lobbyRoom = flow.takeRoom();
    const online::LobbyStart& start = *run.lobbyRoom->start();
    online::Online::lobbyRoom = run.lobbyRoom;
    online::Online::lobby = *read.address;
    run.online = RecordedOnline{start.side == 0 ? "host" : "join", online::Online::kLobbyAddress,
                                online::lobbyMatchCode(start.matchId), online::Online::playerName(*run.store),
                                online::sessionBuildId()};
    return 0;
}

// The first scene, its pictures started where they will be drawn.
int chooseFirstScene(const Options& o, Run& run) {
    registerGameScenes();
    const auto& replay = run.replay;
    // An online run: from the command line, or the one a replayed recording took part in.
    if (!o.host.empty() || !o.join.empty()) {
        run.online = RecordedOnline{!o.host.empty() ? "host" : "join", !o.host.empty() ? o.host : o.join, o.code,
                                    online::Online::playerName(*run.store), online::sessionBuildId()};
        if (run.online->code.empty()) run.online->code = online::newMatchCode();
    } else if (replay && replay->header.online) {
        run.online = replay->header.online;
    }
    run.scene = !o.scene.empty() ? o.scene
                : run.online     ? std::string(scene::Online)
                : replay         ? replay->header.scene
                                 : firstSceneName();
    if (!SceneRegistry::contains(run.scene)) {
        std::string names;
        for (const auto& n : SceneRegistry::names()) names += (names.empty() ? "" : ", ") + n;
        fail("there is no scene named '" + run.scene + "' (scenes: " + names + ")");
        return 2;
    }

    // Where pictures are drawn, the first scene's are painted on workers while the window opens
    // (started by openOutputs).
    Texture::setMakeAhead(!o.headless || !o.screenshot.empty());
    return 0;
}

// The engine's services: the settings, usage events, the mail client, the seed and the clock.
void configureServices(const Options& o, Run& run) {
    EngineConfig& cfg = run.cfg;
    const auto& replay = run.replay;
    cfg.settings = std::move(run.store);
    QueuedAnalyticsSink::Options analytics;
    analytics.folder = run.dataDir;
    analytics.collectorUrl = run.buildConfig->getString("analytics.collector_url");
    analytics.caFile = run.buildConfig->getString("analytics.ca_file");
    analytics.notice = notice;
    cfg.analytics = std::make_unique<QueuedAnalyticsSink>(std::move(analytics));
    cfg.buildConfig = std::move(run.buildConfig);
    // Feedback mail goes out only to the server the build configuration names.
    cfg.mail = std::make_unique<CurlMailClient>();
    cfg.seed = o.seed ? *o.seed : replay ? replay->header.seed : std::random_device{}();
    if (replay && cfg.seed != replay->header.seed)
        std::fprintf(stderr, "flickball: replaying with seed %u; it was recorded with %u, so it may not repeat\n",
                     cfg.seed, replay->header.seed);

    FakeClock& runClock = run.runClock;
    run.steppedClock = replay || !o.record.empty();
    if (replay) {
        runClock.set(DateTime::fromUnixMilliseconds(replay->header.startUtcMilliseconds),
                     replay->header.localOffsetMinutes);
    } else if (run.steppedClock) {
        SystemClock system;
        const DateTime utc = system.utcNow();
        runClock.set(utc, static_cast<int>(std::lround(system.localNow().secondsSince(utc) / 60.0)));
    }
    if (run.steppedClock) cfg.clock = &runClock;
}

// Where the run draws and plays: a window with sound, an offscreen surface for a headless
// screenshot, or nothing.
int openOutputs(const Options& o, Run& run) {
    EngineConfig& cfg = run.cfg;
    const auto& replay = run.replay;
    const glm::ivec2 screen = o.window   ? glm::ivec2{o.window->first, o.window->second}
                              : replay ? replay->header.screen
                                       : glm::ivec2{1280, 720};
    run.screen = screen;
    SdlRenderBackend* sdlRender = nullptr;
    if (o.headless) {
        prepareScene(run.scene);
        if (!o.screenshot.empty()) {
            // No display needed: an offscreen software surface.
            auto r = std::make_unique<SdlRenderBackend>(screen);
            if (!r->ok()) {
                fail("cannot draw offscreen for the screenshot: " + std::string(SDL_GetError()));
                return 1;
            }
            sdlRender = r.get();
            cfg.render = std::move(r);
        } else {
            auto r = std::make_unique<NullRenderBackend>(screen);
            r->setRecording(false);  // nothing will ever be seen
            run.applyScreen = [null = r.get()](glm::ivec2 size) { null->setOutputSize(size); };
            cfg.render = std::move(r);
        }
        cfg.audio = std::make_unique<NullAudioBackend>();
    } else {
        // SDL_Init comes before any other thread: X11 reads the input method's compose table
        // with getc, which takes the file's lock once the process has a second thread (five
        // times as slow).
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            fail("cannot open the game window: no display available (" + std::string(SDL_GetError()) +
                 "); use --headless to run without one");
            return 3;
        }
        // Loaded and painted on workers while the window opens; the renderer waits for them. The
        // painters are started from a helper too, so this thread opens the window meanwhile (each
        // thread started costs a few hundred microseconds), and the scene is built once they are.
        auto fontLibrary = std::async(std::launch::async, [] { return late::ttf() != nullptr; });
        auto painters = std::async(std::launch::async, [scene = run.scene] { prepareScene(scene); });
        if (noRealDisplay()) {
            fail("cannot open the game window: no display available (only SDL's '" +
                 std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") +
                 "' video driver); use --headless to run without one");
            return 3;
        }
        // A replayed window keeps the recorded size: pointer positions are window pixels.
        SDL_Window*& window = run.win.window;
        window = SDL_CreateWindow("Flickball", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.x, screen.y,
                                  (replay ? 0 : SDL_WINDOW_RESIZABLE) | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            fail("cannot open the game window: " + std::string(SDL_GetError()) +
                 "; use --headless to run without one");
            return 3;
        }
        SdlRenderOptions ro;
        ro.vsync = !o.frames;
        auto r = std::make_unique<SdlRenderBackend>(window, ro);
        if (!r->ok()) {
            ro.software = true;
            r = std::make_unique<SdlRenderBackend>(window, ro);
        }
        if (!r->ok()) {
            fail("cannot draw in the game window: " + std::string(SDL_GetError()));
            return 3;
        }
        sdlRender = r.get();
        run.input = std::make_unique<SdlInputSource>(window, r->sdlRenderer());
        run.applyScreen = [w = window](glm::ivec2 size) { SDL_SetWindowSize(w, size.x, size.y); };
        cfg.render = std::move(r);
        cfg.urlOpener = std::make_unique<SdlUrlOpener>();
        cfg.shareSheet = std::make_unique<ClipboardShareSheet>();
        // The sounds wait until the first frame is shown; the first scene's plays when they are made.
        AudioClip::holdMaking();
        auto audio = MixerAudioBackend::open();  // logs one line and gives null when there is no device
        cfg.audio = audio ? std::move(audio) : std::make_unique<NullAudioBackend>();
        painters.wait();
    }
    if (sdlRender && !o.screenshot.empty()) sdlRender->setKeepLastFrame(true);
    return 0;
}

// The input the engine reads: the window's, or a bot's, a replay's, and the recording of it.
int wireInput(const Options& o, Run& run) {
    EngineConfig& cfg = run.cfg;
    std::unique_ptr<InputSource>& input = run.input;
    // Goal replays take frames while the match stands still: a run shows them where a window shows
    // the match, and a replay where its recording did, so it runs the very same frames.
    run.watched = run.replay ? run.replay->header.watched : !o.headless;
    GoalReplay::shownInThisRun = run.watched;
    if (o.autoplay) input = std::make_unique<AutoPlayer>(cfg.seed, std::move(input), o.autoplayLevel);
    if (run.replay) {
        for (RecordedFrame& f : run.replay->frames) run.byFrame.push_back(std::move(f.net));
        auto source = std::make_unique<ReplayInputSource>(std::move(run.replay->frames), std::move(input),
                                                          run.applyScreen);
        run.replaySource = source.get();
        input = std::move(source);
    }
    // A build with a lobby records each lobby match played from the ONLINE screen for the referee
    // (a --record of the whole run as well).
    if (!run.replay && !run.lobbyRoom &&
        online::lobbyAddress(*cfg.buildConfig).address.has_value()) {
        auto source = std::make_unique<StretchRecorder>(std::move(input));
        run.stretch = source.get();
        run.stretchFile = (run.dataDir / "lobby-match.recording").string();
        input = std::move(source);
    }
    if (!o.record.empty()) {
        RenderBackend* backend = cfg.render.get();
        const FakeClock& runClock = run.runClock;
        const glm::ivec2 screen = run.screen;
        RecordingHeader header;
        header.seed = cfg.seed;
        header.scene = run.scene;
        header.settings = o.settings;
        if (run.tutorialDue) header.settings.insert(header.settings.begin(), {key::FirstMatchTutorial, "1"});
        header.startUtcMilliseconds = runClock.utcNow().unixMilliseconds();
        header.localOffsetMinutes = static_cast<int>(std::lround(runClock.localNow().secondsSince(runClock.utcNow()) / 60.0));
        header.screen = backend ? backend->outputSize() : screen;
        header.watched = run.watched;
        header.online = run.online;
        auto writer = std::make_unique<RecordingWriter>();
        std::string error;
        if (!writer->open(o.record, header, error)) {
            fail("cannot record: " + error);
            return 1;
        }
        auto source = std::make_unique<RecordingInputSource>(std::move(input), std::move(writer), [backend, screen] {
            return backend ? backend->outputSize() : screen;
        });
        run.recorder = source.get();
        input = std::move(source);
    }
    if (input) cfg.input = std::move(input);
    return 0;
}

// What the network brings an online run goes into its recording; a replay gets it from there.
void prepareOnline(Run& run) {
    ReplayInputSource* const replaySource = run.replaySource;
    RecordingInputSource* const recorder = run.recorder;
    online::Online::replaying = false;
    online::Online::opener = nullptr;
    if (run.lobbyRoom) {
        // The match room is the session's endpoint; what it brings goes into the recording the
        // referee replays.
        online::Online::opener = [recorder](online::Role, const std::string&, const net::NetLimits& limits) {
            net::EndpointOpen opened = online::Online::openLobbyEndpoint(limits);
            if (opened.endpoint && recorder)
                opened.endpoint = std::make_unique<online::RecordingEndpoint>(
                    std::move(opened.endpoint), [recorder](const RecordedNetEvent& e) { recorder->writer().writeNet(e); });
            return opened;
        };
    } else if (run.stretch) {
        run.follower = std::make_unique<LobbyMatchFollower>(*run.stretch, run.stretchFile, run.cfg.render.get(), run.screen,
                                                            [&run] { return run.seed; });
    }
    if (replaySource && run.online) {
        auto feed = std::make_shared<online::ReplayFeed>(std::move(run.byFrame), [replaySource] {
            return replaySource->framesDelivered() == 0 ? size_t{0} : replaySource->framesDelivered() - 1;
        });
        online::Online::replaying = true;
        online::Online::opener = [feed](online::Role, const std::string& address, const net::NetLimits&) {
            const net::AddressParse at = net::parseAddress(address, true);
            return net::EndpointOpen{std::make_unique<online::ReplayEndpoint>(feed, at.address.value_or(net::NetAddress{})), {}};
        };
    } else if (recorder && run.online && !run.lobbyRoom) {
        online::Online::opener = [recorder](online::Role role, const std::string& address, const net::NetLimits& limits) {
            net::EndpointOpen opened;
            if (role == online::Role::Host) {
                net::ListenOptions listen;
                listen.maxPeers = 3;
                listen.limits = limits;
                opened = net::listenEnet(address, listen);
            } else {
                opened = net::connectEnet(address, limits);
            }
            if (opened.endpoint)
                opened.endpoint = std::make_unique<online::RecordingEndpoint>(
                    std::move(opened.endpoint), [recorder](const RecordedNetEvent& e) { recorder->writer().writeNet(e); });
            return opened;
        };
    }

}

// An online run's session, started before its first scene so the scene finds it.
void startOnline(Run& run, Engine& engine) {
    if (const auto& start = run.online) {
        online::SessionOptions so;
        so.role = start->role == "host" ? online::Role::Host : online::Role::Join;
        so.address = start->address;
        so.code = start->code;
        so.playerName = start->name;
        so.buildId = start->build;
        so.graceSeconds = online::Online::graceSeconds();
        if (run.replaySource) so.lingerSeconds = 0.0;
        SettingsStore& st = engine.settings();
        if (so.role == online::Role::Host) {
            so.match.team = {static_cast<uint8_t>(std::clamp(st.getInt(key::PlayerFlag, 0), 0, 31)),
                             static_cast<uint8_t>(std::clamp(st.getInt(key::Player2Flag, 1), 0, 31))};
            so.match.formation = {static_cast<uint8_t>(std::clamp(st.getInt(key::PlayerFormation, 0), 0, 4)),
                                  static_cast<uint8_t>(std::clamp(st.getInt(key::Player2Formation, 0), 0, 4))};
            so.match.matchLength = static_cast<uint8_t>(std::clamp(st.getInt(key::GameTime, 0), 0, 3));
            so.match.seed = run.seed;
        } else {
            so.token = online::newSessionToken();
            // A match this data folder was in, with this host and code, is rejoined.
            const std::string kept = st.getString(key::OnlineRejoin);
            const std::string prefix = so.address + " " + so.code + " ";
            if (kept.rfind(prefix, 0) == 0)
                if (const auto token = online::tokenFromText(kept.substr(prefix.size(), 2 * online::kSessionTokenBytes))) {
                    so.token = *token;
                    so.rejoinTurn = static_cast<uint32_t>(std::max(1, st.getInt(key::OnlineRejoinTurn, 1)));
                }
        }
        online::Online::start(std::move(so));
    }
}

// Frames until the run is over: --frames, the end of a bot's match or of a replay, a quit, or a
// stop signal.
void playFrames(const Options& o, Run& run, Engine& engine) {
    ReplayInputSource* const replaySource = run.replaySource;
    RecordingInputSource* const recorder = run.recorder;
    int presentFd = presentStampFd();

    const bool fixedStep = o.headless || o.frames.has_value();
    bool soundReleased = false;
    long framesRun = 0;
    double sinceFinish = -1.0;  // seconds since a bot match ended; negative while it runs
    SteadyClock::time_point last = SteadyClock::now();
    // While an online session runs, frames are 1/60 s of game time each, whatever they took, paced
    // to the clock: both machines then simulate the same frames (a recording keeps them so).
    bool onlinePaced = false;
    SteadyClock::time_point onlineEpoch;
    long onlineFrames = 0;
    // A run stopped before its first frame still draws that one frame when it owes a screenshot.
    auto stopped = [&] { return stopSignal && (o.screenshot.empty() || framesRun > 0); };
    while (!stopped() && !engine.quitRequested() && (!o.frames || framesRun < *o.frames)) {
        if (replaySource && replaySource->finished()) break;
        double dt = kFixedFrame;
        const bool onlineNow = !replaySource && online::Online::session() != nullptr;
        if (onlineNow && !onlinePaced) {
            onlinePaced = true;
            onlineEpoch = SteadyClock::now();
            onlineFrames = 0;
        }
        if (!onlineNow) onlinePaced = false;
        if (replaySource) {
            dt = replaySource->nextFrameSeconds();
            last = SteadyClock::now();
        } else if (onlineNow) {
            last = SteadyClock::now();
        } else if (!fixedStep) {
            const SteadyClock::time_point now = SteadyClock::now();
            dt = secondsBetween(last, now);
            last = now;
            // A stalled frame (a suspended process) is recorded no longer than a replay accepts.
            if (recorder) dt = std::min(dt, RecordingLimits::kMaxFrameSeconds);
        }
        if (recorder) recorder->setFrameSeconds(dt);
        if (run.stretch) run.stretch->setFrameSeconds(dt);
        if (run.steppedClock) run.runClock.advance(dt);
        engine.frame(dt);
        ++framesRun;
        if (run.follower) run.follower->afterFrame(engine, [&engine] { return closingLine(engine); });
        if (presentFd >= 0 && engine.render().framesPresented() > 0) writePresentStamp(presentFd);
        // A window that shows nothing for half a second of frames does not hold the sounds longer.
        if (!soundReleased && (engine.render().framesPresented() > 0 || framesRun >= 30)) {
            AudioClip::releaseMaking();
            soundReleased = true;
        }
        if (onlineNow) {
            ++onlineFrames;
            const SteadyClock::time_point due =
                onlineEpoch + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(onlineFrames * kFixedFrame));
            const SteadyClock::time_point now = SteadyClock::now();
            if (now < due)
                pause(secondsBetween(now, due));
            else if (secondsBetween(due, now) > kOnlineCatchUpSeconds)
                onlineEpoch = now - std::chrono::duration_cast<SteadyClock::duration>(
                                        std::chrono::duration<double>(onlineFrames * kFixedFrame));  // a stall: given up
            // Nothing to play any more: refused, or the host never answered.
            const online::OnlineSession* session = online::Online::session();
            if (session && session->failed() && !session->begun() && (o.headless || o.autoplay)) break;
        }
        const bool matchOver = online::Online::session() ? online::Online::runOver(engine.time().realtimeSinceStartup())
                                      : matchFinished(engine);
        if (o.autoplay && matchOver) {
            // Headless the run is over; a window shows the result for a moment first.
            sinceFinish = sinceFinish < 0 ? 0.0 : sinceFinish + dt;
            if (o.headless || sinceFinish >= kResultShownSeconds) break;
        }
        if (!o.headless) {
            const bool wantText = engine.ui().wantsTextInput();
            if (wantText != bool(SDL_IsTextInputActive())) wantText ? SDL_StartTextInput() : SDL_StopTextInput();
            // Without vsync, pace the loop to the target frame rate; a replay to the recorded frame times.
            const int fps = engine.time().targetFrameRate();
            if (!onlineNow && (replaySource || (!fixedStep && fps > 0))) {
                const double spent = secondsBetween(last, SteadyClock::now());
                const double budget = replaySource ? dt : 1.0 / fps;
                if (spent < budget) pause(budget - spent);
            }
        }
    }
}

// A lobby match's end: this side's recording and its closing line go to the room, the room ends
// the match, and for a rated match the referee replays it and rates it. What the closing line adds:
// " lobby=KIND rating=BEFORE->AFTER" ("?" after when no verdict came in time).
std::string finishLobbyMatch(const Options& o, Run& run, const std::string& line) {
    online::LobbyRoom& room = *run.lobbyRoom;
    const online::LobbyStart start = *room.start();
    const int before = start.players[start.side].rating;
    std::ifstream in(o.record, std::ios::binary);
    const std::string recording((std::istreambuf_iterator<char>(in)), {});
    room.queueReport(recording, online::lobbyResultLine(line));
    const SteadyClock::time_point t0 = SteadyClock::now();
    std::vector<online::LobbyRoom::Event> events;
    while (!stopSignal) {
        const double now = secondsBetween(t0, SteadyClock::now());
        room.pumpReport(now);
        events.clear();
        room.pump(events);
        if ((room.reportSent() && room.ended()) || room.closed() || now > kLobbyEndWaitSeconds) break;
        pause(0.02);
    }
    std::string after = "?";
    if (!start.rated) {
        after = std::to_string(before);
    } else if (room.ended()) {
        const SteadyClock::time_point t1 = SteadyClock::now();
        while (!stopSignal && secondsBetween(t1, SteadyClock::now()) < kLobbyVerdictWaitSeconds) {
            std::string verdict;
            if (const auto rating = online::lobbyRatingAfter(*online::Online::lobby, start.matchId, start.side, verdict)) {
                Log::info("lobby: the referee's verdict on match " + start.matchId + ": " + verdict);
                after = std::to_string(*rating);
                break;
            }
            pause(0.5);
        }
    }
    room.leave();
    return " lobby=" + start.kind + " rating=" + std::to_string(before) + "->" + after;
}

// The recording and the screenshot written, the closing line printed; the run's exit code.
int finishRun(const Options& o, Run& run, Engine& engine) {
    int code = 0;
    if (run.recorder && !run.recorder->finish()) {
        fail("the recording " + o.record + " could not be written completely");
        code = 1;
    }
    if (!o.screenshot.empty()) {
        if (!engine.render().saveScreenshot(o.screenshot)) {
            fail("could not save the screenshot to " + o.screenshot);
            code = 1;
        }
    }
    if (const online::OnlineSession* session = online::Online::session(); session && session->failed() && !session->begun())
        code = kOnlineFailed;
    std::string line = closingLine(engine);
    // A lobby match's recording replays to the line both players reported; a live one adds the
    // lobby's fields.
    if (run.replaySource && run.online && run.online->address == online::Online::kLobbyAddress)
        line = online::lobbyResultLine(line);
    else if (run.lobbyRoom && run.lobbyRoom->start())
        line += finishLobbyMatch(o, run, line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    online::Online::stop();  // the other player hears BYE
    online::Online::lobbyRoom.reset();
    online::Online::lobbyMatchHook = nullptr;
    run.follower.reset();
    run.lobbyRoom.reset();
    online::Online::opener = nullptr;
    if (stopSignal) {
        std::fprintf(stderr, "flickball: stopped by %s\n", stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
        return 128 + stopSignal;
    }
    return code;
}

}  // namespace

int runGame(const Options& given) {
    Options o = given;
    // The diagnostic log is off from the start, whatever the first scene, unless asked for.
    Log::setForcedOn(o.log);
    Log::setEnabled(o.log);
    catchStopSignals();

    Run run;
    if (const int code = readRunFiles(o, run)) return code;
    if (const int code = openDataFolder(o, run)) return code;
    if (const int code = enterLobby(o, run)) return code;
    // A lobby match is always recorded: the referee replays the recording before it rates.
    if (run.lobbyRoom && o.record.empty()) o.record = (run.dataDir / "lobby-match.recording").string();
    if (const int code = chooseFirstScene(o, run)) return code;
    configureServices(o, run);
    if (const int code = openOutputs(o, run)) return code;
    if (const int code = wireInput(o, run)) return code;

    prepareOnline(run);
    run.seed = run.cfg.seed;
    Engine engine(std::move(run.cfg));
    startOnline(run, engine);
    engine.loadSceneNow(run.scene);
    playFrames(o, run, engine);
    return finishRun(o, run, engine);
}

}  // namespace fb
