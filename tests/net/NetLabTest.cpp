// The network-fault lab measured with the game's own transport: the echo peer (tests/net/peer/)
// listens on the host side, this test connects from the join side in process, and each fault is
// checked by what crosses the link: round trips under delay and jitter, every message once and in
// order under loss, silence during a partition and delivery after it heals, a peer SIGKILLed by
// its own pid and started again. Traffic stays inside the lab's namespaces.
#include "tests/support/NetLab.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include "platform/net/EnetEndpoint.h"

namespace fb::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using net::CloseReason;
using net::NetEvent;

constexpr uint16_t kPort = 47800;

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Waits until the file holds `text`; false after `limit`.
bool waitForText(const std::filesystem::path& file, const std::string& text, std::chrono::milliseconds limit = 5s) {
    const auto end = Clock::now() + limit;
    while (readFile(file).find(text) == std::string::npos) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The join side's end of an echo conversation, in this process: numbered messages out, their
// echoes back, each echo's round trip timed from its send.
class EchoClient {
public:
    EchoClient(NetLab& lab, net::NetLimits limits = {}) : lab_(lab), limits_(limits) { reconnect(); }

    // A new connection attempt (the old endpoint, if any, is dropped without a word).
    void reconnect() {
        endpoint_.reset();
        NetLab::Enter in(lab_, Side::Join);  // the socket is made in the join namespace
        net::EndpointOpen open = net::connectEnet(lab_.address(Side::Host) + ":" + std::to_string(kPort), limits_);
        ASSERT_TRUE(open.endpoint) << open.error;
        endpoint_ = std::move(open.endpoint);
        connected_ = false;
        closed_.reset();
    }

    void send(uint32_t seq) {
        std::vector<uint8_t> m(32, 0);
        for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(seq >> (8 * i));
        sentAt_[seq] = Clock::now();
        ASSERT_EQ(endpoint_->send(peer_, m), net::SendResult::Sent) << "message " << seq << ": " << closedText();
    }

    void poll() {
        std::vector<NetEvent> events;
        endpoint_->poll(events);
        for (NetEvent& e : events) {
            if (e.type == NetEvent::Type::Connected) {
                connected_ = true;
                peer_ = e.peer;
            } else if (e.type == NetEvent::Type::Disconnected) {
                connected_ = false;
                closed_ = e.reason;
            } else if (e.message.size() >= 4) {
                uint32_t seq = 0;
                for (int i = 0; i < 4; ++i) seq |= static_cast<uint32_t>(e.message[i]) << (8 * i);
                echoed_.push_back(seq);
                auto sent = sentAt_.find(seq);
                rtts_.push_back(sent == sentAt_.end() ? -1.0 : msSince(sent->second));
            }
        }
    }

    // Polls every millisecond until `done` holds; false after `limit`.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            poll();
            if (done()) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    // Polls for a while, whatever comes.
    void pollFor(std::chrono::milliseconds span) {
        until([] { return false; }, span);
    }

    bool connected() const { return connected_; }
    const std::optional<CloseReason>& closed() const { return closed_; }
    std::string closedText() const { return closed_ ? net::describe(*closed_) : "still connected"; }
    const std::vector<uint32_t>& echoed() const { return echoed_; }
    const std::vector<double>& rtts() const { return rtts_; }
    void forget() {
        echoed_.clear();
        rtts_.clear();
    }

private:
    NetLab& lab_;
    net::NetLimits limits_;
    std::unique_ptr<net::MessageEndpoint> endpoint_;
    net::PeerId peer_ = 0;
    bool connected_ = false;
    std::optional<CloseReason> closed_;
    std::map<uint32_t, Clock::time_point> sentAt_;
    std::vector<uint32_t> echoed_;
    std::vector<double> rtts_;
};

std::vector<uint32_t> upTo(uint32_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

class NetLabEcho : public NetLabTest {
protected:
    // Starts the echo peer on the host side and waits until it listens; its pid is its own.
    pid_t startPeer(uint32_t silenceTimeoutMs = 10000) {
        const std::filesystem::path out = lab().dir() / ("peer-" + std::to_string(peers_++) + ".out");
        const pid_t pid = lab().spawn(Side::Host, {NET_ECHO_PEER, std::to_string(kPort), std::to_string(silenceTimeoutMs)},
                                      out, 60s);
        EXPECT_TRUE(waitForText(out, "listening")) << readFile(out);
        peerOut_ = out;
        return pid;
    }
    std::string peerOutput() const { return readFile(peerOut_); }

    std::unique_ptr<EchoClient> connect(net::NetLimits limits = {}) {
        auto client = std::make_unique<EchoClient>(lab(), limits);
        EXPECT_TRUE(client->until([&] { return client->connected(); }, 5s)) << peerOutput();
        return client;
    }

private:
    int peers_ = 0;
    std::filesystem::path peerOut_;
};

// The lab is its own small network: programs run inside a side's namespace under their own pid,
// see only that side's interfaces, are held to their time bound, and none of the lab's devices
// shows among this machine's.
TEST_F(NetLabTest, ProgramsRunInsideTheirSideUnderTheirOwnPid) {
    for (const char* device : {"hb", "jb", "hta", "htb", "jta", "jtb", "hbr", "jbr"})
        EXPECT_EQ(if_nametoindex(device), 0u) << device << " is among this machine's interfaces";

    const NetLab::Run run = lab().run(Side::Join, {"/bin/cat", "/proc/net/dev"}, 5s);
    EXPECT_TRUE(run.exit.exited && run.exit.code == 0) << run.exit.describe();
    EXPECT_NE(run.out.find("eth0:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lo:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("hb:"), std::string::npos) << run.out;

    const std::filesystem::path out = lab().dir() / "sleep.out";
    const auto started = Clock::now();
    const pid_t pid = lab().spawn(Side::Host, {"/bin/sleep", "30"}, out, 300ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(lab().inside(pid, Side::Host));
    EXPECT_FALSE(lab().inside(pid, Side::Join));
    // The pid is the program's, not a shell's or a wrapper's.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename(), "sleep");
    const NetLab::Exit e = lab().wait(pid, 10s);
    EXPECT_TRUE(e.timedOut) << e.describe();
    EXPECT_EQ(e.signal, SIGKILL) << e.describe();
    EXPECT_LT(msSince(started), 5000.0);
    EXPECT_FALSE(lab().running(pid));
}

// Round trips through the delay path, set live on one lab: none, 50 +- 20 ms and 150 +- 20 ms
// each way. A packet cannot beat its delay, so the fastest round trip is at least twice the
// smallest delay; the median sits near the set round trip; jitter spreads them.
TEST_F(NetLabEcho, RoundTripFollowsTheDelayAndItsJitter) {
    startPeer();
    auto client = connect();
    ASSERT_TRUE(client->connected());
    struct Case {
        int eachMs, jitterMs;
    };
    const Case cases[] = {
        {0, 0},     // the bare link: under a millisecond, plus polling
        {50, 0},    // 100 ms round trip, no jitter
        {50, 20},   // 100 ms +- 40
        {150, 20},  // 300 ms +- 40
    };
    uint32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.eachMs << " +- " << c.jitterMs << " ms each way");
        lab().setDelay(Side::Join, std::chrono::milliseconds(c.eachMs), std::chrono::milliseconds(c.jitterMs));
        client->pollFor(std::chrono::milliseconds(2 * (c.eachMs + c.jitterMs) + 50));  // what was under way lands
        client->forget();
        const uint32_t first = seq;
        for (int i = 0; i < 30; ++i) {
            client->send(seq++);
            client->pollFor(20ms);
        }
        ASSERT_TRUE(client->until([&] { return client->echoed().size() == 30; }, 5s)) << client->echoed().size();
        EXPECT_EQ(client->echoed().front(), first);
        std::vector<double> rtt = client->rtts();
        std::sort(rtt.begin(), rtt.end());
        const double set = 2.0 * c.eachMs, median = rtt[rtt.size() / 2];
        std::printf("delay %3d +- %2d ms each way: round trip min %.1f median %.1f max %.1f ms\n", c.eachMs,
                    c.jitterMs, rtt.front(), median, rtt.back());
        EXPECT_GE(rtt.front(), 2.0 * (c.eachMs - c.jitterMs) - 1.0);
        EXPECT_GE(median, 0.9 * set);
        EXPECT_LE(median, set + 2.0 * c.jitterMs + 40.0);
        if (c.jitterMs > 0) {
            EXPECT_GE(rtt.back() - rtt.front(), c.jitterMs);
        } else {
            EXPECT_LE(rtt.back() - rtt.front(), 40.0);
        }
    }
    EXPECT_TRUE(client->connected());
}

// 5 % of the packets lost each way: the link really drops them (the counters say so) and ENet
// still delivers every message, once each and in order, both ways.
TEST_F(NetLabEcho, FivePercentLossEachWayLosesNoMessage) {
    startPeer();
    auto client = connect();
    ASSERT_TRUE(client->connected());
    lab().setLoss(5);
    // 50 a second: a lost message holds back the ones after it until it is sent again, and they
    // then arrive together; at 100 a second a stall of 1.2 s would pass the transport's flood
    // limit (120 in a burst) and the peer would drop us.
    constexpr uint32_t kMessages = 150;
    for (uint32_t i = 0; i < kMessages; ++i) {
        client->send(i);
        client->pollFor(20ms);
    }
    ASSERT_TRUE(client->until([&] { return client->echoed().size() >= kMessages; }, 10s))
        << client->echoed().size() << " echoes; " << client->closedText() << "; " << peerOutput();
    client->pollFor(200ms);  // a duplicate would come now
    EXPECT_EQ(client->echoed(), upTo(kMessages));
    EXPECT_GT(lab().dropped(Side::Host), 0u);
    EXPECT_GT(lab().dropped(Side::Join), 0u);
    std::printf("dropped: %llu from the host, %llu from the joiner\n",
                static_cast<unsigned long long>(lab().dropped(Side::Host)),
                static_cast<unsigned long long>(lab().dropped(Side::Join)));
    EXPECT_TRUE(client->connected());
}

// A 2 s partition inside the silence timeout: nothing crosses while it lasts, the connection
// holds, and once it heals every message sent meanwhile arrives, in order.
TEST_F(NetLabEcho, PartitionStopsDeliveryAndHealingResumesIt) {
    startPeer();
    auto client = connect();
    ASSERT_TRUE(client->connected());
    client->send(0);
    ASSERT_TRUE(client->until([&] { return client->echoed().size() == 1; }, 2s));

    lab().partition(true);
    const uint64_t droppedBefore[2] = {lab().dropped(Side::Host), lab().dropped(Side::Join)};
    for (uint32_t i = 1; i <= 10; ++i) {
        client->send(i);
        client->pollFor(200ms);
    }
    EXPECT_EQ(client->echoed().size(), 1u) << "an echo crossed the partition";
    EXPECT_GT(lab().dropped(Side::Join), droppedBefore[1]);
    EXPECT_GT(lab().dropped(Side::Host), droppedBefore[0]);  // the host's keep-alives

    lab().heal();
    const auto healed = Clock::now();
    double firstMs = -1;
    ASSERT_TRUE(client->until(
        [&] {
            if (firstMs < 0 && client->echoed().size() > 1) firstMs = msSince(healed);
            return client->echoed().size() == 11;
        },
        10s))
        << client->echoed().size() << " of 11; " << peerOutput();
    std::printf("after a 2 s partition: first echo %.0f ms, all %.0f ms after healing\n", firstMs, msSince(healed));
    EXPECT_EQ(client->echoed(), upTo(11));
    EXPECT_TRUE(client->connected());
    EXPECT_FALSE(client->closed().has_value());
}

// A partition longer than the silence timeout (1 s here) ends the connection on both sides as
// lost; after the link heals a new connection attempt gets through and echoes again.
TEST_F(NetLabEcho, PartitionPastTheSilenceTimeoutLosesTheConnectionAndReconnects) {
    net::NetLimits limits;
    limits.timeoutMs = 1000;
    startPeer(limits.timeoutMs);
    auto client = connect(limits);
    ASSERT_TRUE(client->connected());

    lab().partition(true);
    client->send(0);
    ASSERT_TRUE(client->until([&] { return client->closed().has_value(); }, 5s));
    EXPECT_EQ(*client->closed(), CloseReason::Lost);
    EXPECT_TRUE(waitForText(lab().dir() / "peer-0.out", "disconnected", 5s)) << peerOutput();
    client->pollFor(500ms);

    lab().heal();
    const auto healed = Clock::now();
    // As a game would: a fresh attempt whenever the last one found no answer.
    client->reconnect();
    ASSERT_TRUE(client->until(
        [&] {
            if (client->closed() == CloseReason::ConnectFailed) client->reconnect();
            return client->connected();
        },
        10s));
    std::printf("reconnected %.0f ms after healing\n", msSince(healed));
    client->send(1);
    ASSERT_TRUE(client->until([&] { return !client->echoed().empty(); }, 2s));
    EXPECT_EQ(client->echoed(), std::vector<uint32_t>{1});
}

// The peer SIGKILLed by its own pid: it dies at once (nothing of its own runs), the joiner finds
// the connection lost, and a peer started again 2 s later takes a new connection.
TEST_F(NetLabEcho, PeerKilledByItsPidAndStartedAgain) {
    net::NetLimits limits;
    limits.timeoutMs = 1000;
    const pid_t first = startPeer(limits.timeoutMs);
    auto client = connect(limits);
    ASSERT_TRUE(client->connected());
    client->send(0);
    ASSERT_TRUE(client->until([&] { return client->echoed().size() == 1; }, 2s));

    ASSERT_TRUE(lab().inside(first, Side::Host));
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(first) + "/exe"),
              std::filesystem::canonical(NET_ECHO_PEER));
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const NetLab::Exit e = lab().wait(first, 5s);
    EXPECT_EQ(e.signal, SIGKILL) << e.describe();
    EXPECT_FALSE(e.timedOut);
    EXPECT_EQ(peerOutput().find("disconnected"), std::string::npos) << "the peer ran code after SIGKILL";

    client->send(1);
    ASSERT_TRUE(client->until([&] { return client->closed().has_value(); }, 5s));
    EXPECT_EQ(*client->closed(), CloseReason::Lost);

    std::this_thread::sleep_for(2s);
    startPeer(limits.timeoutMs);
    client->reconnect();
    ASSERT_TRUE(client->until([&] { return client->connected(); }, 5s));
    client->send(2);
    ASSERT_TRUE(client->until([&] { return client->echoed().size() == 2; }, 2s));
    EXPECT_EQ(client->echoed().back(), 2u);
}

// Pids of the processes whose network namespace is the inode `ns`.
std::vector<pid_t> processesIn(ino_t ns) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (::stat((e.path() / "ns/net").c_str(), &st) == 0 && st.st_ino == ns) out.push_back(std::stoi(name));
    }
    return out;
}

