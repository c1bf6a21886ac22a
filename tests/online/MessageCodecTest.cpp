// The online messages on the wire: every one written and read back, the layout pinned to the
// byte (the lobby server reads the same bytes), and every way a message from the other machine
// can be wrong refused with a line that says so.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "online/MessageCodec.h"
#include "tests/online/SampleMessages.h"
#include "online/StateHash.h"
#include "platform/services/BuildId.h"

namespace fb::online {
namespace {

using Bytes = std::vector<uint8_t>;

// A refused message is recorded as a failure here, but the test goes on and the caller gets
// whatever bytes came back. Callers that index into the result rely on the message being valid.
Bytes encoded(const Message& m) {
    EncodeResult r = encodeMessage(m);
    EXPECT_EQ(r.error, "");
    return r.bytes;
}

TEST(MessageCodec, EveryMessageReadsBackAsItWasWrittenAndFitsTheLimit) {
    // A field that both writer and reader forget shows up here only if the sample message gives it
    // a value other than its default, so a new field needs a telling value in the samples.
    for (const Message& m : everyMessage()) {
        const Bytes bytes = encoded(m);
        const char* name = messageName(typeOf(m));
        // This one is an assertion because the lines below index into the header; a shorter result
        // must stop the test rather than be read past its end.
        ASSERT_GE(bytes.size(), kHeaderBytes) << name;
        EXPECT_LE(bytes.size(), kMaxMessageBytes) << name;
        EXPECT_EQ(bytes[0], kProtocolVersion);
        EXPECT_EQ(bytes[1], static_cast<uint8_t>(typeOf(m)));
        // The whole buffer goes back in, header included, so the reader's own checks of version,
        // type and length run on every sample.
        const DecodeResult back = decodeMessage(bytes);
        ASSERT_TRUE(back.message) << name << ": " << back.error;
        EXPECT_TRUE(*back.message == m) << name;
    }
    // The largest message there is (a rejoin's WELCOME, every list full) still fits one datagram.
    EXPECT_LT(encoded(everyMessage()[2]).size(), kMaxMessageBytes);
}

TEST(MessageCodec, TheLayoutIsLittleEndianWithFloatsAsTheirBits) {
    // The header is version 2, type 3 and the length 17 as two bytes, low byte first. The length
    // leaves out the header: 4 for the turn, 4 for the 95, 1 for the disc and 4 for each pull
    // number. The pull -3072 is 0xFFFFF400 in two's complement, so it goes out as 00 F4 FF FF.
    EXPECT_EQ(encoded(Shot{0x01020304, 95, 4, -3072, 1536}),
              (Bytes{2, 3, 17, 0, 4, 3, 2, 1, 95, 0, 0, 0, 4, 0x00, 0xF4, 0xFF, 0xFF, 0x00, 0x06, 0, 0}));
    // The turn takes 4 bytes and the hash 8, which gives the length 12. The hash's digits are all
    // different, so any swap of bytes or halves would show.
    EXPECT_EQ(encoded(Hash{2, 0x0123456789ABCDEFULL}),
              (Bytes{2, 5, 12, 0, 2, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
    Snapshot one;
    one.turn = 1;
    one.matchSecondsLeft = 1.0f;  // 0x3F800000
    // The id 258 is 0x0102 and goes out as 2, 1: it needs both bytes of its field, so an id cut to
    // one byte would be caught.
    one.bodies.push_back({258, -2.0f, 0.5f, 0.0f});  // 0xC0000000, 0x3F000000
    // The length 33 is 19 bytes up to and including the two list counts, here 0 counters and 1
    // body, then 14 for the body: a 2-byte id and three 4-byte floats.
    EXPECT_EQ(encoded(Resync{one}),
              (Bytes{2, 6, 33, 0,  1, 0, 0, 0,  0,  0, 0, 0, 0,  0, 0, 0x80, 0x3F,  0, 0, 0, 0,  0,
                     1, 2, 1,  0, 0, 0, 0xC0,  0, 0, 0, 0x3F,  0, 0, 0, 0}));
    // A float keeps its last bit: the next value after 3.14159 reads back as exactly that.
    const float odd = std::nextafter(3.14159f, 4.0f);
    one.bodies[0].angle = odd;
    const DecodeResult back = decodeMessage(encoded(Resync{one}));
    ASSERT_TRUE(back.message);
    // The comparison is exact on purpose of the check: a tolerant float comparison would accept a
    // neighbouring value and miss a lost last bit.
    EXPECT_EQ(std::get<Resync>(*back.message).snapshot.bodies[0].angle, odd);
}

// A valid message, then changed by `edit`.
Bytes edited(const Message& m, const std::function<void(Bytes&)>& edit) {
    // The edit works on a copy of the encoded bytes, and the header's length is left as it was. An
    // edit that changes the size must call fixLength itself, unless a wrong length is what the
    // case is about.
    Bytes b = encoded(m);
    edit(b);
    return b;
}

// The length field said right for what follows.
void fixLength(Bytes& b) {
    // Low byte first, counting only what follows the 4 header bytes: a buffer of 260 bytes has 256
    // after the header and gets 0, 1. The buffer must hold at least those 4 bytes, or the
    // subtraction wraps around.
    b[2] = static_cast<uint8_t>(b.size() - 4);
    b[3] = static_cast<uint8_t>((b.size() - 4) >> 8);
}

TEST(MessageCodec, WhatTheOtherMachineGotWrongIsRefusedWithALine) {
    const Message hello = longestHello();
    Hello plainHello = longestHello();
    plainHello.choice.reset();  // its last byte is the choice flag
    Hello named = longestHello();
    named.playerName = "Ann";
    // Offsets in `named`'s HELLO: header 4, build id 1 + 64, code 6, token 16, name length at 91.
    const size_t nameAt = 4 + 1 + kMaxBuildIdBytes + kMatchCodeBytes + kSessionTokenBytes;
    // Swaps the name inside finished bytes, so names that the writer would refuse can still reach
    // the reader.
    auto withName = [&](Bytes name) {
        return edited(named, [&, name](Bytes& b) {
            // The 4 bytes removed are the length byte and the three letters of "Ann". A different
            // name above needs a different count here, or the fields after it shift.
            b.erase(b.begin() + nameAt, b.begin() + nameAt + 4);
            b.insert(b.begin() + nameAt, static_cast<uint8_t>(name.size()));
            b.insert(b.begin() + nameAt + 1, name.begin(), name.end());
            // Without this a name of another size would be stopped at the length check as
            // BadLength, before its characters were looked at.
            fixLength(b);
        });
    };
    Snapshot two;
    // The ids start out rising, 1 then 2. A body takes 14 bytes after the count byte, so bodiesAt
    // + 1 + 14 is the low byte of the second id; setting it to 1 makes the two ids equal.
    two.bodies = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    const size_t bodiesAt = 4 + 4 + 1 + 4 + 8 + 1;  // the body count in RESYNC, no counters
    struct Case {
        const char* what;
        Bytes bytes;
        DecodeFailure failure;
        const char* says;  // a piece of the line
    };
    // Each case should break one rule and get past the checks before it. A TIMEOUT has 4 bytes
    // after its header: claiming 5 or 3 is BadLength, while adding a byte and fixing the length
    // reaches the fields and is Malformed. In an empty RESYNC the clock is at bytes 13 to 16, the
    // counter count at 21 and the body count at 22.
    const Case cases[] = {
        {"empty", {}, DecodeFailure::TooShort, "shorter than a header"},
        {"half a header", {1, 3}, DecodeFailure::TooShort, "shorter"},
        {"over the limit", Bytes(kMaxMessageBytes + 1, 0), DecodeFailure::TooLarge, "over the limit"},
        {"another version", edited(Bye{}, [](Bytes& b) { b[0] = kProtocolVersion + 1; }), DecodeFailure::WrongVersion,
         "protocol version"},
        {"type 0", edited(Bye{}, [](Bytes& b) { b[1] = 0; }), DecodeFailure::UnknownType, "unknown"},
        {"type past the last", edited(Bye{}, [](Bytes& b) { b[1] = kLastMessageType + 1; }),
         DecodeFailure::UnknownType, "unknown"},
        {"length too long", edited(Timeout{1}, [](Bytes& b) { b[2] = 5; }), DecodeFailure::BadLength, "TIMEOUT"},
        {"length too short", edited(Timeout{1}, [](Bytes& b) { b[2] = 3; }), DecodeFailure::BadLength, "TIMEOUT"},
        {"cut short", edited(Shot{}, [](Bytes& b) { b.pop_back(); fixLength(b); }), DecodeFailure::Malformed,
         "ends early"},
        {"bytes left over", edited(Timeout{1}, [](Bytes& b) { b.push_back(0); fixLength(b); }),
         DecodeFailure::Malformed, "left over"},
        {"fields on a message without", edited(Bye{}, [](Bytes& b) { b.push_back(9); fixLength(b); }),
         DecodeFailure::Malformed, "left over"},
        {"build id over its limit", edited(hello, [](Bytes& b) { b[4] = kMaxBuildIdBytes + 1; }),
         DecodeFailure::Malformed, "build id is too long"},
        {"build id with a newline", edited(hello, [](Bytes& b) { b[10] = '\n'; }), DecodeFailure::Malformed,
         "build id"},
        {"match code with a space", edited(hello, [](Bytes& b) { b[4 + 1 + kMaxBuildIdBytes] = ' '; }),
         DecodeFailure::Malformed, "match code"},
        {"name over its limit", withName(Bytes(kMaxPlayerNameBytes + 1, 'a')), DecodeFailure::Malformed,
         "player name is too long"},
        {"empty name", withName({}), DecodeFailure::Malformed, "player name"},
        {"overlong UTF-8", withName({'A', 0xC0, 0xAF}), DecodeFailure::Malformed, "UTF-8"},
        {"a surrogate", withName({0xED, 0xA0, 0x80}), DecodeFailure::Malformed, "UTF-8"},
        {"past U+10FFFF", withName({0xF4, 0x90, 0x80, 0x80}), DecodeFailure::Malformed, "UTF-8"},
        {"a lone continuation byte", withName({'A', 0x80}), DecodeFailure::Malformed, "UTF-8"},
        {"cut in a character", withName({'A', 0xE2, 0x9A}), DecodeFailure::Malformed, "UTF-8"},
        {"a control character", withName({'A', 0x07}), DecodeFailure::Malformed, "UTF-8"},
        {"a C1 control", withName({'A', 0xC2, 0x85}), DecodeFailure::Malformed, "UTF-8"},
        {"side 2", edited(Welcome{}, [](Bytes& b) { b[4] = 2; }), DecodeFailure::Malformed, "side"},
        {"aim guide flag 2", edited(Welcome{}, [](Bytes& b) { b[4 + 1 + 9] = 2; }), DecodeFailure::Malformed,
         "aim guide flag"},
        {"resume flag 2", edited(Welcome{}, [](Bytes& b) { b[4 + 1 + 10] = 2; }), DecodeFailure::Malformed,
         "resume flag"},
        {"side to move 2", edited(Resync{}, [](Bytes& b) { b[8] = 2; }), DecodeFailure::Malformed, "side to move"},
        {"negative clock", edited(Resync{}, [](Bytes& b) { b[16] = 0xBF; }), DecodeFailure::Malformed, "clock"},
        {"clock not a number", edited(Resync{}, [](Bytes& b) { b[15] = 0xC0; b[16] = 0x7F; }),
         DecodeFailure::Malformed, "clock"},
        {"more counters than allowed", edited(Resync{}, [](Bytes& b) { b[21] = kMaxSnapshotCounters + 1; }),
         DecodeFailure::Malformed, "too many counters"},
        {"more bodies than allowed", edited(Resync{}, [](Bytes& b) { b[22] = kMaxSnapshotBodies + 1; }),
         DecodeFailure::Malformed, "too many bodies"},
        {"a count the bytes cannot hold", edited(Resync{}, [](Bytes& b) { b[22] = 5; }), DecodeFailure::Malformed,
         "ends early"},
        {"body ids not rising", edited(Resync{two}, [&](Bytes& b) { b[bodiesAt + 1 + 14] = 1; }),
         DecodeFailure::Malformed, "ids do not rise"},
        {"a body's place not a number", edited(Resync{two}, [&](Bytes& b) { b[bodiesAt + 6] = 0xFF; b[bodiesAt + 5] = 0xFF; }),
         DecodeFailure::Malformed, "not a number"},
        {"choice flag 2", edited(plainHello, [](Bytes& b) { b.back() = 2; }), DecodeFailure::Malformed, "choice flag"},
        {"the choice's aim guide flag 2", edited(longestHello(), [](Bytes& b) { b.back() = 2; }),
         DecodeFailure::Malformed, "aim guide flag"},
        {"a host name with a control character", edited(Welcome{}, [](Bytes& b) {
             // In a default WELCOME the last byte is the host name's length. It becomes 2 and two
             // bytes follow, so length and size agree and only the control character is wrong.
             b.back() = 2;
             b.push_back('A');
             b.push_back(0x07);
             fixLength(b);
         }), DecodeFailure::Malformed, "host name"},
        {"a refusal's detail over its limit", edited(Refused{}, [](Bytes& b) {
             // The last byte is the detail's length. As many bytes as it claims are then added, so
             // the message does not end early and the limit itself is what refuses it.
             b.back() = kMaxBuildIdBytes + 1;
             b.insert(b.end(), kMaxBuildIdBytes + 1, 'v');
             fixLength(b);
         }), DecodeFailure::Malformed, "detail is too long"},
        {"refusal reason 0", edited(Refused{}, [](Bytes& b) { b[4] = 0; }), DecodeFailure::Malformed, "reason"},
        {"refusal reason past the last", edited(Refused{}, [](Bytes& b) { b[4] = kLastRefuseReason + 1; }),
         DecodeFailure::Malformed, "reason"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeMessage(c.bytes);
        EXPECT_FALSE(r.message) << c.what;
        // The kind of failure is checked as well as the text, so a case that trips an earlier
        // check than intended does not pass unnoticed.
        EXPECT_EQ(r.failure, c.failure) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        // The line must stay a single line even when the bad field holds a newline, as the build
        // id case does.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what;
    }
    // A refusal for the version still reports the version byte it read.
    EXPECT_EQ(decodeMessage(edited(Bye{}, [](Bytes& b) { b[0] = 9; })).version, 9);
    // The name edits keep a valid name valid, so the cases above fail for their byte alone.
    ASSERT_TRUE(decodeMessage(withName({'A', 0xC3, 0xA9, 0xE2, 0x9A, 0xBD})).message);
}

TEST(MessageCodec, TheWriterRefusesWhatTheReaderWould) {
    Hello tooLong = longestHello();
    tooLong.playerName = std::string(kMaxPlayerNameBytes + 1, 'a');
    Hello badCode = longestHello();
    badCode.matchCode = "K7M2P";
    Snapshot unordered;
    // Equal ids are refused too: they have to rise strictly, not just stay in order.
    unordered.bodies = {{5, 0, 0, 0}, {5, 1, 1, 0}};
    Snapshot tooMany = fullSnapshot();
    tooMany.bodies.push_back({999, 0, 0, 0});
    Snapshot nan;
    nan.matchSecondsLeft = std::numeric_limits<float>::quiet_NaN();
    for (const Message& m : std::vector<Message>{tooLong, badCode, Resync{unordered}, Resync{tooMany}, Resync{nan},
                                                 Welcome{3, {}, std::nullopt, ""}, Refused{static_cast<RefuseReason>(0), ""}}) {
        const EncodeResult r = encodeMessage(m);
        // A refusal hands back no bytes at all, so a half-written message cannot be sent by
        // mistake.
        EXPECT_TRUE(r.bytes.empty()) << messageName(typeOf(m));
        EXPECT_NE(r.error.find(messageName(typeOf(m))), std::string::npos) << r.error;
    }
}

TEST(MessageCodec, ThisBuildsIdTravelsInAHello) {
    const std::string& id = buildId();
    // Searching backwards from position 0 can match only at the start, so this checks that the id
    // begins with the version.
    EXPECT_EQ(id.rfind(FLICKBALL_VERSION, 0), 0u) << id;
    EXPECT_NE(id.find(" box2d-2.4."), std::string::npos) << id;
    Hello h = longestHello();
    h.buildId = id;
    const DecodeResult back = decodeMessage(encoded(h));
    ASSERT_TRUE(back.message) << back.error;
    EXPECT_EQ(std::get<Hello>(*back.message).buildId, id);
}

TEST(StateHash, IsFnv1aOverTheBitsSoTheSmallestDifferenceShows) {
    StateHash empty;
    // With nothing added the value is FNV-1a's 64-bit starting value, so the constructor mixes
    // nothing in.
    EXPECT_EQ(empty.value(), 0xcbf29ce484222325ULL);
    StateHash a, foobar;
    a.addBytes("a");
    foobar.addBytes("foobar");
    EXPECT_EQ(a.value(), 0xaf63dc4c8601ec8cULL);  // FNV-1a's published values
    EXPECT_EQ(foobar.value(), 0x85944171f73967e8ULL);

    // Each call starts a fresh hash, so no state carries over between the comparisons below.
    auto of = [](std::initializer_list<float> values) {
        StateHash h;
        for (float v : values) h.add(v);
        return h.value();
    };
    // The two zeros compare equal as floats but differ in the sign bit, so this fails if values
    // are hashed by anything other than their bits.
    EXPECT_NE(of({0.0f}), of({-0.0f}));
    EXPECT_NE(of({1.0f}), of({std::nextafter(1.0f, 2.0f)}));
    // The same values in another order give another hash, so both sides must add theirs in the
    // same order.
    EXPECT_NE(of({1.0f, 2.0f}), of({2.0f, 1.0f}));
    EXPECT_EQ(of({1.0f, 2.0f}), of({1.0f, 2.0f}));
}

}  // namespace
}  // namespace fb::online
