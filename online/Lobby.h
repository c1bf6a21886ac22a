#pragma once
// Internet play through the lobby server (server/README.md is the protocol): the player's identity
// (a player id and a secret token from the first contact, kept in the settings store and never
// shown or logged), a seat in a room over HTTP, the room's WebSocket, the quick-match queue and
// invite codes, and the match room as a MessageEndpoint, so the session and the match above it
// play exactly as in direct play: side 0 is the host, side 1 the joiner, and the room relays the
// game's messages between them.
//
// Everything here is polled from the main thread and never blocks it: the HTTP calls run on a
// worker, the WebSocket on its own thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MessageEndpoint.h"
#include "platform/net/WebSocketClient.h"

namespace fb {
class BuildConfig;
class SettingsStore;
}  // namespace fb

namespace fb::online {

/// What a build without a lobby says when internet play is asked for.
inline constexpr const char* kLobbyNotSetUp = "Online play over the internet is not set up in this build.";

/// The lobby's address from the build configuration: "wss://HOST[:PORT]", or "ws://" to this
/// machine only. `error` says why one cannot be used; both empty: no lobby in this build.
struct LobbyAddress {
    std::string ws;     ///< "ws[s]://HOST:PORT"
    std::string http;   ///< "http[s]://HOST:PORT"
    bool secure = false;
    std::string caFile; ///< online.ca_file: authorities for wss:// and https:// (empty: the system's)
};
struct LobbyAddressRead {
    std::optional<LobbyAddress> address;
    std::string error;  ///< empty with no address: none configured
};
LobbyAddressRead lobbyAddress(const BuildConfig& config);
/// The same from a URL (tests).
LobbyAddressRead lobbyAddressOf(const std::string& url, const std::string& caFile = {});

/// The match code both sides put in HELLO for a lobby match: the same six characters on both, from
/// the match id the room gave them.
std::string lobbyMatchCode(const std::string& matchId);

struct LobbyPlayer {
    std::string name;
    int rating = 0;
};

/// The room's "start": both players are in.
struct LobbyStart {
    std::string matchId;
    int side = 0;
    std::string kind;    ///< "quick" or "invite"
    bool rated = false;
    std::string resumeRoom;
    LobbyPlayer players[2];
};

/// The room's "ended".
struct LobbyEnd {
    std::string by;      ///< report, forfeit, abandoned, no-show
    int loser = -1;
    std::string reason;
};

/// What a match room needs to take the match on when its connection drops: the lobby to ask and
/// the player asking (the token is a secret: never shown or logged).
struct LobbyResume {
    LobbyAddress lobby;
    std::string playerId, token;
    std::function<void(const std::string&)> log;  ///< null: nowhere
};

/// One room's WebSocket: the join acknowledgement, the room's errors and its data frames by channel.
/// A match room that may resume (allowResume) outlives its connection: when it drops in the middle
/// of the match (1006) it reconnects to the room, and when the room is gone, or its process hands
/// the match on (4100), it resumes the match in the room that takes it over, as server/README.md
/// says; the events then say Dropped, and the new room's "start" that the link is whole again.
class LobbyRoom {
public:
    enum class Channel : uint8_t { Game = 0, Lobby = 1, Recording = 2 };
    struct Event {
        enum class Type { Game, Lobby, Dropped, Closed };
        Type type = Type::Game;
        std::vector<uint8_t> bytes;  ///< Game
        Json lobby;                  ///< Lobby
        int closeCode = 0;           ///< Closed
        std::string text;            ///< Closed: why, for the player
    };

    /// Connects to the room of a seat reservation (the lobby's JSON answer); null with `error`.
    static std::unique_ptr<LobbyRoom> open(const LobbyAddress& lobby, const Json& reservation, std::string& error);

    /// Network work; appends what came, in order. The room's "start", "ended" and "invite" are
    /// also kept (start(), ended(), inviteCode()).
    void pump(std::vector<Event>& events);
    bool joined() const { return joined_; }
    bool closed() const { return closed_; }
    /// The match is played through the connection now: its "start" came on it.
    bool live() const { return ws_ && joined_ && startHere_ && !resuming(); }
    /// Between a drop and the next room's "start".
    bool resuming() const { return step_ != Step::None; }
    /// Lets the match go on after a drop, by the lobby's reconnect and resume (see above).
    void allowResume(LobbyResume how) { resume_ = std::move(how); }
    const std::string& closeText() const { return closeText_; }
    int closeCode() const { return closeCode_; }