// A run that crashes (here a child with a lab and a delay path, SIGKILLed) leaves its
// namespaces: its helpers die with it, and the next lab removes what is left.
TEST(NetLabCleanup, WhatACrashedRunLeftIsRemovedByTheNextLab) {
    const std::string why = NetLab::missing();
    if (!why.empty()) GTEST_SKIP() << "network-fault lab: " << why;
    int names[2];
    ASSERT_EQ(::pipe2(names, O_CLOEXEC), 0);  // the lab's helpers must not hold it open
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(names[0]);
        try {
            NetLab lab;
            lab.setDelay(Side::Host, 10ms);
            const std::string said = lab.namespaceName(Side::Host) + "\n" + lab.dir().string() + "\n";
            if (::write(names[1], said.data(), said.size()) < 0) _exit(2);
            ::sleep(60);  // until the test kills it; bounded all the same
        } catch (const NetLab::Unavailable& e) {
            const std::string said = std::string("unavailable: ") + e.what() + "\n\n";
            if (::write(names[1], said.data(), said.size()) < 0) _exit(2);
        } catch (...) {
        }
        _exit(3);
    }
    ::close(names[1]);
    // Killed and reaped on every way out of the test.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};
    // Its two lines, or whatever it said before it ended, within 20 s.
    std::string said;
    const auto until = Clock::now() + 20s;
    while (std::count(said.begin(), said.end(), '\n') < 2 && Clock::now() < until) {
        pollfd p{names[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(names[0], chunk, sizeof chunk);
        if (n <= 0) break;
        said.append(chunk, static_cast<size_t>(n));
    }
    ::close(names[0]);
    if (said.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "network-fault lab: " << said.substr(13);
    ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "the child made no lab: " << said;
    const size_t nl = said.find('\n');
    const std::string host = said.substr(0, nl);
    const std::filesystem::path dir = said.substr(nl + 1, said.size() - nl - 2);
    const std::string prefix = host.substr(0, host.size() - std::string("-host").size());
    auto left = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator("/run/netns"))
            if (e.path().filename().string().rfind(prefix + "-", 0) == 0) out.push_back(e.path().filename());
        return out;
    };
    struct stat link {};
    ASSERT_EQ(::stat(("/run/netns/" + prefix + "-link").c_str(), &link), 0);
    EXPECT_EQ(processesIn(link.st_ino).size(), 2u) << "vde_switch and wirefilter";
    EXPECT_EQ(left().size(), 3u) << "the run's host, join and link namespaces";

    // Once it is dead, any lab made from now on (another test's too) may take its leavings.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    reaper.pid = -1;
    const auto end = Clock::now() + 5s;
    while (!processesIn(link.st_ino).empty() && Clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(processesIn(link.st_ino).empty()) << "a helper outlived the crashed run";

    NetLab next;
    EXPECT_TRUE(left().empty());
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace fb::test

namespace fb::test {
namespace {

// A 10 s partition in the middle of an exchange (a message goes out as the link is cut, and one
// every 100 ms after it, or none), under a given silence timeout. Left out of the suite for its
// length: --gtest_also_run_disabled_tests --gtest_filter='*TenSecondPartition*'.
//
// ENet (Debian's 1.3.17) sends an unacknowledged message again after its round-trip timeout,
// doubled at each try without a cap, and ends the connection once the oldest message has gone
// unacknowledged for the silence timeout. So the first try after a 10 s partition heals can come
// up to about 10 s later, and the connection survives for certain only when the silence timeout
// is over twice the partition (plus the first retry's wait, under 0.5 s).
struct PartitionCase {
    uint32_t timeoutMs;
    bool sending;    // a message every 100 ms through the partition, or only the one at the cut
    bool survives;
};

class TenSecondPartition : public NetLabEcho, public testing::WithParamInterface<PartitionCase> {};

TEST_P(TenSecondPartition, DISABLED_EndsOrSurvivesAsTheTimeoutSays) {
    const PartitionCase c = GetParam();
    net::NetLimits limits;
    limits.timeoutMs = c.timeoutMs;
    startPeer(c.timeoutMs);
    auto client = connect(limits);
    ASSERT_TRUE(client->connected());
    uint32_t seq = 0;
    client->send(seq++);
    ASSERT_TRUE(client->until([&] { return client->echoed().size() == 1; }, 2s));
    lab().partition(true);
    const auto cut = Clock::now();
    while (Clock::now() - cut < 10s) {
        if ((c.sending || seq == 1) && client->connected()) client->send(seq++);
        client->pollFor(100ms);
    }
    lab().heal();
    const auto healed = Clock::now();
    const bool back = client->until([&] { return client->closed().has_value() || client->echoed().size() == seq; }, 40s);
    const double resumedMs = msSince(healed);
    client->pollFor(3s);  // a timeout still running would end it now
    std::printf("timeout %u ms, %s: %s %.0f ms after healing (%zu of %u echoed)\n", c.timeoutMs,
                c.sending ? "sending" : "idle", client->closed() ? client->closedText().c_str() : back ? "resumed" : "nothing",
                resumedMs, client->echoed().size(), seq);
    if (c.survives) {
        EXPECT_FALSE(client->closed().has_value()) << client->closedText();
        EXPECT_EQ(client->echoed(), upTo(seq));
    } else {
        EXPECT_EQ(client->closed(), CloseReason::Lost);
    }
}

INSTANTIATE_TEST_SUITE_P(Timeouts, TenSecondPartition,
                         testing::Values(PartitionCase{10000, true, false},  // the transport's default
                                         PartitionCase{22000, false, true},  // over twice the partition
                                         PartitionCase{22000, true, true}),
                         [](const testing::TestParamInfo<PartitionCase>& info) {
                             return "Timeout" + std::to_string(info.param.timeoutMs) + "ms" +
                                    (info.param.sending ? "Sending" : "Idle");
                         });

}  // namespace
}  // namespace fb::test
