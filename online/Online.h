#pragma once
// The online match this process takes part in, from HOST or JOIN (or --host / --join) until the
// player leaves it: its session, and what of the match must outlive a scene (a rejoin reloads the
// match scene). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/Lobby.h"
#include "online/OnlineSession.h"

namespace fb {
class SettingsStore;
}

namespace fb::online {

/// What of the match outlives its scene: a joiner that loses its connection reloads the match
/// scene from the host's snapshot when it is back.
struct MatchMemory {
    uint32_t resyncs = 0;
    std::optional<Snapshot> resume;      ///< the next match scene goes on from here
    std::optional<Shot> ownShot;         ///< this player's last shot, until the other side has played it
    std::vector<SessionEvent> carried;   ///< events taken for the next match scene
    std::string ended;                   ///< how the match ended: "whistle", "forfeit", "void"; "" while it runs
    bool settled = false;                ///< over here, and the other player has finished too (or is gone)
    double endedAt = -1.0;               ///< real seconds when it ended here
};

class Online {
public:
    static OnlineSession* session() { return session_.get(); }
    /// Starts a session (ending any other) and forgets the last match.
    static OnlineSession& start(SessionOptions options);
    /// Leaves the session (BYE to the other player) and forgets it.
    static void stop();
    static MatchMemory& memory() { return memory_; }

    /// How the sessions' endpoints open; the app wraps them for a recording or a replay. Null: ENet.
    static inline EndpointOpener opener;
    /// A match through the lobby: its room (the session's endpoint is over it), the lobby's
    /// address and the room's "start". Null room: direct play.
    static inline std::shared_ptr<LobbyRoom> lobbyRoom;
    static inline std::optional<LobbyAddress> lobby;
    /// The session's address for a match through the lobby (and in its recording).
    static constexpr const char* kLobbyAddress = "lobby";
    /// Called with a lobby match's session options just before the session starts from the
    /// ONLINE screen: the app records the match from there (the referee replays it) and wraps
    /// options.open for that. Null: the options as they are.
    static inline std::function<void(SessionOptions&)> lobbyMatchHook;
    /// The endpoint of a lobby match's session: the room as it stands (an error once it closed).
    static net::EndpointOpen openLobbyEndpoint(const net::NetLimits& limits);
    /// A replayed run: nothing but the recording talks to it (no LAN answers either).
    static inline bool replaying = false;
    /// The grace a player away is given, in seconds: 60, or FLICKBALL_ONLINE_GRACE_SECONDS when
    /// set (tests only, so that a forfeit test stays short).
    static double graceSeconds();
    /// The player's name: the stored one, else the login's, else "Player".
    static std::string playerName(const SettingsStore& store);

    /// Settings for the match scene, as run-only values over the player's own choices, and
    /// their removal when the session ends.
    static void applyMatchSettings(SettingsStore& store, const MatchSettings& settings);

    /// Join: keeps the match in the data folder, for a rejoin should this game stop before its end.
    static void keepForRejoin(SettingsStore& store, const OnlineSession& session);

    /// A bot run is over: the session failed, or the match ended here and is settled (the other
    /// side finished too, or is gone, or did not answer within a few seconds).
    static bool runOver(double now);
    /// For the closing line before (or without) a match: "online=join ended=refused".
    static std::string report();

private:
    static inline std::unique_ptr<OnlineSession> session_;
    static inline MatchMemory memory_;
};

}  // namespace fb::online
