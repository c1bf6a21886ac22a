/*
 * Records a lobby match while it is played, hands the recording to the room when the match is over
 * and then waits for the new rating. The hook set by the constructor runs when a session starts:
 * it writes the recording's header, puts a recorder into the input path and wraps the session's
 * endpoint opener, so that input and network events reach one writer. From then on afterFrame()
 * advances the work a little per frame, with room_, reported_ and rating_ holding the stage. A
 * null room_ means that no match is followed.
 */
#include "app/LobbyMatchFollower.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "online/Lobby.h"
#include "online/NetRecording.h"
#include "online/Online.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/render/RenderBackend.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {

// After the report, how long the room has to end the match (it waits 30 s for the other line), and
// how long the referee has for its verdict.
constexpr double kEndWaitSeconds = 40.0;
constexpr double kVerdictWaitSeconds = 60.0;

// What the network brought, into the stretch's recording (a no-op once it ended).
struct Relay final : InputSource {
    // The recorder wants to own its source, but inner_ has to stay with StretchRecorder for the
    // next stretch, so this only borrows the pointer.
    explicit Relay(InputSource* to) : to_(to) {}
    void poll(std::vector<InputEvent>& out) override {
        if (to_) to_->poll(out);
    }
    InputSource* to_;
};

}  // namespace

void StretchRecorder::poll(std::vector<InputEvent>& out) {
    if (recorder_) {
        // The recorder gets the frame's duration before the poll, so that it has it when the
        // frame's input is taken.
        recorder_->setFrameSeconds(frameSeconds_);
        recorder_->poll(out);
    } else if (inner_) {
        inner_->poll(out);
    }
}

void StretchRecorder::begin(std::unique_ptr<RecordingWriter> writer, std::function<glm::ivec2()> screen) {
    recorder_ = std::make_unique<RecordingInputSource>(std::make_unique<Relay>(inner_.get()), std::move(writer),
                                                       std::move(screen));
    recording_ = true;
}

// Needs an earlier begin(). The reference stays usable after finish(), because recorder_ is kept
// until the next begin().
RecordingWriter& StretchRecorder::writer() { return recorder_->writer(); }

// Also false when no stretch was ever begun.
bool StretchRecorder::finish() {
    recording_ = false;
    return recorder_ && recorder_->finish();
}

LobbyMatchFollower::LobbyMatchFollower(StretchRecorder& stretch, std::string file, RenderBackend* render,
                                       glm::ivec2 screen, std::function<uint32_t()> seed)
    : stretch_(stretch), file_(std::move(file)), render_(render), screen_(screen), seed_(std::move(seed)) {
    online::Online::lobbyMatchHook = [this](online::SessionOptions& so) {
        // The replay's session must be this one: its role, code and name, and for the host the
        // match it deals (the seed is the replay's own).
        RecordingHeader header;
        // A host records the seed of the match it deals; the joining side has only the run's own
        // seed.
        header.seed = so.role == online::Role::Host ? so.match.seed : seed_();
        header.scene = scene::Online;
        if (so.role == online::Role::Host)
            header.settings = {{key::PlayerFlag, std::to_string(so.match.team[0])},
                               {key::Player2Flag, std::to_string(so.match.team[1])},
                               {key::PlayerFormation, std::to_string(so.match.formation[0])},
                               {key::Player2Formation, std::to_string(so.match.formation[1])},
                               {key::GameTime, std::to_string(so.match.matchLength)}};
        SystemClock system;
        const DateTime utc = system.utcNow();
        header.startUtcMilliseconds = utc.unixMilliseconds();
        // Local minus UTC, rounded because the two clocks are read one after the other: 7200.002 s
        // / 60 gives 120 minutes, not a fraction.
        header.localOffsetMinutes = static_cast<int>(std::lround(system.localNow().secondsSince(utc) / 60.0));
        header.screen = render_ ? render_->outputSize() : screen_;
        header.online = RecordedOnline{online::roleName(so.role), so.address, so.code, so.playerName, so.buildId};
        auto writer = std::make_unique<RecordingWriter>();
        std::string error;
        if (!writer->open(file_, header, error)) {
            std::fprintf(stderr, "flickball: the lobby match cannot be recorded for the referee: %s\n", error.c_str());
            return;
        }
        stretch_.begin(std::move(writer), [this] { return render_ ? render_->outputSize() : screen_; });
        room_ = online::Online::lobbyRoom;
        reported_ = false;
        rating_ = {};
        StretchRecorder* stretch = &stretch_;
        // The capture copies the old opener before so.open is replaced; calling so.open from
        // inside would recurse. The plain pointer means that the StretchRecorder must outlive the
        // session.
        so.open = [stretch, open = so.open](online::Role role, const std::string& address, const net::NetLimits& limits) {
            net::EndpointOpen opened = open(role, address, limits);
            if (opened.endpoint && stretch->recording())
                opened.endpoint = std::make_unique<online::RecordingEndpoint>(
                    std::move(opened.endpoint), [stretch](const RecordedNetEvent& e) { stretch->writer().writeNet(e); });
            return opened;
        };
    };
}

LobbyMatchFollower::~LobbyMatchFollower() {
    // The hook captures this, so it has to go before the object does.
    online::Online::lobbyMatchHook = nullptr;
    if (stretch_.recording()) stretch_.finish();
}

void LobbyMatchFollower::afterFrame(Engine& engine, const std::function<std::string()>& closingLine) {
    if (!room_ || !room_->start()) return;
    const double now = engine.time().realtimeSinceStartup();
    if (!reported_) {
        if (!stretch_.recording() || !online::Online::runOver(now)) return;
        // finish() comes before the file is read, so that the read sees all of it. If it fails, an
        // empty recording is queued, still with the result line.
        const bool written = stretch_.finish();
        std::ifstream in(file_, std::ios::binary);
        const std::string recording = written ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string();
        room_->queueReport(recording, online::lobbyResultLine(closingLine()));
        reported_ = true;
        reportedAt_ = now;
    }
    room_->pumpReport(now);
    const online::LobbyStart start = *room_->start();
    // No verdict is awaited for an unrated match or while the room has not ended. With a report at
    // 100 s, the room is dropped once it closes, or on the first frame past 140 s.
    if (!start.rated || !room_->ended() || !online::Online::lobby) {
        if (room_->closed() || now - reportedAt_ > kEndWaitSeconds) room_.reset();
        return;
    }
    // Started once per match, with copies of the lobby and the start, so the thread shares nothing
    // with room_. It asks again 500 ms after each empty answer and gives up after the time limit
    // with an empty result.
    if (!rating_.valid())
        rating_ = std::async(std::launch::async, [lobby = *online::Online::lobby, start] {
            const auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < kVerdictWaitSeconds) {
                std::string verdict;
                if (auto r = online::lobbyRatingAfter(lobby, start.matchId, start.side, verdict)) return r;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            return std::optional<int>();
        });
    // A zero wait only looks whether the task is done, so the frame is not held up.
    if (rating_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // get() leaves rating_ invalid, which would start a second task on the next frame if room_
    // were not reset below. An empty result leaves the stored rating as it was.
    if (const std::optional<int> rating = rating_.get()) {
        engine.settings().setInt(key::LobbyRating, *rating);
        Log::info("lobby: rating " + std::to_string(start.players[start.side].rating) + " -> " + std::to_string(*rating));
    }
    room_->leave();
    room_.reset();
}

}  // namespace fb
