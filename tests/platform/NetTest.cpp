// The message transport over real ENet sockets on loopback: two endpoints in this process,
// polled in turn as two games would poll them once a frame. Nothing leaves 127.0.0.1.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/EnetEndpoint.h"

namespace fb::net {
namespace {

using namespace std::chrono_literals;

// Polls every endpoint until `done` holds or five seconds pass; keeps what each one saw.
struct Loop {
    // The endpoint is borrowed, so it must outlive this entry. Each poll is handed the same
    // vector, and the tests count on earlier events staying in it.
    struct Side {
        MessageEndpoint* endpoint;
        std::vector<NetEvent> events;
    };
    std::vector<Side> sides;

    // Gives back an index, not a reference, because a later add may move the vector's storage. An
    // index stays good as long as no entry before it is removed.
    size_t add(MessageEndpoint& e) {
        sides.push_back({&e, {}});
        return sides.size() - 1;
    }
    // The reference holds only until the next add, so callers ask again each time instead of
    // keeping it.
    std::vector<NetEvent>& of(size_t side) { return sides[side].events; }

    // One round polls every side and then asks `done` once, so a callback may carry per-round work
    // such as servicing a raw peer or counting rounds. The deadline is looked at after `done`, so
    // at least one round runs and a condition met in the last round still counts. False means the
    // time ran out.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            for (Side& s : sides) s.endpoint->poll(s.events);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            // Gives loopback traffic and ENet's timers a moment to move on instead of spinning.
            std::this_thread::sleep_for(1ms);
        }
    }
};

size_t count(const std::vector<NetEvent>& events, NetEvent::Type type) {
    size_t n = 0;
    for (const NetEvent& e : events) n += e.type == type;
    return n;
}

// Finds the first disconnect only, or null if there is none. The pointer leads into the vector, so
// it must be used before another poll can grow it.
const NetEvent* disconnect(const std::vector<NetEvent>& events) {
    for (const NetEvent& e : events)
        if (e.type == NetEvent::Type::Disconnected) return &e;
    return nullptr;
}

// Copies the payloads in arrival order. Peers are not told apart, so a comparison against one
// sender's list needs a host with a single sender.
std::vector<std::vector<uint8_t>> messages(const std::vector<NetEvent>& events) {
    std::vector<std::vector<uint8_t>> out;
    for (const NetEvent& e : events)
        if (e.type == NetEvent::Type::Message) out.push_back(e.message);
    return out;
}

// Port 0 lets the system pick a free port, so tests do not collide over a fixed one. A failed open
// is recorded with its error text.
std::unique_ptr<MessageEndpoint> listenOnLoopback(ListenOptions options = {}) {
    EndpointOpen host = listenEnet("127.0.0.1:0", options);
    EXPECT_TRUE(host.endpoint) << host.error;
    return std::move(host.endpoint);
}

// Reads back the port really bound, since the host was opened with port 0.
std::string addressOf(const MessageEndpoint& host) {
    return "127.0.0.1:" + std::to_string(host.localAddress().port);
}

// Returns once the attempt has begun, not once it is connected. The outcome comes as an event, and
// both this endpoint and the host must be polled for it.
std::unique_ptr<MessageEndpoint> connectTo(const MessageEndpoint& host, NetLimits limits = {}) {
    EndpointOpen client = connectEnet(addressOf(host), limits);
    EXPECT_TRUE(client.endpoint) << client.error;
    return std::move(client.endpoint);
}

