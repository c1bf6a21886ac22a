#pragma once
// The messages two machines exchange in an online match, the same over ENet and through the
// lobby. Play is lockstep: only inputs travel (a shot, a turn that ran out), both machines
// simulate them, and a hash after each turn shows they agree; a snapshot of the pieces at rest
// rebuilds the table for a resync or a rejoin.
//
// On the wire every message is a 4-byte header, then its fields, little endian:
//   u8 protocol version, u8 type, u16 length of the fields that follow.
// A message is at most kMaxMessageBytes in all. Floats travel as their bits. A text field is a
// u8 byte count and the bytes; a list is a u8 count and its entries. MessageCodec.h reads and
// writes them; the limits below hold both ways.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fb::online {

/// What the messages mean and how they are laid out. A peer speaking another version is
/// refused before any of its fields is read. It travels in every message's header.
constexpr uint8_t kProtocolVersion = 2;
constexpr size_t kHeaderBytes = 4;
/// Every message fits one UDP datagram on a usual network, so none is split.
constexpr size_t kMaxMessageBytes = 1200;

constexpr size_t kMaxBuildIdBytes = 64;     ///< printable ASCII
constexpr size_t kMaxPlayerNameBytes = 32;  ///< UTF-8 without control characters
constexpr size_t kMatchCodeBytes = 6;
constexpr size_t kSessionTokenBytes = 16;
constexpr size_t kMaxSnapshotBodies = 32;   ///< a match has 11 (ten discs and the ball)
constexpr size_t kMaxSnapshotCounters = 32;

enum class MessageType : uint8_t {
    Hello = 1,
    Welcome,
    Shot,
    Timeout,
    Hash,
    Resync,
    Reaction,
    RematchOffer,
    RematchAccept,
    Forfeit,
    Bye,
    Superseded,
    Refused,
};
constexpr uint8_t kLastMessageType = static_cast<uint8_t>(MessageType::Refused);

/// "HELLO", "SHOT", ...; "?" for a value that names no type.
const char* messageName(MessageType type);

/// One piece on the table at rest: the game's own id for it, its position and its angle.
struct BodyState {
    uint16_t id = 0;
    float x = 0, y = 0;
    float angle = 0;  ///< the game's: degrees about the table's normal, from 0 to 360
    bool operator==(const BodyState&) const = default;
};

/// The match at the start of a turn, with every piece at rest: enough to rebuild it exactly.
struct Snapshot {
    uint32_t turn = 0;        ///< the turn about to be played, from 1
    uint8_t sideToMove = 0;   ///< 0 the first side (the host), 1 the second
    std::array<uint16_t, 2> score{};
    float matchSecondsLeft = 0;
    float shotSecondsLeft = 0;
    std::vector<int32_t> counters;  ///< the game's match statistics, in its own order
    std::vector<BodyState> bodies;  ///< ids strictly rising
    bool operator==(const Snapshot&) const = default;
};

/// The settings both machines build the match from (ids from the game's tables).
struct MatchSettings {
    std::array<uint8_t, 2> team{};       ///< team id of each side
    std::array<uint8_t, 2> formation{};  ///< formation id of each side
    uint8_t matchLength = 0;             ///< the "GameTime" choice
    uint32_t seed = 0;                   ///< the match's random numbers
    bool aimGuide = false;               ///< both players chose the aim guide for every match
    bool operator==(const MatchSettings&) const = default;
};

/// A player's own team and formation (ids from the game's tables).
struct SideChoice {
    uint8_t team = 0;
    uint8_t formation = 0;
    bool aimGuide = false;  ///< this player chose the aim guide for every match (ALWAYS)
    bool operator==(const SideChoice&) const = default;
};

/// Joiner to host, first. The protocol version is the header's.
struct Hello {
    std::string buildId;     ///< both machines must run the same build to simulate alike
    std::string matchCode;   ///< as typed (6 characters); checked by the host
    std::array<uint8_t, kSessionTokenBytes> sessionToken{};  ///< the same on a rejoin
    std::string playerName;
    uint32_t lastTurnSeen = 0;  ///< 0 for a first join
    /// The joiner's own team and formation for its side; none leaves both sides to the host.
    std::optional<SideChoice> choice;
    bool operator==(const Hello&) const = default;
};

/// Host to joiner: accepted.
struct Welcome {
    uint8_t side = 1;  ///< the joiner's side: 0 or 1
    MatchSettings settings;
    std::optional<Snapshot> resume;  ///< for a rejoin: the match to go on from
    std::string hostName;            ///< the host's player name (HELLO's limits; may be empty)
    bool operator==(const Welcome&) const = default;
};

/// A released shot, applied by both machines at the same frame of the turn.
struct Shot {
    uint32_t turn = 0;
    uint32_t frame = 0;  ///< game frames since the turn started
    uint8_t disc = 0;    ///< the mover's disc, by its index in the side
    int32_t pullX = 0;   ///< pull vector in 1/1024 units (ShotPull.h)
    int32_t pullY = 0;
    bool operator==(const Shot&) const = default;
};

/// The mover's turn ran out without a shot.
struct Timeout {
    uint32_t turn = 0;
    bool operator==(const Timeout&) const = default;
};

/// The state after a turn settled (StateHash.h).
struct Hash {
    uint32_t turn = 0;
    uint64_t hash = 0;
    bool operator==(const Hash&) const = default;
};

/// Host to joiner after the hashes differed: continue from this.
struct Resync {
    Snapshot snapshot;
    bool operator==(const Resync&) const = default;
};

/// A quick reaction shown to the other player (an index in the game's list).
struct Reaction {
    uint8_t reaction = 0;
    bool operator==(const Reaction&) const = default;
};

struct RematchOffer {
    bool operator==(const RematchOffer&) const = default;
};
struct RematchAccept {
    bool operator==(const RematchAccept&) const = default;
};
/// The sender gives the match up.
struct Forfeit {
    bool operator==(const Forfeit&) const = default;
};
/// The sender is leaving; the connection closes after it.
struct Bye {
    bool operator==(const Bye&) const = default;
};
/// To an old connection: the same player joined again from a newer one, which takes over.
struct Superseded {
    bool operator==(const Superseded&) const = default;
};

/// Host to joiner: not accepted, and why; the connection closes after it.
enum class RefuseReason : uint8_t {
    WrongCode = 1,    ///< no match with that code here
    WrongBuild,       ///< another build of the game
    MatchFull,        ///< both sides already have a player
    UnknownSession,   ///< a rejoin with a session this match never had
    Malformed,        ///< a message that could not be read
};
constexpr uint8_t kLastRefuseReason = static_cast<uint8_t>(RefuseReason::Malformed);
/// One line for the player, e.g. "wrong match code".
const char* describe(RefuseReason reason);

struct Refused {
    RefuseReason reason = RefuseReason::WrongCode;
    /// More for the player: for WrongBuild, the host's build id (printable ASCII, at most 64 bytes).
    std::string detail;
    bool operator==(const Refused&) const = default;
};

/// In the order of MessageType (index + 1 is the type).
using Message = std::variant<Hello, Welcome, Shot, Timeout, Hash, Resync, Reaction, RematchOffer,
                             RematchAccept, Forfeit, Bye, Superseded, Refused>;

MessageType typeOf(const Message& message);

}  // namespace fb::online
