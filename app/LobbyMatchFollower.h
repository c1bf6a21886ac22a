#pragma once
// A lobby match played from the ONLINE screen, for the referee: the run's input records the
// stretch from the match's session start to its end as a recording of its own (one that starts on
// the ONLINE screen with that session, so `--replay` plays exactly that match), and once the match
// is over here the recording and the closing line go to the room; the rating the referee then
// gives is kept for the ONLINE screen.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"
#include "platform/input/Recording.h"

namespace fb {
class Engine;
class RenderBackend;
namespace online {
class LobbyRoom;
}

/// The input of a run that records one stretch of itself.
class StretchRecorder final : public InputSource {
public:
    explicit StretchRecorder(std::unique_ptr<InputSource> inner) : inner_(std::move(inner)) {}
    void poll(std::vector<InputEvent>& out) override;
    /// Wall time of the frame about to run (as RecordingInputSource::setFrameSeconds).
    void setFrameSeconds(double seconds) { frameSeconds_ = seconds; }
    /// Records from the next frame on (a stretch under way is dropped).
    void begin(std::unique_ptr<RecordingWriter> writer, std::function<glm::ivec2()> screen);
    bool recording() const { return recording_; }
    RecordingWriter& writer();
    /// Ends the stretch; false when its file could not be written completely.
    bool finish();

private:
    std::unique_ptr<InputSource> inner_;
    std::unique_ptr<RecordingInputSource> recorder_;
    double frameSeconds_ = 1.0 / 60.0;
    bool recording_ = false;
};

class LobbyMatchFollower {
public:
    /// Installs itself as the ONLINE screen's hook for lobby matches (online::Online::lobbyMatchHook)
    /// until it goes. `seed` gives the run's seed when a match starts.
    LobbyMatchFollower(StretchRecorder& stretch, std::string file, RenderBackend* render, glm::ivec2 screen,
                       std::function<uint32_t()> seed);
    ~LobbyMatchFollower();
    LobbyMatchFollower(const LobbyMatchFollower&) = delete;
    LobbyMatchFollower& operator=(const LobbyMatchFollower&) = delete;

    /// After each frame: the report once the match is over here, then the verdict.
    void afterFrame(Engine& engine, const std::function<std::string()>& closingLine);

private:
    StretchRecorder& stretch_;
    std::string file_;
    RenderBackend* render_;
    glm::ivec2 screen_;
    std::function<uint32_t()> seed_;
    std::shared_ptr<online::LobbyRoom> room_;  // the match being followed
    bool reported_ = false;
    double reportedAt_ = 0;
    std::future<std::optional<int>> rating_;
};

}  // namespace fb
