/*
 * Turns an online message into bytes and back, holding both directions to the same rules.
 * Overloads are picked by the alternative the variant holds: encodeMessage runs check, then write,
 * then fills in the length; decodeMessage tests the header, builds a blank message of the named
 * type, then runs read and the same check. The write and read overloads of a type must list the
 * same fields in the same order, since nothing on the wire marks them. Readers report trouble
 * through the reader's failed state and a reason in why, which decodeMessage turns into one error
 * line.
 */
#include "online/MessageCodec.h"

#include <cmath>

#include "online/WireBytes.h"

namespace fb::online {
namespace {

// One body on the wire: a u16 id and three floats, 14 bytes. Keep it in step with writeSnapshot,
// as readSnapshot uses it to judge whether the announced bodies can fit.
constexpr size_t kBodyBytes = 2 + 3 * 4;

// The rules each message keeps, for the writer and the reader alike: "" when kept, otherwise
// what is wrong.
bool isPrintableAscii(const std::string& s, bool spaces) {
    // Space is 0x20, so the lower bound moves to 0x21 when spaces are refused. An empty text
    // passes; callers that need content test for it themselves.
    for (unsigned char c : s)
        if (c > 0x7E || c < (spaces ? 0x20 : 0x21)) return false;
    return true;
}

std::string checkSnapshot(const Snapshot& s) {
    if (s.sideToMove > 1) return "the side to move is not 0 or 1";
    // The isfinite tests are needed beside the comparisons: NaN < 0 is false, so a NaN clock would
    // pass the range test alone.
    if (!std::isfinite(s.matchSecondsLeft) || s.matchSecondsLeft < 0 || !std::isfinite(s.shotSecondsLeft) ||
        s.shotSecondsLeft < 0)
        return "a clock is negative or not a number";
    // These two limits also keep the counts within the single byte that writeSnapshot casts them
    // to.
    if (s.counters.size() > kMaxSnapshotCounters) return "too many counters";
    if (s.bodies.size() > kMaxSnapshotBodies) return "too many bodies";
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        const BodyState& b = s.bodies[i];
        if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.angle)) return "a body's place is not a number";
        // Comparing neighbours is enough to prove the whole list rises, and it rules out
        // duplicates: ids 3, 3 fail just as 4, 3 do.
        if (i > 0 && b.id <= s.bodies[i - 1].id) return "body ids do not rise";
    }
    return {};
}

// The match code is held to six printable characters here, not to the match code alphabet.
std::string check(const Hello& m) {
    if (m.buildId.empty() || m.buildId.size() > kMaxBuildIdBytes || !isPrintableAscii(m.buildId, true))
        return "the build id is empty, too long or not plain text";
    if (m.matchCode.size() != kMatchCodeBytes || !isPrintableAscii(m.matchCode, false))
        return "the match code is not 6 plain characters";
    if (m.playerName.empty() || m.playerName.size() > kMaxPlayerNameBytes)
        return "the player name is empty or longer than 32 bytes";
    if (!isCleanUtf8(m.playerName)) return "the player name is not clean UTF-8";
    return {};
}
std::string check(const Welcome& m) {
    if (m.side > 1) return "the side is not 0 or 1";
    // Unlike the joiner's name in Hello, an empty host name passes.
    if (m.hostName.size() > kMaxPlayerNameBytes || !isCleanUtf8(m.hostName))
        return "the host name is longer than 32 bytes or not clean UTF-8";
    return m.resume ? checkSnapshot(*m.resume) : std::string{};
}
std::string check(const Resync& m) { return checkSnapshot(m.snapshot); }
std::string check(const Refused& m) {
    // The enum can hold a byte that names no reason, because read casts it straight from the wire.
    // The range test here is what refuses 0 or 6.
    const auto r = static_cast<uint8_t>(m.reason);
    if (r < 1 || r > kLastRefuseReason) return "an unknown reason";
    if (m.detail.size() > kMaxBuildIdBytes || !isPrintableAscii(m.detail, true))
        return "the detail is longer than 64 bytes or not plain text";
    return {};
}
// Fallback for types without an overload above; a plain function wins over a template when both
// match equally. A new message with limits needs its own check, or whatever it holds is accepted.
template <typename T>
std::string check(const T&) {
    return {};
}