    bool sendGame(std::span<const uint8_t> message) { return sendData(Channel::Game, message); }
    bool sendLobby(const std::string& json);
    /// Queues the player's recording of the match, in pieces, and then its closing line; the
    /// pieces go out at the pace the room accepts (call pumpReport() until reportSent()).
    void queueReport(const std::string& recording, const std::string& line);
    void pumpReport(double now);
    bool reportSent() const { return reportQueued_ && report_.empty(); }
    /// Leaves on purpose (LEAVE_ROOM), then closes.
    void leave();

    const std::optional<LobbyStart>& start() const { return start_; }
    const std::optional<LobbyEnd>& ended() const { return ended_; }
    const std::string& inviteCode() const { return inviteCode_; }

private:
    bool sendData(Channel channel, std::span<const uint8_t> payload);
    bool connect(const Json& reservation, const std::string& reconnectionToken, std::string& error);
    enum class Step { None, Reconnect, JoinResumed, CreateResumed, Wait, Connecting };
    void dropped(int closeCode);
    void ask(Step step);
    void pumpResume();
    void say(const std::string& line) const;

    std::unique_ptr<net::WebSocketClient> ws_;
    LobbyAddress lobby_;
    std::string roomId_, reconnectionToken_;
    bool startHere_ = false;  // the room's "start" came on this connection
    std::optional<LobbyResume> resume_;
    Step step_ = Step::None;
    std::future<net::HttpResponse> asking_;
    std::chrono::steady_clock::time_point droppedAt_, giveUpAt_, retryAt_, askedAt_;
    bool reconnectAgain_ = false;  // the lobby did not answer the reconnect at all: try it again
    int forfeitSeconds_ = 60;
    bool joined_ = false, closed_ = false, left_ = false;
    int closeCode_ = 0;
    std::string closeText_;
    std::optional<LobbyStart> start_;
    std::optional<LobbyEnd> ended_;
    std::string inviteCode_;
    std::deque<std::vector<uint8_t>> report_;  // frames of the report still to send
    bool reportQueued_ = false;
    double reportNext_ = 0;
    std::vector<net::WebSocketEvent> wsEvents_;
};

/// The match room as the session's endpoint: one peer, the other player, connected while the
/// room has them (the room's "opponent away" ends that peer and "back" brings a new one).
///
/// When this player's own link to the room drops and the room comes back (a reconnect, or the
/// match resumed in another room), the two games go on as after any reconnection, with nothing
/// rebuilt: the host (side 0) sees its peer go and a new one come, which says HELLO again; the
/// joiner's session is not told at all: its endpoint says the HELLO it said first, keeps the
/// host's WELCOME to itself, and the turn messages of both that may have been lost with the old
/// room (the last few SHOT, TIMEOUT and HASH) are sent again once the WELCOME has passed. Each game
/// takes a message it already has as nothing new, and the room drops one for a turn it has played.
class LobbyEndpoint final : public net::MessageEndpoint {
public:
    LobbyEndpoint(std::shared_ptr<LobbyRoom> room, net::NetLimits limits);
    void poll(std::vector<net::NetEvent>& events) override;
    net::SendResult send(net::PeerId peer, std::span<const uint8_t> message) override;
    void close(net::PeerId peer) override;
    void closeAll() override;
    std::vector<net::PeerId> peers() const override;
    std::string peerAddress(net::PeerId peer) const override;
    net::NetAddress localAddress() const override { return {}; }

private:
    std::shared_ptr<LobbyRoom> room_;
    net::NetLimits limits_;
    void sendAgain();