// A message whose bytes say which one it is.
std::vector<uint8_t> numbered(int n, size_t size) {
    // Byte i is n * 31 + i * 7 cut to eight bits: message 3 starts 93, 100, 107. A lost, swapped
    // or shifted piece therefore shows up when whole messages are compared. Size 0 gives an empty
    // message, which is also sent.
    std::vector<uint8_t> m(size);
    for (size_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>(n * 31 + i * 7);
    return m;
}

TEST(NetAddressText, OnlyNumericAddressesAndPortsRead) {
    struct Case {
        const char* text;
        bool portAlone;
        bool ok;
        uint32_t ip;
        uint16_t port;
    };
    for (const Case& c : {
             Case{"192.168.1.20:47800", false, true, 0xC0A80114, 47800},
             Case{" 127.0.0.1:1 ", false, true, 0x7F000001, 1},
             Case{"10.0.0.255:65535", false, true, 0x0A0000FF, 65535},
             Case{"47800", true, true, 0, 47800},              // a listener on every address
             Case{":0", true, true, 0, 0},                     // the system picks the port
             Case{"127.0.0.1:0", true, true, 0x7F000001, 0},
             Case{"47800", false, false, 0, 0},                // a joiner needs the address
             Case{"127.0.0.1:0", false, false, 0, 0},          // ... and a real port
             Case{"localhost:47800", false, false, 0, 0},      // no name look-ups
             Case{"256.1.1.1:47800", false, false, 0, 0},
             Case{"1.2.3:47800", false, false, 0, 0},
             Case{"1.2.3.4.5:47800", false, false, 0, 0},
             Case{"1..3.4:47800", false, false, 0, 0},
             Case{"1.2.3.4:65536", false, false, 0, 0},
             Case{"1.2.3.4:-1", false, false, 0, 0},
             Case{"1.2.3.4:", false, false, 0, 0},
             Case{"1.2.3.4:47800x", false, false, 0, 0},
             Case{"0x7f.0.0.1:47800", false, false, 0, 0},
             Case{"", true, false, 0, 0},
         }) {
        const AddressParse p = parseAddress(c.text, c.portAlone);
        // An assertion that stops the test, because the checks below dereference the address and
        // may do so only when it is there.
        ASSERT_EQ(p.address.has_value(), c.ok) << c.text << ": " << p.error;
        if (c.ok) {
            EXPECT_EQ(p.address->ip, c.ip) << c.text;
            EXPECT_EQ(p.address->port, c.port) << c.text;
        } else {
            EXPECT_FALSE(p.error.empty()) << c.text;
        }
    }
    // The way back: address and port turn into the same text that the first row reads.
    EXPECT_EQ(formatAddress({0xC0A80114, 47800}), "192.168.1.20:47800");
}

TEST(EnetEndpoint, OpeningRefusesBadAddressesAndABusyPortWithALine) {
    EXPECT_FALSE(connectEnet("localhost:47800").endpoint);
    EXPECT_NE(connectEnet("localhost:47800").error, "");
    // A bare port is allowed for a listener, but 99999 is above 65535.
    EXPECT_FALSE(listenEnet("99999").endpoint);
    // This host has to stay open while the second one tries, or the port would be free again.
    auto host = listenOnLoopback();
    const EndpointOpen second = listenEnet(addressOf(*host));
    EXPECT_FALSE(second.endpoint);
    // Only the start of the line is compared, because the port differs from run to run.
    EXPECT_NE(second.error.find("cannot listen on 127.0.0.1:"), std::string::npos) << second.error;
}

TEST(EnetEndpoint, WholeMessagesArriveInOrderBothWays) {
    auto host = listenOnLoopback();
    auto client = connectTo(*host);
    Loop loop;
    const size_t h = loop.add(*host), c = loop.add(*client);
    // Each side reports the connection from its own poll, possibly in different rounds, so the
    // wait covers both.
    ASSERT_TRUE(loop.until([&] { return count(loop.of(h), NetEvent::Type::Connected) == 1 &&
                                        count(loop.of(c), NetEvent::Type::Connected) == 1; }));
    // Ids belong to the endpoint that gave them: atHost is the client as the host knows it,
    // atClient the host as the client knows it. Connected is the first event on either side, hence
    // index 0.
    const PeerId atHost = loop.of(h)[0].peer, atClient = loop.of(c)[0].peer;
    EXPECT_EQ(host->peers(), std::vector<PeerId>{atHost});
    EXPECT_EQ(client->peerAddress(atClient), addressOf(*host));
    // rfind with position 0 tests for a prefix. The client's own port is chosen by the system, so
    // it cannot be compared.
    EXPECT_EQ(host->peerAddress(atHost).rfind("127.0.0.1:", 0), 0u) << host->peerAddress(atHost);

    // Sizes from empty to the limit, several split across datagrams by ENet.
    const size_t sizes[] = {0, 1, 4, 300, 1399, 1400, 1401, 3000, 4096};
    std::vector<std::vector<uint8_t>> up, down;
    // Each of the nine sizes goes ten times in each direction. The offset of 4 mixes them: at i =
    // 0 the client sends 0 bytes while the host sends 1399. No poll runs inside the loop, so all
    // 180 messages are accepted before the endpoints are next serviced.
    for (int i = 0; i < 90; ++i) {
        up.push_back(numbered(i, sizes[i % 9]));
        down.push_back(numbered(1000 + i, sizes[(i + 4) % 9]));
        ASSERT_EQ(client->send(atClient, up.back()), SendResult::Sent);
        ASSERT_EQ(host->send(atHost, down.back()), SendResult::Sent);
    }
    // The wait looks at counts only. Comparing the whole lists afterwards checks contents, order
    // and message boundaries together.
    ASSERT_TRUE(loop.until([&] { return messages(loop.of(h)).size() == up.size() &&
                                        messages(loop.of(c)).size() == down.size(); }));
    EXPECT_EQ(messages(loop.of(h)), up);
    EXPECT_EQ(messages(loop.of(c)), down);
    for (const NetEvent& e : loop.of(h)) EXPECT_EQ(e.peer, atHost);
    EXPECT_EQ(disconnect(loop.of(h)), nullptr);
}

// The size limit belongs to each endpoint and is not agreed between them, so one side can send
// what the other will not take. Both checks are reached here, the one before sending and the one
// on arrival.
TEST(EnetEndpoint, AMessageOverTheLimitIsRefusedOnSendingAndDropsTheSenderOnArrival) {
    ListenOptions small;
    small.limits.maxMessageBytes = 2000;
    auto host = listenOnLoopback(small);
    NetLimits large;
    // The larger allowance makes the client's own send accept 2001 bytes below, so it is the
    // host's check on arrival that decides.
    large.maxMessageBytes = 8000;
    auto client = connectTo(*host, large);
    Loop loop;
    const size_t h = loop.add(*host), c = loop.add(*client);
    ASSERT_TRUE(loop.until([&] { return count(loop.of(h), NetEvent::Type::Connected) == 1 &&
                                        count(loop.of(c), NetEvent::Type::Connected) == 1; }));
    const PeerId atHost = loop.of(h)[0].peer, atClient = loop.of(c)[0].peer;

    // Our own side never sends one: refused, and the connection goes on.
    EXPECT_EQ(host->send(atHost, numbered(1, 2001)), SendResult::TooLarge);
    EXPECT_EQ(host->send(atHost, numbered(2, 2000)), SendResult::Sent);
    // The first message to arrive must be number 2 at exactly 2000 bytes, which shows that the
    // refused number 1 was never queued.
    ASSERT_TRUE(loop.until([&] { return messages(loop.of(c)).size() == 1; }));
    EXPECT_EQ(messages(loop.of(c))[0], numbered(2, 2000));

    // A peer that allows itself more is dropped by the host at the first one, and told why.
    ASSERT_EQ(client->send(atClient, numbered(3, 2000)), SendResult::Sent);
    ASSERT_EQ(client->send(atClient, numbered(4, 2001)), SendResult::Sent);
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(h)) && disconnect(loop.of(c)); }));
    EXPECT_EQ(disconnect(loop.of(h))->reason, CloseReason::Oversized);
    EXPECT_EQ(disconnect(loop.of(c))->reason, CloseReason::Oversized);
    // The message at exactly the limit, sent just before the oversized one, is still delivered;
    // the oversized one is not.
    EXPECT_EQ(messages(loop.of(h)), std::vector<std::vector<uint8_t>>{numbered(3, 2000)});
    EXPECT_TRUE(host->peers().empty());
    // The id of a dropped peer stays unusable: sending to it reports NotConnected.
    EXPECT_EQ(host->send(atHost, numbered(5, 10)), SendResult::NotConnected);
}