// Does no checking of its own and relies on checkSnapshot having passed. With 32 counters and 32
// bodies it writes 18 + 128 + 1 + 448 = 595 bytes.
void writeSnapshot(WireWriter& w, const Snapshot& s) {
    w.u32(s.turn);
    w.u8(s.sideToMove);
    w.u16(s.score[0]);
    w.u16(s.score[1]);
    w.f32(s.matchSecondsLeft);
    w.f32(s.shotSecondsLeft);
    w.u8(static_cast<uint8_t>(s.counters.size()));
    for (int32_t c : s.counters) w.i32(c);
    w.u8(static_cast<uint8_t>(s.bodies.size()));
    for (const BodyState& b : s.bodies) {
        w.u16(b.id);
        w.f32(b.x);
        w.f32(b.y);
        w.f32(b.angle);
    }
}

void write(WireWriter& w, const Hello& m) {
    w.text(m.buildId);
    // Sent without a count because check has fixed the length at 6. Another length would shift
    // every field after it for the reader.
    w.bytes({reinterpret_cast<const uint8_t*>(m.matchCode.data()), m.matchCode.size()});
    w.bytes(m.sessionToken);
    w.text(m.playerName);
    w.u32(m.lastTurnSeen);
    // The flag tells the reader whether the three choice bytes follow.
    w.u8(m.choice ? 1 : 0);
    if (m.choice) {
        w.u8(m.choice->team);
        w.u8(m.choice->formation);
        w.u8(m.choice->aimGuide ? 1 : 0);
    }
}
void write(WireWriter& w, const Welcome& m) {
    w.u8(m.side);
    w.u8(m.settings.team[0]);
    w.u8(m.settings.team[1]);
    w.u8(m.settings.formation[0]);
    w.u8(m.settings.formation[1]);
    w.u8(m.settings.matchLength);
    w.u32(m.settings.seed);
    w.u8(m.settings.aimGuide ? 1 : 0);
    w.u8(m.resume ? 1 : 0);
    if (m.resume) writeSnapshot(w, *m.resume);
    w.text(m.hostName);
}
void write(WireWriter& w, const Shot& m) {
    w.u32(m.turn);
    w.u32(m.frame);
    w.u8(m.disc);
    w.i32(m.pullX);
    w.i32(m.pullY);
}
void write(WireWriter& w, const Timeout& m) { w.u32(m.turn); }
void write(WireWriter& w, const Hash& m) {
    w.u32(m.turn);
    w.u64(m.hash);
}
void write(WireWriter& w, const Resync& m) { writeSnapshot(w, m.snapshot); }
void write(WireWriter& w, const Reaction& m) { w.u8(m.reaction); }
void write(WireWriter& w, const Refused& m) {
    w.u8(static_cast<uint8_t>(m.reason));
    w.text(m.detail);
}
template <typename T>
void write(WireWriter&, const T&) {}  // the messages without fields

