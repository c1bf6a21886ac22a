// The online session's handshake and message rules on real ENet sockets on loopback: a host
// session in this process, and scripted peers (or a joining session) talking to it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "online/OnlineSession.h"
#include "tests/online/RawPeer.h"

namespace fb::online::test {
namespace {

// Runs a host session against scripted peers, and later against a joining session, checking both
// ends: the messages a peer receives, and the events and notice lines the session gives its owner.
// Both ends live on the test's thread and move when polled, so each wait goes through until with a
// step that polls the ends taking part. A typical test connects a peer, sends a HELLO, waits for
// WELCOME or a close, then compares what was collected. Leaving one end out of the step would
// stall the exchange until the wait times out.
const std::string kCode = "K7M2PQ";

// Owns a host session with everything it has reported so far. The notice callback holds this
// object's address, so a Host must stay where it was built. The session is declared last and
// therefore destroyed first, while the lines it may write to still exist.
struct Host {
    std::vector<std::string> lines;
    std::vector<SessionEvent> events;
    std::unique_ptr<OnlineSession> session;

    explicit Host(double graceSeconds = 30.0, bool aimGuide = false) {
        SessionOptions o;
        o.role = Role::Host;
        // Port 0 lets the system pick a free port, so tests do not collide; peers take the real
        // one from listenAddress.
        o.address = "127.0.0.1:0";
        o.code = kCode;
        o.playerName = "Hana";
        o.match = {{3, 14}, {2, 4}, 3, 99, aimGuide};
        o.helloSeconds = 0.5;
        o.graceSeconds = graceSeconds;
        o.notice = [this](const std::string& l) { lines.push_back(l); };
        session = std::make_unique<OnlineSession>(std::move(o));
        // One poll comes before the address is checked, as tests connect to it straight after
        // construction.
        session->poll(steadySeconds());
        EXPECT_FALSE(session->listenAddress().empty()) << session->failure();
    }
    void poll() {
        // Events are taken from the session and appended here, so count covers the whole life of
        // this Host, not just the latest poll.
        session->poll(steadySeconds());
        for (SessionEvent& e : session->takeEvents()) events.push_back(std::move(e));
    }
    std::string address() const { return session->listenAddress(); }
    // Matches a fragment anywhere in a line, over all lines kept since the last clear.
    bool said(const std::string& fragment) const {
        for (const std::string& l : lines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
    size_t count(SessionEvent::Type t) const {
        size_t n = 0;
        for (const SessionEvent& e : events) n += e.type == t;
        return n;
    }
};

// Connects a raw peer and waits until the host has it.
std::unique_ptr<RawPeer> connect(Host& host) {
    // Waiting for the connection matters: RawPeer has no peer id to send to before it, and its
    // sendBytes asserts on that.
    auto peer = std::make_unique<RawPeer>(host.address());
    EXPECT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return peer->connected(); }));
    return peer;
}

// Encoded form of a message, for tests that damage the bytes before sending. The encoder's error
// text is dropped, so use it with messages known to encode.
std::vector<uint8_t> bytesOf(const Message& m) { return encodeMessage(m).bytes; }

TEST(OnlineSession, EveryWrongStartIsRefusedWithItsReasonAndTheHostWaitsOn) {
    Host host;
    const SessionToken token = newSessionToken();
    Hello otherBuild = helloFor(kCode, token);
    otherBuild.buildId = "0.0.9+feedface other";
    Hello rejoin = helloFor(kCode, token);
    rejoin.lastTurnSeen = 5;
    std::vector<uint8_t> otherVersion = bytesOf(helloFor(kCode, token));
    // The first byte holds the protocol version. The rest stays a well-formed HELLO with the right
    // code, so the version alone can be the cause of the refusal.
    otherVersion[0] = kProtocolVersion + 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        RefuseReason reason;
        std::string hostSays;
    };
    const Case cases[] = {
        {"a wrong code", bytesOf(helloFor("ZZZZZZ", token)), RefuseReason::WrongCode, "wrong match code ZZZZZZ"},
        {"another build", bytesOf(otherBuild), RefuseReason::WrongBuild,
         "The other player has a different version of Flickball (0.0.9+feedface other)."},
        {"another protocol version", otherVersion, RefuseReason::WrongBuild,
         "protocol version " + std::to_string(kProtocolVersion + 1)},
        {"a SHOT before HELLO", bytesOf(Shot{1, 5, 0, 900, 0}), RefuseReason::Malformed, "a SHOT before its HELLO"},
        {"bytes that are no message", {1, 2, 3}, RefuseReason::Malformed, "shorter than a header"},
        {"a rejoin to a match it never had", bytesOf(rejoin), RefuseReason::UnknownSession, "never had"},
    };
    // The same host serves all the cases, so each refusal must leave it able to take the next
    // connection.
    for (const Case& c : cases) {
        // Without this, a line left by an earlier case could satisfy the check for a later one.
        host.lines.clear();
        auto peer = connect(host);
        peer->sendBytes(c.bytes);
        // Waits for the close rather than for the refusal, so the lookup below also proves that
        // the reason arrived before the connection ended.
        ASSERT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return peer->closed(); })) << c.what;
        const Refused* refused = peer->find<Refused>();
        ASSERT_NE(refused, nullptr) << c.what;
        EXPECT_EQ(refused->reason, c.reason) << c.what;
        // The detail names the host's own build, not the one the peer sent, so the refused side
        // can show which version it met.
        if (c.reason == RefuseReason::WrongBuild) EXPECT_EQ(refused->detail, sessionBuildId()) << c.what;
        EXPECT_TRUE(host.said(c.hostSays)) << c.what << ": " << (host.lines.empty() ? "" : host.lines.back());
        EXPECT_FALSE(host.session->begun()) << c.what;
    }
    // A connection that never says HELLO is closed.
    auto silent = connect(host);
    // The host's HELLO limit is 0.5 seconds, so 3 seconds leaves ample room.
    EXPECT_TRUE(until([&] { host.poll(); silent->poll(); }, [&] { return silent->closed(); }, 3.0));
    EXPECT_TRUE(host.said("sent no HELLO"));

    // After all that, a good HELLO still gets the match, with the joiner's own team and formation.
    auto good = connect(host);
    Hello hello = helloFor(kCode, token, "Jo");
    hello.choice = SideChoice{27, 1};
    good->send(hello);
    ASSERT_TRUE(until([&] { host.poll(); good->poll(); }, [&] { return good->find<Welcome>() != nullptr; }));
    const Welcome& w = *good->find<Welcome>();
    EXPECT_EQ(w.side, 1);
    EXPECT_EQ(w.hostName, "Hana");
    // Index 0 keeps the host's picks and index 1 takes the joiner's: teams {3, 14} become {3, 27},
    // formations {2, 4} become {2, 1}. The 3 and 99 pass through unchanged.
    EXPECT_EQ(w.settings, (MatchSettings{{3, 27}, {2, 1}, 3, 99}));
    EXPECT_FALSE(w.resume);
    // One Begin in total also shows that none of the refused peers started a match.
    EXPECT_EQ(host.count(SessionEvent::Type::Begin), 1u);
    EXPECT_EQ(host.session->peerName(), "Jo");
}

