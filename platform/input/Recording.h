#pragma once
// Recorded runs: every frame's wall time and input events, in a small line-based text file,
// and the two input sources that write one while the game runs and play one back.
//
//   flickball-recording 1          magic and format version
//   seed 7                         the run's random seed
//   scene "Game-c#"                the start scene
//   set "GameTime" "3"             command-line settings, in order (zero or more)
//   clock 1767268800000 60         UTC milliseconds at the start, local offset in minutes
//   screen 1280 720                output size in pixels at the start
//   watched                        the run was shown in a window (optional): what the game shows
//                                  only then, and which takes frames, is shown in its replays too
//   frames
//   f 0x1.1111111111111p-6         a frame and its wall time in seconds, as a hex float (exact)
//   screen 1024 576                the output size changed before this frame's events
//   down 0x1.4p+9 0x1.68p+8        pointer down / move / up at window pixels (hex floats)
//   tdown 3 <x> <y>                touch down / tmove / tup of finger 3
//   kdown 27                       key down / kup, SDL key code
//   text "a\x20b"                  typed text: quoted, \\ \" and \xHH escapes
//   quit                           the window was closed
//   end 3600                       the number of frames: a file without it was cut short
//
// An online run also holds, in its header, how it started (after the screen line):
//   online "join" "192.168.1.20:47800" "K7PQ2M" "Ann" "0.1.0+abc gcc-12.2.0 x86_64 box2d-2.4.1"
//                                  role, address, match code, player name, build id
// and after a frame's input what the network brought during that frame, in order:
//   net connected 1                peer 1 connected
//   net message 1 0103000d...      a whole message from peer 1, its bytes in hex
//   net closed 1 3                 peer 1 is gone, for the reason numbered 3 (platform/net)
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/Input.h"