TEST(EnetEndpoint, AFullHostRefusesTheNextPeerAndKeepsItsOwn) {
    ListenOptions two;
    two.maxPeers = 2;
    auto host = listenOnLoopback(two);
    auto first = connectTo(*host), second = connectTo(*host);
    Loop loop;
    const size_t h = loop.add(*host), a = loop.add(*first), b = loop.add(*second);
    ASSERT_TRUE(loop.until([&] { return count(loop.of(h), NetEvent::Type::Connected) == 2; }));

    // Started only after the host has reported two peers, so both seats are surely taken. Opening
    // the endpoint still succeeds; the refusal comes later as a disconnect event.
    auto third = connectTo(*host);
    const size_t t = loop.add(*third);
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(t)) != nullptr; }));
    EXPECT_EQ(disconnect(loop.of(t))->reason, CloseReason::HostFull);
    EXPECT_EQ(count(loop.of(h), NetEvent::Type::Connected), 2u);  // the host never reported it
    EXPECT_EQ(host->peers().size(), 2u);

    // Its players are still there.
    ASSERT_EQ(count(loop.of(b), NetEvent::Type::Connected), 1u);
    ASSERT_EQ(second->send(loop.of(b)[0].peer, numbered(7, 20)), SendResult::Sent);
    ASSERT_TRUE(loop.until([&] { return messages(loop.of(h)).size() == 1; }));
    EXPECT_EQ(disconnect(loop.of(a)), nullptr);
    EXPECT_EQ(disconnect(loop.of(h)), nullptr);
}

