#pragma once
// One player's side of an online match's connection: the host listens, the joiner connects; the
// handshake (HELLO, WELCOME or REFUSED) checks the build, the protocol, the match code and the
// session token; afterwards the session hands the match the other player's messages and tells it
// when that player is away, back or gone for good. It knows nothing of the table: the match
// (online/OnlineMatch) plays the turns. The transport is a MessageEndpoint, so direct play (ENet)
// and a lobby's relay look the same from here.
//
// The rules it keeps:
// - The host takes one joiner. Another connection is told why it is refused (REFUSED) and closed:
//   another build or protocol version, a wrong code, a third player (another token while the match
//   has its joiner), a rejoin to a match this host never had, a first message that is not a HELLO
//   or cannot be read, or no HELLO within helloSeconds.
// - A HELLO with the joiner's token while its first connection is still open replaces that one,
//   which is told SUPERSEDED; with the joiner away, it brings the joiner back. Either way the host
//   answers with WELCOME holding the resume point the match last gave it, and the match goes on.
// - The joiner that loses its connection tries again every retrySeconds; either side ends the match
//   when the other has been away for graceSeconds (60 unless a test shortens it).
// - Once the match has begun, a message that cannot be read or that only the handshake uses is
//   refused with one line and dropped; the match goes on.
// It is polled once a frame and never blocks. Times are the caller's seconds (the engine's real
// time, so a recorded run replays its timers exactly).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/Messages.h"
#include "platform/net/EnetEndpoint.h"
#include "platform/net/MessageEndpoint.h"

namespace fb::online {

enum class Role : uint8_t { Host, Join };
const char* roleName(Role role);  // "host" or "join"

using SessionToken = std::array<uint8_t, kSessionTokenBytes>;
/// A new token from the system's entropy.
SessionToken newSessionToken();
std::string tokenText(const SessionToken& token);  // 32 hex digits
std::optional<SessionToken> tokenFromText(const std::string& text);

/// This build's id as HELLO carries it. FLICKBALL_FAKE_BUILD_ID, when set (tests only), stands in
/// for it, so a test can play a peer of another build with the same binary.
std::string sessionBuildId();

using EndpointOpener = std::function<net::EndpointOpen(Role, const std::string& address, const net::NetLimits&)>;

struct SessionOptions {
    Role role = Role::Host;
    /// Host: "[A.B.C.D:]PORT" to listen on; join: "A.B.C.D:PORT" of the host.
    std::string address;
    std::string code;        ///< the match code, as MatchCode.h makes them
    std::string playerName;  ///< HELLO's limits
    std::string buildId = sessionBuildId();
    SessionToken token{};    ///< join: this player's token for the match
    uint32_t rejoinTurn = 0; ///< join: the last turn seen of the match being rejoined; 0 for a new one
    std::optional<SideChoice> choice;  ///< join: own team and formation; none leaves them to the host
    MatchSettings match;     ///< host: what the match is played with
    double graceSeconds = 60.0;
    double helloSeconds = 5.0;
    double retrySeconds = 1.0;
    /// How long leave() waits for what was sent to arrive before the connection goes (0 in a replay).
    double lingerSeconds = 1.0;
    net::NetLimits limits{kMaxMessageBytes, 60, 10000};
    EndpointOpener open;     ///< null: ENet
    /// Where the lines for the player go (a refusal, a connection lost); null: stderr.
    std::function<void(const std::string&)> notice;
};

struct SessionEvent {
    enum class Type {
        Begin,       ///< the match may start: settings, side and the other's name are known
        Message,     ///< from the other player, during the match
        Away,        ///< the other player's connection is gone; the grace runs
        Back,        ///< the other player is connected again (join: with the host's resume point)
        GraceOver,   ///< away for the whole grace
        Superseded,  ///< join: another connection of this player took the match over
        Failed,      ///< nothing (more) can be played; `text` says why
    };
    Type type = Type::Message;
    Message message;
    std::optional<Snapshot> resume;  ///< Begin and Back on the joiner's side, for a rejoin
    std::string text;
};

class OnlineSession {
public:
    explicit OnlineSession(SessionOptions options);
    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    /// Network work, timers and the handshake; appends what the match must hear to events().
    void poll(double now);
    /// Takes the events gathered so far.
    std::vector<SessionEvent> takeEvents();

