/*
 * Runs one side of a two-player match over a connection, as host or as joiner. The caller drives
 * it with poll(), which opens the endpoint, passes network events through handle() and checks the
 * time limits; the results queue up as SessionEvents until takeEvents() collects them. A joiner
 * sends HELLO as soon as it is connected, the host checks it and answers WELCOME or REFUSED, and
 * after that both sides pass match messages through matchMessage(). A lost connection starts a
 * grace period in which the same player, known by the session token, can come back. A failure or
 * leave() ends the polling for good.
 */
#include "online/OnlineSession.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <random>

#include "online/MessageCodec.h"
#include "platform/net/EnetEndpoint.h"
#include "platform/services/BuildId.h"
#include "platform/services/Log.h"

namespace fb::online {
namespace {

// Lower case only, to match tokenFromText(), which turns down capital letters.
constexpr char kHex[] = "0123456789abcdef";

// Keeps the notices readable when a build id or a REFUSED detail arrives empty.
std::string versionOf(const std::string& build) { return build.empty() ? "unknown" : build; }

}  // namespace

const char* roleName(Role role) { return role == Role::Host ? "host" : "join"; }

// Fills the token four bytes per random word, lowest byte first: 0x11223344 gives 44, 33, 22, 11.
// The test on i + k stops the last word from writing past the end if the size is no multiple of
// four.
SessionToken newSessionToken() {
    std::random_device entropy;
    SessionToken t{};
    for (size_t i = 0; i < t.size(); i += 4) {
        const uint32_t v = entropy();
        for (size_t k = 0; k < 4 && i + k < t.size(); ++k) t[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return t;
}

// Two digits per byte, high half first, so 167 becomes "a7"; tokenFromText() reads this same form
// back.
std::string tokenText(const SessionToken& token) {
    std::string s;
    for (uint8_t b : token) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

// Takes exactly two lower-case hex digits per byte and returns nothing for another length or
// character. For "a7" v goes from 0 to 10, then to 10 * 16 + 7 = 167.
std::optional<SessionToken> tokenFromText(const std::string& text) {
    if (text.size() != 2 * kSessionTokenBytes) return std::nullopt;
    SessionToken t{};
    for (size_t i = 0; i < t.size(); ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[2 * i + k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        t[i] = static_cast<uint8_t>(v);
    }
    return t;
}

// An environment variable that is set but empty counts as not set, and the real build id is used.
std::string sessionBuildId() {
    // Read only when set: a test's way to be a player of another build without another binary.
    if (const char* fake = std::getenv("FLICKBALL_FAKE_BUILD_ID"); fake && *fake) return fake;
    return buildId();
}

// A caller may supply its own way to open the endpoint; ENet is used only when it gives none. The
// host's settings start from its options, while a joiner gets the match's settings with WELCOME.
OnlineSession::OnlineSession(SessionOptions options) : options_(std::move(options)) {
    if (!options_.open)
        options_.open = [](Role role, const std::string& address, const net::NetLimits& limits) {
            if (role == Role::Host) {
                // Room for the joiner, a connection of the same player taking over, and one more
                // to be told why it is refused; the transport turns away the rest.
                net::ListenOptions listen;
                listen.maxPeers = 3;
                listen.limits = limits;
                return net::listenEnet(address, listen);
            }
            return net::connectEnet(address, limits);
        };
    if (options_.role == Role::Host) settings_ = options_.match;
}

// Says goodbye if the owner did not call leave() itself; this can block for as long as leave()
// waits.
OnlineSession::~OnlineSession() {
    if (endpoint_ && peer_ && !left_) leave();
}

void OnlineSession::say(const std::string& line) const {
    Log::line("online: ", line);
    if (options_.notice)
        options_.notice(line);
    else
        std::fprintf(stderr, "flickball: online: %s\n", line.c_str());
}

void OnlineSession::emit(SessionEvent::Type type, std::string text) {
    SessionEvent e;
    e.type = type;
    e.text = std::move(text);
    events_.push_back(std::move(e));
}

// The first failure wins: later ones are dropped, so one Failed event at most is queued. Once
// failure_ is set, poll() returns at once.
void OnlineSession::fail(const std::string& why) {
    if (!failure_.empty()) return;
    failure_ = why;
    say(why);
    emit(SessionEvent::Type::Failed, why);
    if (endpoint_) endpoint_->closeAll();
    peer_ = 0;
}

// The swap empties the queue, so an event is handed out once, in the order it was queued.
std::vector<SessionEvent> OnlineSession::takeEvents() {
    std::vector<SessionEvent> out;
    out.swap(events_);
    return out;
}

// Empty for a joiner, and for a host until poll() has opened the endpoint.
std::string OnlineSession::listenAddress() const {
    if (!endpoint_ || options_.role != Role::Host) return {};
    return net::formatAddress(endpoint_->localAddress());
}

void OnlineSession::openEndpoint(double now) {
    net::EndpointOpen opened = options_.open(options_.role, options_.address, options_.limits);
    if (!opened.endpoint) {
        // A host that can't listen, or a joiner that never got into the match, gives up here. A
        // joiner whose match has begun tries again after retrySeconds.
        if (options_.role == Role::Host || !begun_) {
            fail(opened.error);
        } else {
            retryAt_ = now + options_.retrySeconds;
        }
        return;
    }
    endpoint_ = std::move(opened.endpoint);
    // A new connection needs its own HELLO before a message on it may be taken as the answer to
    // one.
    helloSent_ = false;
    if (options_.role == Role::Host && options_.address == "lobby")
        say("hosting a match through the lobby with the code " + options_.code);
    else if (options_.role == Role::Host)
        say("hosting a match at " + listenAddress() + " with the code " + options_.code);
}

void OnlineSession::poll(double now) {
    if (left_ || !failure_.empty()) return;
    // A negative retryAt_ means that no delay is set, so the first poll() opens the endpoint at
    // once.
    if (!endpoint_ && (retryAt_ < 0 || now >= retryAt_)) {
        retryAt_ = -1.0;
        openEndpoint(now);
        if (!endpoint_) return;
    }
    if (endpoint_) {
        netEvents_.clear();
        endpoint_->poll(netEvents_);
        for (const net::NetEvent& e : netEvents_) {
            handle(e, now);
            // An event can end the session and close the connections, so the remaining events of
            // this batch must not be handled.
            if (!failure_.empty() || left_) return;
        }
    }
    if (options_.role == Role::Host) {
        for (auto it = pending_.begin(); it != pending_.end();) {
            // With helloSeconds at 5, a connection made at 10 is closed by the first poll at 15 or
            // later. This keeps silent connections from holding the host's few places.
            if (now - it->second < options_.helloSeconds) {
                ++it;
                continue;
            }
            say("closed a connection from " + endpoint_->peerAddress(it->first) + " that sent no HELLO");
            endpoint_->close(it->first);
            it = pending_.erase(it);
        }
    }
    // Counted from the first loss: with graceSeconds at 60 and a loss at 100, the match ends at
    // the first poll at 160 or later. On the host, matchOver_ then makes hostHello() refuse a late
    // return.
    if (awaySince_ >= 0 && begun_ && !matchOver_ && now - awaySince_ >= options_.graceSeconds) {
        awaySince_ = -1.0;
        matchOver_ = true;
        emit(SessionEvent::Type::GraceOver);
        if (options_.role == Role::Join) endpoint_.reset();  // no more tries
    }
}

void OnlineSession::handle(const net::NetEvent& e, double now) {
    using T = net::NetEvent::Type;
    if (options_.role == Role::Host) {
        switch (e.type) {
            // The time is kept so that poll() can close the connection if no accepted HELLO
            // follows.
            case T::Connected: pending_[e.peer] = now; break;
            case T::Message:
                bytesReceived_ += e.message.size();
                hostMessage(e.peer, e.message, now);
                break;
            case T::Disconnected:
                pending_.erase(e.peer);
                // Only the current player's connection counts as a loss. One that was refused or
                // replaced no longer equals peer_, so its end passes quietly.
                if (e.peer == peer_) {
                    peer_ = 0;
                    lost(now, net::describe(e.reason));
                }
                break;
        }
        return;
    }
    switch (e.type) {
        case T::Connected: {
            peer_ = e.peer;
            Hello hello;
            hello.buildId = options_.buildId;
            hello.matchCode = options_.code;
            hello.sessionToken = options_.token;
            hello.playerName = options_.playerName;
            hello.lastTurnSeen = options_.rejoinTurn;
            hello.choice = options_.choice;
            // Stays false if the send failed, and then no incoming message is treated as the
            // host's answer.
            helloSent_ = sendTo(peer_, hello);
            break;
        }
        case T::Message:
            bytesReceived_ += e.message.size();
            joinMessage(e.message, now);
            break;
        case T::Disconnected: {
            // Tells a connection that dropped from an attempt that never got through; it must be
            // read before peer_ is cleared.
            const bool wasConnected = peer_ != 0;
            peer_ = 0;
            endpoint_.reset();
            if (!begun_) {
                fail(e.reason == net::CloseReason::ConnectFailed
                         ? "no answer from " + options_.address
                         : "the connection to " + options_.address + " ended: " + net::describe(e.reason));
                return;
            }
            if (matchOver_) return;
            if (wasConnected) lost(now, net::describe(e.reason));
            // After a drop the next poll() tries again at once; after a failed attempt it waits
            // retrySeconds, so an unreachable host is not tried on every poll.
            retryAt_ = now + (wasConnected ? 0.0 : options_.retrySeconds);
            break;
        }
    }
}

void OnlineSession::lost(double now, const std::string& why) {
    // A second loss while already away is ignored, so failed attempts do not push back the end of
    // the grace period.
    if (!begun_ || matchOver_ || awaySince_ >= 0) return;
    awaySince_ = now;
    say("connection to " + (peerName_.empty() ? std::string("the other player") : peerName_) + " lost: " + why);
    emit(SessionEvent::Type::Away, why);
}

bool OnlineSession::sendTo(net::PeerId peer, const Message& message) {
    // Peer 0 stands for no connection, so callers may send while the other player is away and
    // simply get false.
    if (!endpoint_ || peer == 0) return false;
    const EncodeResult encoded = encodeMessage(message);
    if (encoded.bytes.empty()) {
        Log::warning("online: " + encoded.error);
        return false;
    }
    // Only messages the transport accepted are added to bytesSent_.
    if (endpoint_->send(peer, encoded.bytes) != net::SendResult::Sent) return false;
    bytesSent_ += encoded.bytes.size();
    return true;
}

bool OnlineSession::send(const Message& message) {
    const MessageType type = typeOf(message);
    // Notes that this joiner asked for or agreed to a rematch. matchMessage() takes a WELCOME
    // during a match only after that, and refuses it otherwise.
    if (options_.role == Role::Join && (type == MessageType::RematchOffer || type == MessageType::RematchAccept))
        rematchExpected_ = true;
    return sendTo(peer_, message);
}

// For a connection still in pending_. The address is read and the reason sent before closing, and
// once it is erased hostMessage() ignores what it still sends. For a wrong build the host's own
// build id goes along, so that the joiner can show it.
void OnlineSession::refuse(net::PeerId peer, RefuseReason reason, const std::string& why) {
    say("refused a player from " + endpoint_->peerAddress(peer) + ": " + why);
    sendTo(peer, Refused{reason, reason == RefuseReason::WrongBuild ? options_.buildId : std::string{}});
    pending_.erase(peer);
    endpoint_->close(peer);
}

// What a returning joiner needs to catch up: hostHello() sends the snapshot inside WELCOME and
// then these messages in their order. Each call replaces the earlier point.
void OnlineSession::setResumePoint(std::optional<Snapshot> snapshot, std::vector<Message> turnInput) {
    resumeSnapshot_ = std::move(snapshot);
    resumeInput_ = std::move(turnInput);
}

// Host only. Teams and formations trade places together with the sides, so each player keeps their
// own: a host on side 0 moves to side 1 and the joiner is sent side 0. The seed goes up by one.
void OnlineSession::startRematch() {
    if (options_.role != Role::Host) return;
    std::swap(settings_.team[0], settings_.team[1]);
    std::swap(settings_.formation[0], settings_.formation[1]);
    ++settings_.seed;
    localSide_ = 1 - localSide_;
    matchOver_ = false;
    // A resume point of the finished match must not reach a player who rejoins during the new one.
    resumeSnapshot_.reset();
    resumeInput_.clear();
    Welcome w;
    w.side = 1 - localSide_;
    w.settings = settings_;
    w.hostName = options_.playerName;
    sendTo(peer_, w);
    emit(SessionEvent::Type::Begin);
}

void OnlineSession::leave() {
    if (left_) return;
    // Set first, and also without a connection, so that poll() does nothing more and a second call
    // returns at once.
    left_ = true;
    if (!endpoint_ || !peer_) return;
    sendTo(peer_, Bye{});
    endpoint_->close(peer_);
    // The connection closes once the other side has everything sent before (a last RESYNC, the
    // final HASH): wait for that, a second at most, rather than cut it off.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(options_.lingerSeconds));
    // Polling is what moves the data and reports the close. Messages that arrive during the wait
    // are discarded, and the loop ends early once the peer is gone.
    while (std::chrono::steady_clock::now() < until) {
        netEvents_.clear();
        endpoint_->poll(netEvents_);
        for (const net::NetEvent& e : netEvents_)
            if (e.type == net::NetEvent::Type::Disconnected && e.peer == peer_) peer_ = 0;
        if (peer_ == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void OnlineSession::hostMessage(net::PeerId peer, const std::vector<uint8_t>& bytes, double) {
    // The accepted player's messages belong to the match; from a waiting connection the first
    // message has to be a HELLO.
    if (peer == peer_) {
        matchMessage(bytes);
        return;
    }
    if (!pending_.count(peer)) return;  // one already refused or replaced, on its way out
    const DecodeResult r = decodeMessage(bytes);
    if (!r.message) {
        refuse(peer, r.failure == DecodeFailure::WrongVersion ? RefuseReason::WrongBuild : RefuseReason::Malformed, r.error);
        return;
    }
    const Hello* hello = std::get_if<Hello>(&*r.message);
    if (!hello) {
        refuse(peer, RefuseReason::Malformed, std::string("a ") + messageName(typeOf(*r.message)) + " before its HELLO");
        return;
    }
    hostHello(peer, *hello);
}

// The order of the checks decides which reason the joiner is told: wrong build, then wrong code,
// then match full, then unknown session. Nothing in the settings or the current connection changes
// until all of them have passed.
void OnlineSession::hostHello(net::PeerId peer, const Hello& hello) {
    if (hello.buildId != options_.buildId) {
        say("The other player has a different version of Flickball (" + versionOf(hello.buildId) + ").");
        refuse(peer, RefuseReason::WrongBuild, "another build (" + hello.buildId + ")");
        return;
    }
    if (hello.matchCode != options_.code) {
        refuse(peer, RefuseReason::WrongCode, "wrong match code " + hello.matchCode);
        return;
    }
    // The token of the first accepted joiner reserves the second place, so the same token means a
    // return and another one means a third player.
    const bool known = joinerToken_ && *joinerToken_ == hello.sessionToken;
    if (joinerToken_ && !known) {
        refuse(peer, RefuseReason::MatchFull, "the match already has two players");
        return;
    }
    // A joiner that has been welcomed once does not report turn 0 again, so a higher turn with no
    // token stored here means it was in some other match.
    if (matchOver_ || (!joinerToken_ && hello.lastTurnSeen > 0)) {
        refuse(peer, RefuseReason::UnknownSession, matchOver_ ? "the match is over" : "a rejoin to a match this host never had");
        return;
    }
    if (hello.choice && !known) {
        // Its own side's team and formation, if they are in the tables (a rejoin keeps the match's).
        const uint8_t side = 1;
        // A number outside the range is skipped, and the host's value for that side stays.
        if (hello.choice->team < 32) settings_.team[side] = hello.choice->team;
        if (hello.choice->formation < 5) settings_.formation[side] = hello.choice->formation;
    }
    // The guide shows only when both chose it: neither plays with help the other goes without.
    if (!known) settings_.aimGuide = options_.match.aimGuide && hello.choice && hello.choice->aimGuide;
    // Without this, poll() would later close the accepted connection for sending no HELLO.
    pending_.erase(peer);
    if (peer_ != 0) {
        // The same player from a new connection: it takes over.
        sendTo(peer_, Superseded{});
        endpoint_->close(peer_);
        say(peerName_ + " connected again; the older connection was closed");
    }
    // Replaced right away, so the later Disconnected event of the older connection is not taken
    // for a loss.
    peer_ = peer;
    peerName_ = hello.playerName;
    localSide_ = 0;
    Welcome w;
    w.side = 1;
    w.settings = settings_;
    w.hostName = options_.playerName;
    if (known) w.resume = resumeSnapshot_;
    sendTo(peer_, w);
    if (!known) {
        joinerToken_ = hello.sessionToken;
        begun_ = true;
        emit(SessionEvent::Type::Begin);
        return;
    }
    // Sent after WELCOME, because the joiner expects WELCOME as the first answer and fails on
    // anything else.
    for (const Message& m : resumeInput_) sendTo(peer_, m);
    if (awaySince_ >= 0) say(peerName_ + " is back");
    awaySince_ = -1.0;
    // Also sent when a new connection took over and no loss had been noticed.
    emit(SessionEvent::Type::Back);
}

void OnlineSession::joinMessage(const std::vector<uint8_t>& bytes, double) {
    // True from HELLO until its answer, both for a first join and for a return after a loss; at
    // other times the message belongs to the match.
    if (helloSent_ && (!begun_ || awaySince_ >= 0)) {
        // The handshake: the first answer to HELLO.
        const DecodeResult r = decodeMessage(bytes);
        if (!r.message) {
            fail("the host's answer could not be read: " + r.error);
            return;
        }
        if (const Refused* refused = std::get_if<Refused>(&*r.message)) {
            // A refusal ends the session through fail() even when it answers a rejoin, so no
            // further attempt follows.
            refused_ = true;
            if (refused->reason == RefuseReason::WrongBuild)
                fail("The other player has a different version of Flickball (" + versionOf(refused->detail) + ").");
            else
                fail(std::string("the host refused: ") + describe(refused->reason));
            return;
        }
        const Welcome* welcome = std::get_if<Welcome>(&*r.message);
        if (!welcome) {
            fail(std::string("the host answered with a ") + messageName(typeOf(*r.message)) + " instead of WELCOME");
            return;
        }
        settings_ = welcome->settings;
        localSide_ = welcome->side;
        peerName_ = welcome->hostName.empty() ? std::string("the host") : welcome->hostName;
        // The handshake is finished, so the next message goes to matchMessage().
        helloSent_ = false;
        SessionEvent e;
        // The snapshot travels with the event, so the caller gets it together with Begin or Back;
        // it is empty when the host sent none.
        e.resume = welcome->resume;
        if (!begun_) {
            begun_ = true;
            e.type = SessionEvent::Type::Begin;
        } else {
            say(peerName_ + " is back");
            awaySince_ = -1.0;
            e.type = SessionEvent::Type::Back;
        }
        events_.push_back(std::move(e));
        // From now on a reconnection is a rejoin.
        if (options_.rejoinTurn == 0) options_.rejoinTurn = 1;
        return;
    }
    matchMessage(bytes);
}

// Sorts out what the session handles itself or refuses and queues the rest for the caller. A
// message that can't be read is reported and dropped, and the connection stays open.
void OnlineSession::matchMessage(const std::vector<uint8_t>& bytes) {
    const DecodeResult r = decodeMessage(bytes);
    const std::string from = peerName_.empty() ? std::string("the other player") : peerName_;
    if (!r.message) {
        say("refused a message from " + from + ": " + r.error);
        return;
    }
    // Must come before the switch, which refuses every other WELCOME during a match. The flag is
    // cleared, so one request lets in one WELCOME.
    if (const Welcome* w = std::get_if<Welcome>(&*r.message); w && options_.role == Role::Join && rematchExpected_) {
        // The rematch both asked for: the same two players, the sides swapped.
        rematchExpected_ = false;
        settings_ = w->settings;
        localSide_ = w->side;
        matchOver_ = false;
        emit(SessionEvent::Type::Begin);
        return;
    }
    switch (typeOf(*r.message)) {
        case MessageType::Hello:
        case MessageType::Welcome:
        case MessageType::Refused:
            say(std::string("refused a ") + messageName(typeOf(*r.message)) + " from " + from + ": the match has begun");
            return;
        case MessageType::Superseded:
            if (options_.role == Role::Join) {
                say("this match was taken over by another connection of this player");
                matchOver_ = true;
                emit(SessionEvent::Type::Superseded);
                endpoint_.reset();
                peer_ = 0;
                return;
            }
            say(std::string("refused a SUPERSEDED from ") + from + ": only the host sends it");
            return;
        case MessageType::Resync:
            // The host's state is the one that counts, so a RESYNC goes only from host to joiner.
            if (options_.role == Role::Host) {
                say(std::string("refused a RESYNC from ") + from + ": only the host sends it");
                return;
            }
            break;
        default: break;
    }
    SessionEvent e;
    e.type = SessionEvent::Type::Message;
    e.message = std::move(*r.message);
    events_.push_back(std::move(e));
}

}  // namespace fb::online