// The aim guide shows in an online match only when both players chose it for every match: the
// host's WELCOME says whether, for both machines.
TEST(OnlineSession, TheAimGuideIsOnlyWhereBothPlayersChoseIt) {
    struct Case {
        bool host;
        std::optional<bool> joiner;  // none: a HELLO without a side of its own
        bool shown;
    };
    // The expected value is the logical AND of both choices, with a HELLO that brings no side
    // counting as a no.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                          Case{false, false, false}, Case{true, std::nullopt, false}}) {
        SCOPED_TRACE(std::to_string(c.host) + " / " + (c.joiner ? std::to_string(*c.joiner) : "none"));
        // A fresh host for each case, since a begun match would refuse a new player.
        Host host(30.0, c.host);
        auto peer = connect(host);
        Hello hello = helloFor(kCode, newSessionToken(), "Jo");
        if (c.joiner) hello.choice = SideChoice{1, 2, *c.joiner};
        peer->send(hello);
        ASSERT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return peer->find<Welcome>() != nullptr; }));
        EXPECT_EQ(peer->find<Welcome>()->settings.aimGuide, c.shown);
        // The host must apply the same answer it sent, or the two machines would show different
        // things.
        EXPECT_EQ(host.session->settings().aimGuide, c.shown);
    }
}