    net::PeerId peer_ = 0, nextPeer_ = 1;
    bool started_ = false, ended_ = false;
    bool hidden_ = false;        // joiner: the link is down, the session not told
    bool awaitWelcome_ = false;  // joiner: HELLO said again, the host's WELCOME not yet here
    bool afterWelcome_ = false;  // host: send again once its WELCOME goes
    std::vector<uint8_t> hello_;                      // joiner: the HELLO it said
    std::deque<std::vector<uint8_t>> recent_;         // the last turn messages sent
    std::vector<std::vector<uint8_t>> again_;         // what goes again after the WELCOME
    std::vector<LobbyRoom::Event> events_;
};

enum class LobbyGoal { QuickMatch, CreateInvite, JoinInvite };

struct LobbyFlowOptions {
    LobbyAddress lobby;
    LobbyGoal goal = LobbyGoal::QuickMatch;
    std::string code;        ///< JoinInvite: the friend's code, as readMatchCode gives it
    std::string playerName;
    SettingsStore* store = nullptr;  ///< the identity is read from and kept here
    /// Where lines for the log go (never the token); null: nowhere.
    std::function<void(const std::string&)> log;
};

/// From the first contact to a match room with both players in: identity, a seat, the queue or
/// the invite, the match room's "start". Polled once a frame.
class LobbyFlow {
public:
    enum class State {
        Identity,   ///< registering, or reading the player's rating
        Seeking,    ///< asking for a seat, connecting to the room
        Queued,     ///< quick match: waiting for an opponent (see waitSeconds())
        Inviting,   ///< invite: the code is known, waiting for the friend
        Joining,    ///< a match was found or the code taken: into the match room
        Ready,      ///< both players are in: takeRoom()
        Failed,     ///< failure() says why
        Cancelled,
    };

    explicit LobbyFlow(LobbyFlowOptions options);
    ~LobbyFlow();
    LobbyFlow(const LobbyFlow&) = delete;
    LobbyFlow& operator=(const LobbyFlow&) = delete;

    void poll(double now);
    /// Stops waiting (leaves the queue or drops the invite).
    void cancel();

    State state() const { return state_; }
    bool done() const { return state_ == State::Ready || state_ == State::Failed || state_ == State::Cancelled; }
    const std::string& failure() const { return failure_; }
    /// The player's rating as the lobby has it; 0 before it is known.
    int rating() const { return rating_; }
    /// Quick match: seconds waited and the rating distance accepted now, as the room last said.
    int waitSeconds() const { return waitSeconds_; }
    int window() const { return window_; }
    const std::string& inviteCode() const { return inviteCode_; }
    int inviteExpiresIn() const { return inviteExpires_; }
    const std::string& playerId() const { return playerId_; }
    /// Ready: the match room, "start" heard.
    std::shared_ptr<LobbyRoom> takeRoom() { return std::move(matchRoom_); }

private:
    void fail(const std::string& why);
    void startIdentity();
    enum class Http { None, Register, Me, Rename, Seat };
    void identityDone(Http was, const net::HttpResponse& r);
    void seek(const std::string& method, const std::string& name, const std::string& options);
    void seatDone(const net::HttpResponse& r);
    void pumpRoom();
    std::vector<std::string> authHeaders() const;

    LobbyFlowOptions options_;
    State state_ = State::Identity;
    std::string failure_;
    std::string playerId_, token_;
    int rating_ = 0;
    bool registered_ = false;  // this flow registered the player (a stored identity that failed is replaced once)
    Http http_ = Http::None;
    std::future<net::HttpResponse> pending_;
    bool forMatch_ = false;    // the seat asked for is the match room's (not the queue's)
    std::unique_ptr<LobbyRoom> room_;          // the room connected now
    std::unique_ptr<LobbyRoom> leaving_;       // the queue room, left once the match was found
    std::shared_ptr<LobbyRoom> matchRoom_;
    int waitSeconds_ = 0, window_ = 0;
    std::string inviteCode_;
    int inviteExpires_ = 0;
    std::vector<LobbyRoom::Event> events_;
};

/// What a lobby match reports of its closing line: the match's part, the same on both sides (up
/// to the online fields). A replay of a lobby match's recording ends on it.
std::string lobbyResultLine(const std::string& closingLine);

/// Asks the lobby for a decided match's result (GET /lobby/matches/ID) and gives this side's rating
/// after it; null while it is not decided (404) or when the lobby cannot be asked. Blocks for at
/// most the HTTP timeout.
std::optional<int> lobbyRatingAfter(const LobbyAddress& lobby, const std::string& matchId, int side, std::string& verdict);

}  // namespace fb::online