TEST(EnetEndpoint, APeerThatFloodsIsDropped) {
    ListenOptions options;
    // Only the host is given this limit. The client keeps its defaults and must be able to send
    // everything, so the dropping is the host's doing.
    options.limits.maxMessagesPerSecond = 50;
    auto host = listenOnLoopback(options);
    auto client = connectTo(*host);
    Loop loop;
    const size_t h = loop.add(*host), c = loop.add(*client);
    ASSERT_TRUE(loop.until([&] { return count(loop.of(c), NetEvent::Type::Connected) == 1 &&
                                        count(loop.of(h), NetEvent::Type::Connected) == 1; }));
    const PeerId atClient = loop.of(c)[0].peer;

    // A burst within the limit is fine.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(client->send(atClient, numbered(i, 8)), SendResult::Sent);
    ASSERT_TRUE(loop.until([&] { return messages(loop.of(h)).size() == 40; }));
    EXPECT_EQ(disconnect(loop.of(h)), nullptr);

    // All 500 are queued before the next poll, so they reach the host far faster than 50 a second.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(client->send(atClient, numbered(i, 8)), SendResult::Sent);
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(h)) && disconnect(loop.of(c)); }));
    EXPECT_EQ(disconnect(loop.of(h))->reason, CloseReason::Flooded);
    EXPECT_EQ(disconnect(loop.of(c))->reason, CloseReason::Flooded);
    // The 40 of the first burst were delivered, and fewer than 100 of the flood may follow before
    // the drop. The bound is loose because the exact number depends on timing.
    EXPECT_LT(messages(loop.of(h)).size(), 40u + 100u);
}