// Readers. A count over its limit fails the reader before any room is made for the entries.
bool readSnapshot(WireReader& r, Snapshot& s, std::string& why) {
    s.turn = r.u32();
    s.sideToMove = r.u8();
    s.score[0] = r.u16();
    s.score[1] = r.u16();
    s.matchSecondsLeft = r.f32();
    s.shotSecondsLeft = r.f32();
    const size_t counters = r.u8();
    // The count must be within the limit and also fit in the bytes that remain: 10 counters need
    // 40 bytes, so 39 left is a failure before the resize.
    if (counters > kMaxSnapshotCounters || counters * 4 > r.left()) {
        // An empty reason stands for missing bytes, which decodeMessage words as "it ends early".
        why = counters > kMaxSnapshotCounters ? "too many counters" : "";
        r.fail();
        return false;
    }
    s.counters.resize(counters);
    for (int32_t& c : s.counters) c = r.i32();
    const size_t bodies = r.u8();
    if (bodies > kMaxSnapshotBodies || bodies * kBodyBytes > r.left()) {
        why = bodies > kMaxSnapshotBodies ? "too many bodies" : "";
        r.fail();
        return false;
    }
    s.bodies.resize(bodies);
    for (BodyState& b : s.bodies) {
        b.id = r.u16();
        b.x = r.f32();
        b.y = r.f32();
        b.angle = r.f32();
    }
    return !r.failed();
}

// A text of at most maxBytes; `what` names it when it is longer.
std::string readText(WireReader& r, size_t maxBytes, const char* what, std::string& why) {
    // An empty result may be a genuine empty text, so callers judge success by r.failed(), not by
    // the returned string.
    const size_t n = r.u8();
    if (n > maxBytes) {
        why = std::string(what) + " is too long";
        r.fail();
        return {};
    }
    const auto text = r.bytes(n);
    return std::string(text.begin(), text.end());
}

bool read(WireReader& r, Hello& m, std::string& why) {
    m.buildId = readText(r, kMaxBuildIdBytes, "the build id", why);
    const auto code = r.bytes(kMatchCodeBytes);
    m.matchCode.assign(code.begin(), code.end());
    const auto token = r.bytes(kSessionTokenBytes);
    if (!token.empty()) std::copy(token.begin(), token.end(), m.sessionToken.begin());
    m.playerName = readText(r, kMaxPlayerNameBytes, "the player name", why);
    m.lastTurnSeen = r.u32();
    const uint8_t hasChoice = r.u8();
    // Flags other than 0 and 1 are refused so that each message has one encoding: a 2 taken as
    // true would be written back as 1.
    if (hasChoice > 1) {
        why = "the choice flag is not 0 or 1";
        r.fail();
        return false;
    }
    if (hasChoice) {
        m.choice.emplace();
        m.choice->team = r.u8();
        m.choice->formation = r.u8();
        const uint8_t guide = r.u8();
        if (guide > 1) {
            why = "the aim guide flag is not 0 or 1";
            r.fail();
            return false;
        }
        m.choice->aimGuide = guide == 1;
    }
    return !r.failed();
}
bool read(WireReader& r, Welcome& m, std::string& why) {
    m.side = r.u8();
    m.settings.team[0] = r.u8();
    m.settings.team[1] = r.u8();
    m.settings.formation[0] = r.u8();
    m.settings.formation[1] = r.u8();
    m.settings.matchLength = r.u8();
    m.settings.seed = r.u32();
    const uint8_t guide = r.u8();
    if (guide > 1) {
        why = "the aim guide flag is not 0 or 1";
        r.fail();
        return false;
    }
    m.settings.aimGuide = guide == 1;
    const uint8_t hasResume = r.u8();
    if (hasResume > 1) {
        why = "the resume flag is not 0 or 1";
        r.fail();
        return false;
    }
    if (hasResume) {
        m.resume.emplace();
        // Stops at once on failure, with the snapshot's own reason already in why.
        if (!readSnapshot(r, *m.resume, why)) return false;
    }
    m.hostName = readText(r, kMaxPlayerNameBytes, "the host name", why);
    return !r.failed();
}
bool read(WireReader& r, Shot& m, std::string&) {
    m.turn = r.u32();
    m.frame = r.u32();
    m.disc = r.u8();
    m.pullX = r.i32();
    m.pullY = r.i32();
    return !r.failed();
}
bool read(WireReader& r, Timeout& m, std::string&) {
    m.turn = r.u32();
    return !r.failed();
}
bool read(WireReader& r, Hash& m, std::string&) {
    m.turn = r.u32();
    m.hash = r.u64();
    return !r.failed();
}
bool read(WireReader& r, Resync& m, std::string& why) { return readSnapshot(r, m.snapshot, why); }
bool read(WireReader& r, Reaction& m, std::string&) {
    m.reaction = r.u8();
    return !r.failed();
}
bool read(WireReader& r, Refused& m, std::string& why) {
    // The byte is cast unchecked; check(const Refused&) tests its range once the whole message is
    // read.
    m.reason = static_cast<RefuseReason>(r.u8());
    m.detail = readText(r, kMaxBuildIdBytes, "the detail", why);
    return !r.failed();
}
// For messages without fields. It consumes nothing, so stray bytes after the header are caught by
// the left-over test in decodeMessage.
template <typename T>
bool read(WireReader&, T&, std::string&) {
    return true;
}