    /// Sends to the other player; false while nobody is connected (the match's resume point
    /// covers what is lost then). A joiner that asks for a rematch takes the host's WELCOME of it.
    bool send(const Message& message);
    /// Host: where a rejoining player goes on from, and the messages of that turn to send again
    /// after its WELCOME. The match sets it at each turn start and as the turn's input comes.
    void setResumePoint(std::optional<Snapshot> snapshot, std::vector<Message> turnInput);
    /// No more rejoins: the match is over (a later HELLO of the joiner is refused).
    void setMatchOver(bool over) { matchOver_ = over; }
    /// Host: both players want a rematch. The sides swap (each keeps its team and formation),
    /// the joiner hears WELCOME with the new match, and Begin follows here.
    void startRematch();

    /// Says BYE if connected and closes.
    void leave();
    /// Sends what was queued now rather than at the next poll.
    void flush() {
        if (endpoint_) endpoint_->flush();
    }
    /// A line for the player about the match (a refusal, a resync), where the session's go.
    void notice(const std::string& line) const { say(line); }

    Role role() const { return options_.role; }
    const SessionOptions& options() const { return options_; }
    bool begun() const { return begun_; }
    bool failed() const { return !failure_.empty(); }
    /// Join: the host answered REFUSED (rather than not answering).
    bool refused() const { return refused_; }
    const std::string& failure() const { return failure_; }
    bool connected() const { return peer_ != 0; }
    /// Seconds the other player has been away; negative while connected (or before the match).
    double awaySeconds(double now) const { return awaySince_ < 0 ? -1.0 : now - awaySince_; }
    const MatchSettings& settings() const { return settings_; }
    uint8_t localSide() const { return localSide_; }
    const std::string& peerName() const { return peerName_; }
    /// The address the host listens on (a chosen port included); empty before it listens.
    std::string listenAddress() const;
    /// Bytes of whole messages sent and received so far (the transport's own overhead aside).
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t bytesReceived() const { return bytesReceived_; }

private:
    void openEndpoint(double now);
    void handle(const net::NetEvent& e, double now);
    void hostMessage(net::PeerId peer, const std::vector<uint8_t>& bytes, double now);
    void hostHello(net::PeerId peer, const Hello& hello);
    void joinMessage(const std::vector<uint8_t>& bytes, double now);
    void matchMessage(const std::vector<uint8_t>& bytes);
    void refuse(net::PeerId peer, RefuseReason reason, const std::string& why);
    bool sendTo(net::PeerId peer, const Message& message);
    void lost(double now, const std::string& why);
    void fail(const std::string& why);
    void say(const std::string& line) const;
    void emit(SessionEvent::Type type, std::string text = {});

    SessionOptions options_;
    std::unique_ptr<net::MessageEndpoint> endpoint_;
    std::vector<net::NetEvent> netEvents_;
    std::vector<SessionEvent> events_;
    net::PeerId peer_ = 0;                   // the other player's connection; 0 while none
    std::map<net::PeerId, double> pending_;  // host: connections yet to say HELLO, since when
    bool begun_ = false;
    bool matchOver_ = false;
    bool helloSent_ = false;
    bool left_ = false;
    bool refused_ = false;
    bool rematchExpected_ = false;
    std::string failure_;
    double awaySince_ = -1.0;
    double retryAt_ = -1.0;
    std::optional<SessionToken> joinerToken_;  // host: the player the match has
    MatchSettings settings_;
    uint8_t localSide_ = 0;
    std::string peerName_;
    std::optional<Snapshot> resumeSnapshot_;
    std::vector<Message> resumeInput_;
    uint64_t bytesSent_ = 0, bytesReceived_ = 0;
};

}  // namespace fb::online