// Who closed decides the reason: the side that called close sees Closed, the other PeerClosed. The
// test closes once from each end.
TEST(EnetEndpoint, CloseDeliversWhatWasSentAndTheHostTakesTheNextPlayer) {
    auto host = listenOnLoopback();  // one peer at a time
    auto client = connectTo(*host);
    Loop loop;
    const size_t h = loop.add(*host), c = loop.add(*client);
    ASSERT_TRUE(loop.until([&] { return count(loop.of(c), NetEvent::Type::Connected) == 1 &&
                                        count(loop.of(h), NetEvent::Type::Connected) == 1; }));
    const PeerId first = loop.of(h)[0].peer;
    const PeerId atClient = loop.of(c)[0].peer;

    // The last words arrive before the close.
    ASSERT_EQ(client->send(atClient, numbered(1, 3000)), SendResult::Sent);
    // Called with 3000 bytes still waiting to go, so close must let queued messages out first. Its
    // own disconnect event comes only from later polls.
    client->close(atClient);
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(h)) && disconnect(loop.of(c)); }));
    EXPECT_EQ(messages(loop.of(h)), std::vector<std::vector<uint8_t>>{numbered(1, 3000)});
    EXPECT_EQ(loop.of(h).back().type, NetEvent::Type::Disconnected);
    EXPECT_EQ(disconnect(loop.of(h))->reason, CloseReason::PeerClosed);
    EXPECT_EQ(disconnect(loop.of(c))->reason, CloseReason::Closed);
    EXPECT_TRUE(host->peers().empty());

    // The seat is free again: the same player reconnects, under a new id.
    loop.sides.pop_back();
    // Assigning destroys the old endpoint, so its Side, which holds a plain pointer, had to leave
    // the loop first. It was the last entry, so the host's index still holds.
    client = connectTo(*host);
    // Without this the old Connected event would be counted with the new one, and index 0 would
    // give the old id.
    loop.of(h).clear();
    const size_t again = loop.add(*client);
    ASSERT_TRUE(loop.until([&] { return count(loop.of(again), NetEvent::Type::Connected) == 1 &&
                                        count(loop.of(h), NetEvent::Type::Connected) == 1; }));
    const PeerId second = loop.of(h)[0].peer;
    EXPECT_NE(second, first);
    // The old id must not reach the new player in the same seat.
    EXPECT_EQ(host->send(first, numbered(2, 5)), SendResult::NotConnected);

    // And this time the host closes.
    host->close(second);
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(again)) && disconnect(loop.of(h)); }));
    EXPECT_EQ(disconnect(loop.of(again))->reason, CloseReason::PeerClosed);
    EXPECT_EQ(disconnect(loop.of(h))->reason, CloseReason::Closed);
}

TEST(EnetEndpoint, NoAnswerEndsTheAttemptWithinTheTimeLimit) {
    // A socket that never answers holds the port.
    ASSERT_EQ(enet_initialize(), 0);
    ENetSocket silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress any{ENET_HOST_TO_NET_32(0x7F000001), 0};
    ASSERT_EQ(enet_socket_bind(silent, &any), 0);
    // Port 0 was asked for, so the port really given has to be read back.
    ENetAddress bound{};
    ASSERT_EQ(enet_socket_get_address(silent, &bound), 0);

    NetLimits quick;
    quick.timeoutMs = 300;
    EndpointOpen client = connectEnet("127.0.0.1:" + std::to_string(bound.port), quick);
    ASSERT_TRUE(client.endpoint) << client.error;
    Loop loop;
    const size_t c = loop.add(*client.endpoint);
    // No poll has run yet and nobody has answered, so sending is refused, not queued for later.
    EXPECT_EQ(client.endpoint->send(1, numbered(1, 4)), SendResult::NotConnected);
    // Four seconds is far more than the 300 ms limit. Failing before any connection gives
    // ConnectFailed, where an established peer that goes quiet gives Lost.
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(c)) != nullptr; }, 4000ms));
    EXPECT_EQ(disconnect(loop.of(c))->reason, CloseReason::ConnectFailed);
    EXPECT_EQ(count(loop.of(c), NetEvent::Type::Connected), 0u);
    enet_socket_destroy(silent);
}

TEST(EnetEndpoint, EmptyDatagramsDoNotHoldUpAConnection) {
    auto host = listenOnLoopback();
    ENetSocket junk = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress to{ENET_HOST_TO_NET_32(0x7F000001), host->localAddress().port};
    ENetBuffer nothing{nullptr, 0};
    // These wait in the host's socket before the client sends its first packet, so the connection
    // request stands behind them.
    for (int i = 0; i < 300; ++i) enet_socket_send(junk, &to, &nothing, 1);
    auto client = connectTo(*host);
    Loop loop;
    const size_t h = loop.add(*host), c = loop.add(*client);
    int polls = 0;
    // The condition runs once a round, so this counts how often the host was polled.
    ASSERT_TRUE(loop.until([&] {
        ++polls;
        return count(loop.of(h), NetEvent::Type::Connected) == 1 && count(loop.of(c), NetEvent::Type::Connected) == 1;
    }));
    EXPECT_LT(polls, 50);  // reading one empty datagram a poll would take 300
    enet_socket_destroy(junk);
}

