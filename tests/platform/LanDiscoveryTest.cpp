// Finding hosts by broadcast, on loopback only: probes go to 127.255.255.255 (loopback's
// broadcast address) or 127.0.0.1, never to the real network.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/LanDiscovery.h"

namespace fb::net {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Polls until `done` or two seconds pass.
bool until(const std::function<void()>& poll, const std::function<bool()>& done,
           std::chrono::milliseconds limit = 2000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        poll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
}

std::unique_ptr<DiscoveryResponder> responder(std::string_view payload) {
    std::string error;
    auto r = DiscoveryResponder::open("0", error);
    EXPECT_TRUE(r) << error;
    EXPECT_TRUE(r->setPayload(bytes(payload)));
    return r;
}

// A plain UDP socket for what neither side of ours would send.
struct RawSocket {
    ENetSocket socket;
    RawSocket() {
        enet_initialize();
        socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress any{ENET_HOST_TO_NET_32(kLoopback), 0};
        enet_socket_bind(socket, &any);
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    }
    ~RawSocket() { enet_socket_destroy(socket); }
    void sendTo(uint16_t port, const std::vector<uint8_t>& data) {
        ENetAddress to{ENET_HOST_TO_NET_32(kLoopback), port};
        ENetBuffer b{const_cast<uint8_t*>(data.data()), data.size()};
        enet_socket_send(socket, &to, &b, 1);
    }
    int receive() {
        uint8_t in[1500];
        ENetBuffer b{in, sizeof in};
        ENetAddress from;
        return enet_socket_receive(socket, &from, &b, 1);
    }
};

TEST(LanDiscovery, ABroadcastProbeListsEachHostThatHearsItWithItsPayload) {
    auto first = responder("first host"), second = responder("second host");
    std::string error;
    auto prober = DiscoveryProber::open(error);
    ASSERT_TRUE(prober) << error;
    auto pollAll = [&] {
        first->poll();
        second->poll();
        prober->poll();
    };

    ASSERT_TRUE(prober->probe({kLoopbackBroadcast, first->localAddress().port}));
    ASSERT_TRUE(until(pollAll, [&] { return prober->hosts().size() == 1; }));
    // Only the host on the probed port answers, from its own address.
    EXPECT_EQ(prober->hosts()[0].payload, bytes("first host"));
    EXPECT_EQ(prober->hosts()[0].from.ip, kLoopback);
    EXPECT_EQ(prober->hosts()[0].from.port, first->localAddress().port);

    // A new probe starts a new list.
    ASSERT_TRUE(prober->probe({kLoopback, second->localAddress().port}));
    EXPECT_TRUE(prober->hosts().empty());
    ASSERT_TRUE(until(pollAll, [&] { return prober->hosts().size() == 1; }));
    EXPECT_EQ(prober->hosts()[0].payload, bytes("second host"));
    // Probing again at once: the answer to the earlier probe no longer counts.
    ASSERT_TRUE(prober->probe({kLoopback, second->localAddress().port}));
    ASSERT_TRUE(prober->probe({kLoopback, second->localAddress().port}));
    ASSERT_TRUE(until(pollAll, [&] { return !prober->hosts().empty(); }));
    std::this_thread::sleep_for(20ms);
    pollAll();
    ASSERT_EQ(prober->hosts().size(), 1u);
    EXPECT_EQ(prober->hosts()[0].payload, bytes("second host"));
}

TEST(LanDiscovery, NeitherSideAnswersOrListsWhatItDidNotAskFor) {
    auto host = responder("host");
    EXPECT_FALSE(host->setPayload(std::vector<uint8_t>(kMaxDiscoveryPayload + 1, 'x')));
    EXPECT_TRUE(host->setPayload(std::vector<uint8_t>(kMaxDiscoveryPayload, 'x')));

    // Datagrams that are not exactly a probe get no answer.
    RawSocket raw;
    std::vector<uint8_t> probeLike = bytes("FBLP");
    probeLike.resize(4 + 1 + 4 + kMaxDiscoveryPayload, 0);
    probeLike[4] = 1;
    std::vector<uint8_t> wrongVersion = probeLike, shortOne = probeLike, longOne = probeLike;
    wrongVersion[4] = 2;
    shortOne.pop_back();
    longOne.push_back(0);
    for (const auto& junk : {bytes("hello"), std::vector<uint8_t>{}, wrongVersion, shortOne, longOne})
        raw.sendTo(host->localAddress().port, junk);
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(3ms);
        host->poll();
        if (raw.receive() > 0) ++answered;
    }
    EXPECT_EQ(answered, 0);
    // The same socket sending a real probe is answered: the junk was ignored, not the sender;
    // and an empty datagram before the probe does not hold its answer back to a later frame.
    raw.sendTo(host->localAddress().port, {});
    raw.sendTo(host->localAddress().port, probeLike);
    std::this_thread::sleep_for(10ms);
    host->poll();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(raw.receive(), static_cast<int>(4 + 1 + 4 + kMaxDiscoveryPayload));

    // An answer to a probe the prober did not send is not listed.
    std::string error;
    auto prober = DiscoveryProber::open(error);
    ASSERT_TRUE(prober) << error;
    std::vector<uint8_t> forged = bytes("FBLA");
    forged.insert(forged.end(), {1, 0, 0, 0, 0});
    forged.insert(forged.end(), {'f', 'a', 'k', 'e'});
    raw.sendTo(prober->localAddress().port, forged);
    ASSERT_TRUE(prober->probe({kLoopback, host->localAddress().port}));
    ASSERT_TRUE(until([&] { host->poll(); prober->poll(); }, [&] { return !prober->hosts().empty(); }));
    std::this_thread::sleep_for(20ms);
    prober->poll();
    ASSERT_EQ(prober->hosts().size(), 1u);
    EXPECT_EQ(prober->hosts()[0].from.port, host->localAddress().port);
}

}  // namespace
}  // namespace fb::net