// Turns a run-time index into a compile-time alternative by trying each in turn: blank(2) passes
// over Hello and Welcome and returns an empty Shot. The last branch ends the recursion;
// decodeMessage tests the type first, so it does not get there.
template <size_t I = 0>
Message blank(size_t index) {
    if constexpr (I < std::variant_size_v<Message>) {
        if (index == I) return Message(std::in_place_index<I>);
        return blank<I + 1>(index);
    } else {
        return Message{};
    }
}

// The version stays 0 for failures found before the header's version is read, which are TooShort
// and TooLarge.
DecodeResult failed(DecodeFailure failure, std::string error, uint8_t version = 0) {
    DecodeResult out;
    out.failure = failure;
    out.version = version;
    out.error = std::move(error);
    return out;
}

}  // namespace

const char* messageName(MessageType type) {
    // Without a default case, a compiler can warn when a new type has no name here.
    switch (type) {
    case MessageType::Hello: return "HELLO";
    case MessageType::Welcome: return "WELCOME";
    case MessageType::Shot: return "SHOT";
    case MessageType::Timeout: return "TIMEOUT";
    case MessageType::Hash: return "HASH";
    case MessageType::Resync: return "RESYNC";
    case MessageType::Reaction: return "REACTION";
    case MessageType::RematchOffer: return "REMATCH_OFFER";
    case MessageType::RematchAccept: return "REMATCH_ACCEPT";
    case MessageType::Forfeit: return "FORFEIT";
    case MessageType::Bye: return "BYE";
    case MessageType::Superseded: return "SUPERSEDED";
    case MessageType::Refused: return "REFUSED";
    }
    return "?";
}

const char* describe(RefuseReason reason) {
    switch (reason) {
    case RefuseReason::WrongCode: return "wrong match code";
    case RefuseReason::WrongBuild: return "the other player runs another build of the game";
    case RefuseReason::MatchFull: return "the match already has two players";
    case RefuseReason::UnknownSession: return "this match does not know that player";
    case RefuseReason::Malformed: return "a message from this game could not be read";
    }
    return "refused";
}

// The variant counts from 0 and the enum from 1, so Shot at index 2 is type 3. Reordering either
// list alone would mislabel messages on the wire.
MessageType typeOf(const Message& message) { return static_cast<MessageType>(message.index() + 1); }