// A peer speaking raw ENet, to do what our endpoint never does.
struct RawPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    // One peer, two channels and no bandwidth limits. The connect is only queued here; nothing
    // goes out until service runs.
    explicit RawPeer(uint16_t port) {
        host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress to{ENET_HOST_TO_NET_32(0x7F000001), port};
        peer = enet_host_connect(host, &to, 2, 0);
    }
    // Destroying the host frees its peer too and sends no goodbye.
    ~RawPeer() { enet_host_destroy(host); }
    // Never blocks, as the wait is 0. ENet also sends its acknowledgements and pings in here, so a
    // raw peer goes silent simply by not being serviced. Received packets belong to the caller and
    // must be destroyed.
    void service() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
};

TEST(EnetEndpoint, APeerOutsideTheReliableChannelOrGoneSilentIsDropped) {
    ListenOptions options;
    options.maxPeers = 2;
    options.limits.timeoutMs = 400;
    auto host = listenOnLoopback(options);
    RawPeer sloppy(host->localAddress().port), silent(host->localAddress().port);
    Loop loop;
    const size_t h = loop.add(*host);
    // The loop polls only our endpoints, so the raw peers are serviced inside the condition.
    ASSERT_TRUE(loop.until([&] {
        sloppy.service();
        silent.service();
        return count(loop.of(h), NetEvent::Type::Connected) == 2;
    }));
    const uint8_t byte = 1;
    // The packet lacks the reliable flag. It is queued here and leaves with the next service, and
    // ENet owns it once the send succeeds.
    enet_peer_send(sloppy.peer, 0, enet_packet_create(&byte, 1, ENET_PACKET_FLAG_UNSEQUENCED));
    std::vector<CloseReason> reasons;
    ASSERT_TRUE(loop.until([&] {
        sloppy.service();  // `silent` stops answering
        return count(loop.of(h), NetEvent::Type::Disconnected) == 2;
    }));
    for (const NetEvent& e : loop.of(h))
        if (e.type == NetEvent::Type::Disconnected) reasons.push_back(e.reason);
    // The order is fixed by timing: the stray packet is judged when it arrives, while silence
    // takes about 400 ms to become a loss.
    EXPECT_EQ(reasons, (std::vector<CloseReason>{CloseReason::Misbehaved, CloseReason::Lost}));
    EXPECT_EQ(messages(loop.of(h)).size(), 0u);
}

TEST(EnetEndpoint, APeerSilentForItsTimeLimitIsLostThenNotSeveralSecondsLater) {
    // ENet's own resends back off, and alone it would call this peer lost only after 3.5 s.
    ListenOptions options;
    options.limits.timeoutMs = 1500;
    auto host = listenOnLoopback(options);
    RawPeer silent(host->localAddress().port);
    Loop loop;
    const size_t h = loop.add(*host);
    ASSERT_TRUE(loop.until([&] {
        silent.service();
        return count(loop.of(h), NetEvent::Type::Connected) == 1;
    }));
    // The silent peer was last serviced in the round that just ended, so its silence starts about
    // here.
    const auto from = std::chrono::steady_clock::now();
    ASSERT_TRUE(loop.until([&] { return disconnect(loop.of(h)) != nullptr; }, 5000ms));
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    EXPECT_EQ(disconnect(loop.of(h))->reason, CloseReason::Lost);
    // The lower bound is a little under 1.5 s because the peer may last have been heard shortly
    // before the clock started. The upper one leaves room for a slow machine yet stays well below
    // 3.5 s.
    EXPECT_GE(after, 1.3);
    EXPECT_LE(after, 2.0);
}

}  // namespace
}  // namespace fb::net