namespace fb {

/// How a recorded run started.
/// What a recording may hold; anything outside is refused with its line. A live run that records
/// clamps its frame times to kMaxFrameSeconds so that its own recording stays valid.
struct RecordingLimits {
    static constexpr double kMaxFrameSeconds = 1.0;
    static constexpr float kMaxCoordinate = 65536.0f;  // pointer and touch positions, either sign
    static constexpr int kMaxScreenSide = 16384;
    static constexpr int64_t kLatestUtcMilliseconds = 253402300799999;  // 9999-12-31 23:59:59.999
    static constexpr int kMaxOffsetMinutes = 18 * 60;
    static constexpr size_t kMaxNetMessageBytes = 65536;
};

/// How an online run started: its role ("host" or "join"), the address it listened on or joined,
/// the match code, the player's name and the build id it told the other player.
struct RecordedOnline {
    std::string role, address, code, name, build;
    bool operator==(const RecordedOnline&) const = default;
};

struct RecordingHeader {
    uint32_t seed = 1;
    std::string scene;
    std::vector<std::pair<std::string, std::string>> settings;  // KEY, VALUE as given to --set
    int64_t startUtcMilliseconds = 0;
    int localOffsetMinutes = 0;
    glm::ivec2 screen{1280, 720};  // output pixels
    bool watched = false;          // shown in a window (see "watched" above)
    std::optional<RecordedOnline> online;
};

/// One thing the network brought an online run: a peer connected, a whole message from it, or the
/// peer gone (with the transport's reason as its number).
struct RecordedNetEvent {
    enum class Kind : uint8_t { Connected, Message, Closed };
    Kind kind = Kind::Message;
    uint32_t peer = 0;
    std::vector<uint8_t> bytes;  // Message
    int reason = 0;              // Closed
    bool operator==(const RecordedNetEvent&) const = default;
};

struct RecordedFrame {
    double seconds = 0.0;              // wall time handed to Engine::frame
    std::optional<glm::ivec2> screen;  // the output size, when it changed at this frame
    std::vector<InputEvent> events;
    std::vector<RecordedNetEvent> net;  // what the network brought during the frame
};

struct Recording {
    static constexpr int kFormatVersion = 1;
    RecordingHeader header;
    std::vector<RecordedFrame> frames;
};

/// The header's lines, up to and including "frames".
std::string recordingHeaderText(const RecordingHeader& header);
/// One frame's lines.
std::string recordedFrameText(const RecordedFrame& frame);
/// The closing line for a recording of `frameCount` frames.
std::string recordingTrailerText(size_t frameCount);
/// A whole recording as text (header, frames, trailer).
std::string recordingText(const Recording& recording);

struct RecordingParse {
    std::optional<Recording> recording;
    std::string error;  // "line N: what is wrong" when recording is empty
};
/// Reads a recording's text; never throws, every fault is reported with its line.
RecordingParse parseRecording(std::string_view text);
/// Reads a recording file (at most 256 MiB).
RecordingParse readRecordingFile(const std::string& path);

/// Writes a recording as the run goes: the header when opened, then a frame at a time.
class RecordingWriter {
public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    /// Creates or truncates `path` and writes the header; false with `error` set when it cannot.
    bool open(const std::string& path, const RecordingHeader& header, std::string& error);
    void write(const RecordedFrame& frame);
    /// Adds to the frame written last what the network brought during it.
    void writeNet(const RecordedNetEvent& event);
    /// Writes the trailer and closes; false when any write failed along the way.
    bool close();
    size_t framesWritten() const { return frames_; }
    const RecordingHeader& header() const { return header_; }

private:
    std::FILE* file_ = nullptr;
    RecordingHeader header_;
    size_t frames_ = 0;
    bool failed_ = false;
};

/// Passes on the events of `inner` and writes each polled frame to the recording.
class RecordingInputSource : public InputSource {
public:
    /// `screenSize` reads the output size in pixels when a frame is polled (after `inner`, whose
    /// polling may have resized the window).
    RecordingInputSource(std::unique_ptr<InputSource> inner, std::unique_ptr<RecordingWriter> writer,
                         std::function<glm::ivec2()> screenSize);
    /// Wall time in seconds of the frame about to run; call before each Engine::frame. Usually 1/60.
    void setFrameSeconds(double seconds) { frameSeconds_ = seconds; }
    void poll(std::vector<InputEvent>& out) override;
    /// Finishes the file; false when it could not be written completely.
    bool finish();
    RecordingWriter& writer() { return *writer_; }

private:
    std::unique_ptr<InputSource> inner_;
    std::unique_ptr<RecordingWriter> writer_;
    std::function<glm::ivec2()> screenSize_;
    glm::ivec2 lastScreen_;
    double frameSeconds_ = 1.0 / 60.0;
    bool finished_ = false;
    bool finishedOk_ = true;
};

/// Plays a recording back, one recorded frame per poll. Of the live source's events only the
/// window being closed gets through, so nothing live can change the run.
class ReplayInputSource : public InputSource {
public:
    /// `applyScreen` gets the recorded output size whenever it changed (a resized window).
    ReplayInputSource(std::vector<RecordedFrame> frames, std::unique_ptr<InputSource> live,
                      std::function<void(glm::ivec2)> applyScreen);
    void poll(std::vector<InputEvent>& out) override;
    /// Every recorded frame has been delivered.
    bool finished() const { return next_ >= frames_.size(); }
    /// Wall time in seconds of the frame the next poll delivers (1/60 once finished).
    double nextFrameSeconds() const { return finished() ? 1.0 / 60.0 : frames_[next_].seconds; }
    size_t framesDelivered() const { return next_; }
    size_t frameCount() const { return frames_.size(); }

private:
    std::vector<RecordedFrame> frames_;
    std::unique_ptr<InputSource> live_;
    std::function<void(glm::ivec2)> applyScreen_;
    std::vector<InputEvent> liveEvents_;
    size_t next_ = 0;
};

}  // namespace fb