EncodeResult encodeMessage(const Message& message) {
    EncodeResult out;
    const MessageType type = typeOf(message);
    // Checking comes before writing because the writers narrow counts to one byte without testing
    // them.
    const std::string problem = std::visit([](const auto& m) { return check(m); }, message);
    if (!problem.empty()) {
        out.error = std::string("cannot send ") + messageName(type) + ": " + problem;
        return out;
    }
    // The two zeros hold the place of the length, which is known once the fields are written.
    std::vector<uint8_t> bytes{kProtocolVersion, static_cast<uint8_t>(type), 0, 0};
    WireWriter w(bytes);
    // The largest message is a Welcome with a full snapshot: 4 header bytes, 12 of settings and
    // flags, 595 of snapshot and 33 of host name make 644, against a cap of 1200.
    std::visit([&](const auto& m) { write(w, m); }, message);
    // The limits above keep every message far below the cap; this holds them to it.
    if (bytes.size() > kMaxMessageBytes) {
        out.error = std::string("cannot send ") + messageName(type) + ": too large";
        return out;
    }
    const size_t length = bytes.size() - kHeaderBytes;
    // Low byte first: a length of 300 (0x012C) is stored as 0x2C, 0x01.
    bytes[2] = static_cast<uint8_t>(length);
    bytes[3] = static_cast<uint8_t>(length >> 8);
    out.bytes = std::move(bytes);
    return out;
}

DecodeResult decodeMessage(std::span<const uint8_t> bytes) {
    // This has to come first, since the code below indexes the four header bytes directly.
    if (bytes.size() < kHeaderBytes)
        return failed(DecodeFailure::TooShort, "a message of " + std::to_string(bytes.size()) +
                                                   " bytes is shorter than a header");
    if (bytes.size() > kMaxMessageBytes)
        return failed(DecodeFailure::TooLarge, "a message of " + std::to_string(bytes.size()) +
                                                   " bytes is over the limit of " +
                                                   std::to_string(kMaxMessageBytes));
    // Judged before the type and length, because another version may give those bytes and the
    // fields another meaning.
    const uint8_t version = bytes[0];
    if (version != kProtocolVersion)
        return failed(DecodeFailure::WrongVersion,
                      "the other game speaks protocol version " + std::to_string(version) + ", this one " +
                          std::to_string(kProtocolVersion),
                      version);
    const uint8_t typeByte = bytes[1];
    // Keeps the type within 1 to 13, which both the cast and the index typeByte - 1 below depend
    // on.
    if (typeByte == 0 || typeByte > kLastMessageType)
        return failed(DecodeFailure::UnknownType, "unknown message type " + std::to_string(typeByte), version);
    const auto type = static_cast<MessageType>(typeByte);
    // Both bytes are promoted to int before the shift, so the high byte is not lost. The length
    // must match exactly: the span holds one message and nothing after it.
    const size_t length = bytes[2] | (bytes[3] << 8);
    if (length != bytes.size() - kHeaderBytes)
        return failed(DecodeFailure::BadLength,
                      std::string(messageName(type)) + " says " + std::to_string(length) + " bytes follow, " +
                          std::to_string(bytes.size() - kHeaderBytes) + " do",
                      version);

    // The right alternative has to be in place before the visit, because its type selects which
    // read runs.
    Message message = blank(typeByte - 1);
    WireReader r(bytes.subspan(kHeaderBytes));
    std::string why;
    const bool complete = std::visit([&](auto& m) { return read(r, m, why); }, message);
    if (!complete || r.failed())
        return failed(DecodeFailure::Malformed,
                      std::string("malformed ") + messageName(type) + ": " + (why.empty() ? "it ends early" : why),
                      version);
    // The header's length can be true and still disagree with the fields: a Timeout with 5 bytes
    // after the header reads 4 and leaves 1.
    if (r.left() != 0)
        return failed(DecodeFailure::Malformed,
                      std::string("malformed ") + messageName(type) + ": " + std::to_string(r.left()) +
                          " bytes left over",
                      version);
    // The readers test counts, text lengths and flags; the remaining rules, such as rising body
    // ids and finite floats, are applied here by the encoder's own check.
    const std::string problem = std::visit([](const auto& m) { return check(m); }, message);
    if (!problem.empty())
        return failed(DecodeFailure::Malformed, std::string("malformed ") + messageName(type) + ": " + problem, version);
    DecodeResult out;
    // The message is set on this path alone, with failure left at None, so a caller never receives
    // a partly read one.
    out.message = std::move(message);
    out.version = version;
    return out;
}

}  // namespace fb::online
