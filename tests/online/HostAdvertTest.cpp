// JOIN's list of hosts on the local network: each host answers the broadcast probe with its
// player's name, its match code and its game port, and the list shows them. On loopback only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/HostAdvert.h"
#include "platform/net/LanDiscovery.h"

namespace fb::online {
namespace {

// Checks the advert's byte format alone, then carries it through real discovery sockets: the bytes
// a responder is given as payload come back through the prober and must decode to an equal advert.
// The encoder reports a refusal as empty bytes, the decoder as an empty result.
TEST(HostAdvert, ReadsBackAndRefusesWhatIsNotAnAdvert) {
    const HostAdvert zoe{"Zoë", "K7M2PQ", 47800};
    const auto bytes = encodeHostAdvert(zoe);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(decodeHostAdvert(bytes), zoe);

    // Refused in turn: an empty name, a code with a 0 in it, port 0, a name of 33 bytes and a
    // control character in the name.
    for (const HostAdvert& bad : {HostAdvert{"", "K7M2PQ", 47800}, HostAdvert{"Zoë", "K7M0PQ", 47800},
                                  HostAdvert{"Zoë", "K7M2PQ", 0}, HostAdvert{std::string(33, 'z'), "K7M2PQ", 1},
                                  HostAdvert{"Zo\x01", "K7M2PQ", 47800}})
        EXPECT_TRUE(encodeHostAdvert(bad).empty()) << bad.hostName << " " << bad.matchCode;
    // The length must match exactly: one byte more or one less is refused, as is a first byte of
    // 2.
    auto longer = bytes;
    longer.push_back(0);
    auto otherVersion = bytes;
    otherVersion[0] = 2;
    for (const auto& b : {longer, otherVersion, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
                          std::vector<uint8_t>{}})
        EXPECT_FALSE(decodeHostAdvert(b));
}

TEST(HostAdvert, TwoHostsOnOneMachineBothAnswerTheBroadcast) {
    // Both listen on one discovery port, as every game does on its default one.
    std::string error;
    // Port "0" lets the system pick a free port; the second responder then opens that same port
    // while the first still holds it.
    auto first = net::DiscoveryResponder::open("0", error);
    ASSERT_TRUE(first) << error;
    const uint16_t port = first->localAddress().port;
    auto second = net::DiscoveryResponder::open(std::to_string(port), error);
    ASSERT_TRUE(second) << error;
    // The game ports are only data here; nothing listens on them.
    ASSERT_TRUE(first->setPayload(encodeHostAdvert({"Ann", "K7M2PQ", 47800})));
    ASSERT_TRUE(second->setPayload(encodeHostAdvert({"Bo", "XY3Z9W", 47810})));
    auto prober = net::DiscoveryProber::open(error);
    ASSERT_TRUE(prober) << error;

    ASSERT_TRUE(prober->probe({0x7FFFFFFF, port}));  // 127.255.255.255
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // One thread drives all three sockets, so each needs its poll in every round. Both hosts share
    // one IP and must still count as two; after 2 s the comparison below fails on the shorter
    // list.
    while (prober->hosts().size() < 2 && std::chrono::steady_clock::now() < end) {
        first->poll();
        second->poll();
        prober->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<HostAdvert> listed;
    for (const net::DiscoveredHost& h : prober->hosts()) {
        auto advert = decodeHostAdvert(h.payload);
        ASSERT_TRUE(advert);
        EXPECT_EQ(net::formatIp(h.from.ip), "127.0.0.1");
        listed.push_back(*advert);
    }
    // Answers may arrive in either order.
    std::sort(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.hostName < b.hostName; });
    EXPECT_EQ(listed, (std::vector<HostAdvert>{{"Ann", "K7M2PQ", 47800}, {"Bo", "XY3Z9W", 47810}}));
}

}  // namespace
}  // namespace fb::online