TEST(OnlineSession, AThirdPlayerIsRefusedAndTheSamePlayerAgainTakesOverWithTheResumePoint) {
    Host host;
    const SessionToken token = newSessionToken();
    auto first = connect(host);
    first->send(helloFor(kCode, token, "Jo"));
    ASSERT_TRUE(until([&] { host.poll(); first->poll(); }, [&] { return first->find<Welcome>() != nullptr; }));

    auto third = connect(host);
    // A new token marks a different player. The same token further down is what makes a connection
    // count as Jo returning.
    third->send(helloFor(kCode, newSessionToken(), "Kim"));
    ASSERT_TRUE(until([&] { host.poll(); third->poll(); }, [&] { return third->closed(); }));
    ASSERT_NE(third->find<Refused>(), nullptr);
    EXPECT_EQ(third->find<Refused>()->reason, RefuseReason::MatchFull);
    EXPECT_TRUE(host.said("the match already has two players"));
    EXPECT_TRUE(first->connected());

    // The match has gone on to turn 4, whose shot the host has.
    Snapshot at;
    at.turn = 4;
    at.bodies = {{0, 1.0f, 2.0f, 0.0f}};
    const Shot shot{4, 30, 2, 1024, -512};
    // The host hands over the table at turn 4 and the shot already taken in it; a returning player
    // gets the table inside WELCOME and the shot as a message of its own.
    host.session->setResumePoint(at, {shot});
    auto again = connect(host);
    Hello back = helloFor(kCode, token, "Jo");
    back.lastTurnSeen = 4;
    again->send(back);
    // The first peer is polled too, because it has to receive its SUPERSEDED and notice the close.
    ASSERT_TRUE(until([&] { host.poll(); first->poll(); again->poll(); },
                      [&] { return first->closed() && again->find<Shot>() != nullptr; }));
    EXPECT_NE(first->find<Superseded>(), nullptr);
    ASSERT_NE(again->find<Welcome>(), nullptr);
    EXPECT_EQ(again->find<Welcome>()->resume, at);
    EXPECT_EQ(*again->find<Shot>(), shot);
    EXPECT_TRUE(host.said("connected again"));
    EXPECT_EQ(host.count(SessionEvent::Type::Back), 1u);

    // Messages now come from the new connection; the old one's are gone with it.
    again->send(Hash{4, 77});
    ASSERT_TRUE(until([&] { host.poll(); again->poll(); }, [&] { return host.count(SessionEvent::Type::Message) == 1; }));
    EXPECT_EQ(std::get<Hash>(host.events.back().message), (Hash{4, 77}));
}

TEST(OnlineSession, DuringTheMatchWhatHasNoPlaceInItIsRefusedWithALineAndTheRestComesThrough) {
    Host host;
    auto peer = connect(host);
    peer->send(helloFor(kCode, newSessionToken(), "Jo"));
    ASSERT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return peer->find<Welcome>() != nullptr; }));
    std::vector<uint8_t> cut = bytesOf(Shot{1, 2, 3, 4, 5});
    // Dropping one byte leaves a header that promises 17 bytes with 16 behind it.
    cut.pop_back();
    peer->sendBytes(cut);
    peer->send(helloFor(kCode, newSessionToken(), "Jo"));
    peer->send(Resync{Snapshot{}});
    peer->send(Superseded{});
    peer->send(Shot{2, 40, 1, 2000, 300});
    ASSERT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return host.count(SessionEvent::Type::Message) == 1; }));
    // Were one of the four bad messages passed on, the count would go past 1 or the last event
    // would not be this shot.
    EXPECT_EQ(std::get<Shot>(host.events.back().message), (Shot{2, 40, 1, 2000, 300}));
    for (const char* line : {"refused a message from Jo: SHOT says 17 bytes follow, 16 do",
                             "refused a HELLO from Jo: the match has begun", "refused a RESYNC from Jo: only the host",
                             "refused a SUPERSEDED from Jo: only the host"})
        EXPECT_TRUE(host.said(line)) << line;
    EXPECT_TRUE(peer->connected());  // the match goes on
}

