// The message reader against what a broken or hostile peer might send: thousands of valid
// messages with bytes flipped, cut, added and their header made to fit again, and random bytes,
// from a fixed seed. On the sanitizer build any read out of bounds or undefined step stops the
// test; beyond that the reader must refuse with a line or accept something that writes back to
// exactly the bytes it read (so it never reads a message other than the one sent).
#include <gtest/gtest.h>

#include <map>

#include "online/HostAdvert.h"
#include "online/MessageCodec.h"
#include "platform/services/Random.h"
#include "tests/online/SampleMessages.h"

namespace fb::online {
namespace {

using Bytes = std::vector<uint8_t>;

void fixHeader(Bytes& b) {
    if (b.size() < kHeaderBytes) return;
    b[0] = kProtocolVersion;
    b[2] = static_cast<uint8_t>(b.size() - kHeaderBytes);
    b[3] = static_cast<uint8_t>((b.size() - kHeaderBytes) >> 8);
}

constexpr uint8_t kEdges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 32, 33, 64, 65};

// One random change: a bit, a byte, a cut, an insertion, a deletion or a tail.
void mutate(Bytes& b, RandomSource& rng) {
    const auto at = [&] { return b.empty() ? 0 : static_cast<size_t>(rng.range(0, static_cast<int>(b.size()))); };
    const uint8_t any = static_cast<uint8_t>(rng.next());
    switch (rng.range(0, 7)) {
    case 0:
        if (!b.empty()) b[at()] ^= static_cast<uint8_t>(1u << rng.range(0, 8));
        break;
    case 1:
        if (!b.empty()) b[at()] = any;
        break;
    case 2:  // the values that most often sit on a limit
        if (!b.empty()) b[at()] = kEdges[static_cast<size_t>(rng.range(0, static_cast<int>(std::size(kEdges))))];
        break;
    case 3: b.resize(at()); break;
    case 4: b.insert(b.begin() + static_cast<long>(at()), any); break;
    case 5:
        if (!b.empty()) b.erase(b.begin() + static_cast<long>(at()));
        break;
    case 6:
        for (int n = rng.range(1, 40); n > 0; --n) b.push_back(static_cast<uint8_t>(rng.next()));
        break;
    }
}

TEST(MessageFuzz, MutatedAndRandomBytesAreRefusedOrReadExactly) {
    RandomSource rng(20240611);
    std::vector<Bytes> valid;
    for (const Message& m : everyMessage()) valid.push_back(encodeMessage(m).bytes);

    std::map<DecodeFailure, int> refused;
    int accepted = 0;
    auto feed = [&](const Bytes& b) {
        const DecodeResult r = decodeMessage(b);
        if (r.message) {
            ++accepted;
            ASSERT_EQ(encodeMessage(*r.message).bytes, b) << messageName(typeOf(*r.message));
        } else {
            ASSERT_FALSE(r.error.empty());
            ASSERT_EQ(r.error.find('\n'), std::string::npos);
            ++refused[r.failure];
        }
    };

    for (int i = 0; i < 6000; ++i) {
        Bytes b = valid[static_cast<size_t>(rng.range(0, static_cast<int>(valid.size())))];
        for (int n = rng.range(1, 4); n > 0; --n) mutate(b, rng);
        if (rng.range(0, 4) != 0) fixHeader(b);  // most get past the header to the fields
        feed(b);
    }
    for (int i = 0; i < 1500; ++i) {
        Bytes b(static_cast<size_t>(rng.range(0, 1300)));
        for (uint8_t& v : b) v = static_cast<uint8_t>(rng.next());
        if (b.size() >= kHeaderBytes && rng.range(0, 2) == 0) {
            b[1] = static_cast<uint8_t>(rng.range(1, kLastMessageType + 1));
            fixHeader(b);
        }
        feed(b);
    }

    // Every stage of the reader was reached, and some changes kept a message valid.
    EXPECT_GT(accepted, 100);
    for (DecodeFailure f : {DecodeFailure::TooShort, DecodeFailure::TooLarge, DecodeFailure::WrongVersion,
                            DecodeFailure::UnknownType, DecodeFailure::BadLength, DecodeFailure::Malformed})
        EXPECT_GT(refused[f], 0) << static_cast<int>(f);
}

TEST(MessageFuzz, MutatedHostAdvertsAreRefusedOrReadExactly) {
    RandomSource rng(7);
    const Bytes valid = encodeHostAdvert({"Zoë", "K7M2PQ", 47800});
    ASSERT_FALSE(valid.empty());
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        Bytes b = valid;
        for (int n = rng.range(1, 3); n > 0; --n) mutate(b, rng);
        if (auto advert = decodeHostAdvert(b)) {
            ++accepted;
            ASSERT_EQ(encodeHostAdvert(*advert), b);
        }
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace fb::online