TEST(OnlineSession, AJoinerAwayForTheWholeGraceIsGoneAndCannotComeBackAfterwards) {
    // A short grace lets the test see it run out without a long wait.
    Host host(0.4);
    const SessionToken token = newSessionToken();
    {
        auto peer = connect(host);
        peer->send(helloFor(kCode, token, "Jo"));
        ASSERT_TRUE(until([&] { host.poll(); peer->poll(); }, [&] { return peer->find<Welcome>() != nullptr; }));
    }  // the joiner's connection closes
    ASSERT_TRUE(until([&] { host.poll(); }, [&] { return host.count(SessionEvent::Type::Away) == 1; }));
    EXPECT_GE(host.session->awaySeconds(steadySeconds()), 0.0);
    ASSERT_TRUE(until([&] { host.poll(); }, [&] { return host.count(SessionEvent::Type::GraceOver) == 1; }));
    auto late = connect(host);
    Hello back = helloFor(kCode, token, "Jo");
    // Right token and a turn already seen, yet after the grace the answer is the same as for a
    // match the host never had.
    back.lastTurnSeen = 3;
    late->send(back);
    ASSERT_TRUE(until([&] { host.poll(); late->poll(); }, [&] { return late->closed(); }));
    ASSERT_NE(late->find<Refused>(), nullptr);
    EXPECT_EQ(late->find<Refused>()->reason, RefuseReason::UnknownSession);
}

// A joining session against the host session: what the player is told.
struct Joiner {
    std::vector<std::string> lines;
    std::unique_ptr<OnlineSession> session;
    Joiner(const std::string& address, const std::string& code, const std::string& build = sessionBuildId()) {
        SessionOptions o;
        o.role = Role::Join;
        o.address = address;
        o.code = code;
        o.playerName = "Jo";
        o.buildId = build;
        o.token = newSessionToken();
        // Keeps the unanswered case well inside the 5 seconds that until allows by default.
        o.limits.timeoutMs = 500;
        o.notice = [this](const std::string& l) { lines.push_back(l); };
        session = std::make_unique<OnlineSession>(std::move(o));
    }
};

TEST(OnlineSession, AJoinerIsToldWhyNothingIsPlayed) {
    Host host;
    struct Case {
        std::string address, code, build, says;
    } cases[] = {
        {host.address(), "ZZZZZZ", sessionBuildId(), "the host refused: wrong match code"},
        {host.address(), kCode, "0.0.9 other", "The other player has a different version of Flickball (" + sessionBuildId() + ")."},
        {"127.0.0.1:9", kCode, sessionBuildId(), "no answer from 127.0.0.1:9"},
    };
    for (const Case& c : cases) {
        Joiner j(c.address, c.code, c.build);
        // The host is polled as well, since it must answer the first two cases; the third address
        // is not the host's, and that joiner has to fail by itself.
        ASSERT_TRUE(until([&] { host.poll(); j.session->poll(steadySeconds()); }, [&] { return j.session->failed(); }))
            << c.says;
        EXPECT_EQ(j.session->failure(), c.says);
        ASSERT_FALSE(j.lines.empty());
        // The last notice and the failure text must agree, so the player reads the same reason in
        // both places.
        EXPECT_EQ(j.lines.back(), c.says);
        EXPECT_FALSE(j.session->begun());
    }
    // The right code and build: both sides begin, each knowing the other's name and its side.
    Joiner j(host.address(), kCode);
    // Still the host that refused the joiners above, now waiting for both ends to begin, which
    // need not happen in the same step.
    ASSERT_TRUE(until([&] { host.poll(); j.session->poll(steadySeconds()); },
                      [&] { return j.session->begun() && host.session->begun(); }));
    EXPECT_EQ(j.session->peerName(), "Hana");
    EXPECT_EQ(j.session->localSide(), 1);
    EXPECT_EQ(host.session->localSide(), 0);
    EXPECT_EQ(j.session->settings(), host.session->settings());
}

}  // namespace
}  // namespace fb::online::test
