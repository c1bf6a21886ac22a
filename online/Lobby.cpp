/*
 * Takes a player from an identity at the lobby to a running match, and keeps that match alive when
 * its connection drops. LobbyFlow goes from one HTTP answer to the next request, opens a LobbyRoom
 * on the seat it is given and hands the room over once "start" has come. LobbyEndpoint then
 * presents the room to the match as a network endpoint with one peer. Flow, room and endpoint
 * advance when they are polled: requests run in std::async tasks whose answers are picked up
 * without waiting. After a drop the room looks for its match again, while the endpoint holds
 * messages back or reports the peer lost.
 */
#include "online/Lobby.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "names/SettingsKeys.h"
#include "online/MatchCode.h"
#include "online/Messages.h"
#include "platform/services/BuildConfig.h"
#include "platform/store/SettingsStore.h"

namespace fb::online {
namespace {

// The returned text is the complaint; no value means the setting is acceptable. An empty URL
// passes, because it stands for playing without a lobby.
std::optional<std::string> usableLobbyUrl(const BuildConfig::Value& v) {
    const auto* s = std::get_if<std::string>(&v);
    if (!s || s->empty()) return std::nullopt;
    LobbyAddressRead read = lobbyAddressOf(*s);
    if (!read.address) return read.error;
    return std::nullopt;
}

const BuildConfig::Declare kLobbyKeys({
    {"online.server_url", std::string(""),
     "the lobby server for internet play: wss://HOST[:PORT] (ws:// only to this machine); empty: none", false,
     usableLobbyUrl},
    {"online.ca_file", std::string(""),
     "certificate authorities (PEM) the lobby's certificate is checked against; empty: the system's"},
});

// Frames of the Colyseus room protocol (server/README.md, section 3).
constexpr uint8_t kJoinRoom = 10, kError = 11, kLeaveRoom = 12, kRoomData = 17;
// A frame is at most 8 KiB; a piece of the recording leaves room for the frame's two bytes.
constexpr size_t kRecordingPiece = 8000;
// The room takes 60 frames at once, then 30 a second; the report keeps well below.
constexpr int kReportBurst = 20;
// In seconds: one frame every 50 ms once the first burst is out.
constexpr double kReportInterval = 1.0 / 20.0;

// Ids the lobby hands out go into URLs and headers: letters, digits, '_' and '-' only.
bool plainId(const std::string& s, size_t maxBytes = 128) {
    // Json::str gives an empty string for a missing member, so this test also refuses an answer
    // that lacks the id.
    if (s.empty() || s.size() > maxBytes) return false;
    for (const char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}
// The token: printable ASCII without spaces (it goes into a header line).
bool plainToken(const std::string& s) {
    // A line break in the token would end the header line early, so control characters are refused
    // along with spaces.
    if (s.empty() || s.size() > 512) return false;
    for (const char c : s)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string hostPortOf(const std::string& url) {
    const size_t at = url.find("://");
    return at == std::string::npos ? url : url.substr(at + 3);
}

// Rounds to the nearest whole number, 1499.6 giving 1500. A missing member or another kind gives
// the fallback, which callers set to -1 where 0 would be a valid answer.
int wholeNumber(const Json& v, int fallback = 0) {
    return v.isNumber() ? static_cast<int>(std::lround(v.number)) : fallback;
}

// The codes listed have wording of their own, and the lobby's text is ignored for them. Other
// codes show that text, or the number when there is none.
std::string errorLine(int code, const std::string& text) {
    switch (code) {
    case 4212: return "No match has that code. Check it with your friend.";
    case 4214: return "That invite code has expired.";
    case 4213: return "The match cannot be resumed yet.";
    case 4215: return "The lobby does not know this player.";
    default: break;
    }
    return text.empty() ? "The lobby refused (code " + std::to_string(code) + ")." : "The lobby refused: " + text;
}

}  // namespace

// There are three outcomes: an empty URL gives neither address nor error, an unusable one gives an
// error, and a usable one gives the address.
LobbyAddressRead lobbyAddressOf(const std::string& url, const std::string& caFile) {
    LobbyAddressRead read;
    if (url.empty()) return read;
    std::string error;
    const auto parsed = net::parseWebSocketUrl(url, error);
    if (!parsed) {
        read.error = "online.server_url: " + error;
        return read;
    }
    // Request paths are appended straight to the address, so it may not bring one of its own. A
    // lone slash counts as no path.
    if (parsed->path != "/" && !parsed->path.empty()) {
        read.error = "online.server_url: give the lobby as scheme://HOST[:PORT], without a path";
        return read;
    }
    // A colon inside the host means an IPv6 address. It needs its brackets back before a port is
    // added: ::1 with port 8080 becomes [::1]:8080.
    const bool v6 = parsed->host.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + parsed->host + "]" : parsed->host;
    LobbyAddress a;
    a.secure = parsed->secure;
    a.ws = std::string(a.secure ? "wss://" : "ws://") + host + ":" + std::to_string(parsed->port);
    a.http = std::string(a.secure ? "https://" : "http://") + host + ":" + std::to_string(parsed->port);
    a.caFile = caFile;
    read.address = a;
    return read;
}

LobbyAddressRead lobbyAddress(const BuildConfig& config) {
    return lobbyAddressOf(config.getString("online.server_url"), config.getString("online.ca_file"));
}

// The code depends on the match id alone, so both players work out the same one without exchanging
// it.
std::string lobbyMatchCode(const std::string& matchId) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : matchId) h = (h ^ c) * 1099511628211ull;
    std::string code;
    for (size_t i = 0; i < kMatchCodeLength; ++i) {
        // Writes the hash in the base of the alphabet's size, lowest digit first: the remainder
        // picks a character and the division drops that digit.
        code += kMatchCodeAlphabet[h % kMatchCodeAlphabet.size()];
        h /= kMatchCodeAlphabet.size();
    }
    return code;
}

// ---- the room

std::unique_ptr<LobbyRoom> LobbyRoom::open(const LobbyAddress& lobby, const Json& reservation, std::string& error) {
    auto r = std::unique_ptr<LobbyRoom>(new LobbyRoom());
    // Must come before connect, which reads the scheme, the host and the certificate file from it.
    r->lobby_ = lobby;
    if (!r->connect(reservation, {}, error)) return nullptr;
    return r;
}

// Turns a seat reservation into a WebSocket connection to the room. The members change only after
// the socket has been made, so a failed attempt leaves roomId_ as it was and pumpResume can go on
// to its next step.
bool LobbyRoom::connect(const Json& reservation, const std::string& reconnectionToken, std::string& error) {
    const Json& room = reservation["room"];
    const std::string roomId = room["roomId"].str(), processId = room["processId"].str();
    const std::string sessionId = reservation["sessionId"].str();
    // The ids are put into the URL without escaping, so a missing or unusual one ends the attempt
    // here.
    if (!plainId(roomId) || !plainId(processId) || !plainId(sessionId)) {
        error = "The lobby's answer could not be read.";
        return false;
    }
    std::string address = hostPortOf(lobby_.ws);
    // A room may live at another address than the lobby. Its publicAddress then replaces host and
    // port, while the scheme stays the lobby's.
    if (const std::string pub = room["publicAddress"].str(); !pub.empty()) {
        // Only what a host name, an IPv4 address or a bracketed IPv6 address with a port needs is
        // let through; a slash or question mark would change the rest of the URL.
        for (const char c : pub)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) {
                error = "The lobby's answer could not be read.";
                return false;
            }
        address = pub;
    }
    std::string url = std::string(lobby_.secure ? "wss://" : "ws://") + address + "/" + processId + "/" + roomId +
                      "?sessionId=" + sessionId;
    // The token needs no escaping: pump keeps one only when it passes plainId.
    if (!reconnectionToken.empty()) url += "&reconnectionToken=" + reconnectionToken;
    net::WebSocketOptions wo;
    wo.caFile = lobby_.caFile;
    std::string why;
    auto ws = net::WebSocketClient::connect(url, wo, why);
    if (!ws) {
        error = "Cannot reach the lobby: " + why;
        return false;
    }
    ws_ = std::move(ws);
    roomId_ = roomId;
    // Both flags belong to one connection. Until the new room has greeted us sendData refuses to
    // send, and start_ still holds the match from before.
    joined_ = false;
    startHere_ = false;
    return true;
}

// Silent until the room has been given its resume data, which carries the log function.
void LobbyRoom::say(const std::string& line) const {
    if (resume_ && resume_->log) resume_->log("lobby: " + line);
}

// The connection dropped in the middle of the match: find the room again (server/README.md, 3).
void LobbyRoom::dropped(int closeCode) {
    const auto now = std::chrono::steady_clock::now();
    // Only the first drop of an outage sets the clock. A further drop while the match is being
    // resumed keeps the old deadline, so failed attempts cannot stretch it.
    if (step_ == Step::None) {
        droppedAt_ = now;
        reconnectAgain_ = false;
        // The room gives an absent player the grace; past it the match is lost anyway.
        giveUpAt_ = now + std::chrono::seconds(forfeitSeconds_);
        say("the connection to the match room dropped (" + std::to_string(closeCode) + "); " +
            (closeCode == 4100 ? "resuming the match" : "reconnecting"));
    }
    // Without a socket, pump stops after its resume step until connect has made a new one.
    ws_.reset();
    joined_ = false;
    startHere_ = false;
    // Reconnecting needs a token and a room that is still there. Code 4100, a missing token or a
    // second drop within the same outage therefore goes straight to the resumed room; a first drop
    // with 1006 and a token tries the old room.
    if (closeCode == 4100 || reconnectionToken_.empty() || step_ != Step::None) ask(Step::JoinResumed);
    else ask(Step::Reconnect);
}

// Sends the request for one step of the search; pumpResume collects the answer. It relies on
// resume_ and start_ being set, which pump checks before it calls dropped.
void LobbyRoom::ask(Step step) {
    step_ = step;
    const LobbyStart& s = *start_;
    net::HttpRequest req;
    req.caFile = lobby_.caFile;
    req.method = "POST";
    req.headers = {"Authorization: Bearer " + resume_->token, "X-Player-Id: " + resume_->playerId};
    const std::string player = "\"playerId\":" + jsonQuote(resume_->playerId);
    switch (step) {
    case Step::Reconnect:
        req.url = lobby_.http + "/matchmake/reconnect/" + roomId_;
        req.body = "{\"reconnectionToken\":" + jsonQuote(reconnectionToken_) + "}";
        req.timeoutSeconds = 2;  // a room whose process died does not answer: resume then
        break;
    case Step::JoinResumed:
        // With no usable resume room from the last "start" there is nothing to join, so the search
        // moves on to creating one.
        if (!plainId(s.resumeRoom)) return ask(Step::CreateResumed);
        req.url = lobby_.http + "/matchmake/joinById/" + s.resumeRoom;
        req.body = "{" + player + "}";
        break;
    case Step::CreateResumed:
        req.url = lobby_.http + "/matchmake/create/match";
        // Names the match to resume, so that the room made is for this match and not a new one.
        req.body = "{" + player + ",\"resume\":" + jsonQuote(s.matchId) + "}";
        break;
    default: return;
    }
    // pumpResume measures from here how long an unanswered request took.
    askedAt_ = std::chrono::steady_clock::now();
    // The task holds its own copy of the request and touches no member. Assigning over an
    // unfinished std::async future would block, so pumpResume takes an answer out before it asks
    // again.
    asking_ = std::async(std::launch::async, [req] { return net::httpRequest(req); });
}

// One step of the search for the room, without waiting. The order is old room, resumed room, newly
// created room, then a short pause and another round until the deadline.
void LobbyRoom::pumpResume() {
    const auto now = std::chrono::steady_clock::now();
    // Only records the end of the room. The caller, pump, sees closed_ and makes the Closed event
    // from these fields.
    auto giveUp = [&](const std::string& why) {
        step_ = Step::None;
        closed_ = true;
        closeCode_ = 1006;
        closeText_ = why;
        say(why);
    };
    // A connection already being opened is left to finish: its result arrives as a socket event,
    // not as an HTTP answer.
    if (now >= giveUpAt_ && step_ != Step::Connecting) return giveUp("The match could not be resumed.");
    if (step_ == Step::Wait) {
        if (now >= retryAt_) ask(reconnectAgain_ ? Step::Reconnect : Step::JoinResumed);
        return;
    }
    if (step_ == Step::Connecting || !asking_.valid() ||
        asking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // get() empties the future, so valid() is false until ask starts another request.
    const net::HttpResponse r = asking_.get();
    const auto body = parseJson(r.body);
    // A seat needs status 200 and an object without an "error" member; a missing member reads as
    // Null.
    const bool seat = r.status == 200 && body && body->isObject() && (*body)["error"].kind == Json::Kind::Null;
    if (seat) {
        std::string error;
        // The token belongs to the old room and goes only with a reconnect. If the connection
        // cannot be made, control falls through to the switch and the next step is tried.
        if (connect(*body, step_ == Step::Reconnect ? reconnectionToken_ : std::string(), error)) {
            step_ = Step::Connecting;
            return;
        }
    }
    const int code = body ? wholeNumber((*body)["code"]) : 0;
    switch (step_) {
    case Step::Reconnect:
        // An answer, or none in the time given (the room's process is gone): the room is not
        // there. No answer at once: the lobby was not reached, and the room may still be.
        reconnectAgain_ = r.status == 0 && now - askedAt_ < std::chrono::milliseconds(1500);
        // The resumed room is tried now in either case; the flag decides where the round after the
        // pause begins. A request that ran into its 2 s limit clears it, while one that failed
        // after 30 ms sets it.
        return ask(Step::JoinResumed);
    case Step::JoinResumed: return ask(Step::CreateResumed);
    case Step::CreateResumed:
        // These two codes are final, as asking again would not change them. Any other failure
        // leads to the pause below.
        if (code == 4215) return giveUp(errorLine(code, {}));
        if (code == 4212) return giveUp("The match is over: it cannot be resumed.");
        // 4213: the old room's process is not given up yet; no answer: try the lobby again.
        step_ = Step::Wait;
        // Five attempts a second at most.
        retryAt_ = now + std::chrono::milliseconds(200);
        return;
    default: return;
    }
}

// Moves the search on first, then turns what the socket received into events. A connection made by
// the search is polled in the same call.
void LobbyRoom::pump(std::vector<Event>& events) {
    auto closedEvent = [&] {
        Event out;
        out.type = Event::Type::Closed;
        out.closeCode = closeCode_;
        out.text = closeText_;
        events.push_back(std::move(out));
    };
    if (resuming() && step_ != Step::Connecting) {
        pumpResume();
        // giveUp has put step_ back to None, so the next call does not come through here and the
        // end is reported once.
        if (closed_) closedEvent();
    }
    if (!ws_) return;
    wsEvents_.clear();
    ws_->poll(wsEvents_);
    for (net::WebSocketEvent& e : wsEvents_) {
        if (e.type == net::WebSocketEvent::Type::Open) continue;  // the room speaks first
        if (e.type == net::WebSocketEvent::Type::Closed) {
            // The end has already been reported.
            if (closed_) continue;
            // In the middle of the match a dropped connection, or a process handing the match on,
            // is not the end: the match goes on in the room found again.
            const int code = closeCode_ ? closeCode_ : e.closeCode;
            // A close is worth resuming only after a start, with resume data at hand, and before
            // the match has ended or this player has left.
            const bool midMatch = resume_ && start_ && !ended_ && !left_;
            // While resuming, every close counts as one more drop. Otherwise it takes a lost
            // connection (1006) or a handover (4100); a normal close with 1000 ends the room.
            if (midMatch && (resuming() || code == 4100 || e.closeCode == 1006 || e.closeCode == 4100)) {
                // Read before dropped() changes step_. Only the first drop of an outage is
                // announced, so the endpoint does not prepare its messages twice.
                const bool first = !resuming();
                // An error the old room sent must not turn up later as the reason for the final
                // close.
                closeCode_ = 0;
                closeText_.clear();
                dropped(e.closeCode == 4100 ? 4100 : code);
                if (first) {
                    Event out;
                    out.type = Event::Type::Dropped;
                    out.closeCode = e.closeCode;
                    events.push_back(std::move(out));
                }
                return;  // the old connection's events end here
            }
            closed_ = true;
            // A code and text from an earlier error frame say more than the socket's close, so
            // they take precedence.
            if (closeCode_ == 0) closeCode_ = e.closeCode;
            if (closeText_.empty())
                closeText_ = e.closeCode == 1006 ? (e.reason.empty() ? "The connection to the lobby was lost." : "Cannot reach the lobby: " + e.reason)
                                                 : "The lobby closed the connection.";
            Event out;
            out.type = Event::Type::Closed;
            out.closeCode = closeCode_;
            out.text = closeText_;
            events.push_back(std::move(out));
            continue;
        }
        const std::vector<uint8_t>& b = e.data;
        if (b.empty()) continue;
        if (b[0] == kJoinRoom) {
            // Byte 1 is the token's length: a length of 9 needs a frame of at least 11 bytes. A
            // shorter frame leaves the token as it was.
            if (b.size() >= 2 && b.size() >= 2u + b[1]) reconnectionToken_.assign(b.begin() + 2, b.begin() + 2 + b[1]);
            if (!plainId(reconnectionToken_)) reconnectionToken_.clear();  // it goes into a URL
            // Answers the greeting once per connection. Only after this does sendData let anything
            // out.
            if (!joined_) {
                const uint8_t ack[] = {kJoinRoom};
                ws_->send(ack);
                joined_ = true;
            }
        } else if (b[0] == kError && b.size() >= 2) {
            size_t at = 1;
            int code = b[at++];
            // A code is a single byte, or the marker 0xcd and two bytes, low byte first: cd 74 10
            // is 0x1074, or 4212.
            if (code == 0xcd && b.size() >= at + 2) {
                code = b[at] | (b[at + 1] << 8);
                at += 2;
            }
            size_t length = 0;
            if (at < b.size()) {
                // The text's length is in the byte after 0xd9, or in the low five bits of a byte
                // from 0xa0 to 0xbf, so 0xa5 means 5 bytes. Other values leave it at 0.
                const uint8_t l = b[at++];
                if (l == 0xd9 && at < b.size()) length = b[at++];
                else if ((l & 0xe0) == 0xa0) length = l & 0x1f;
            }
            // Start and length are both cut to the frame, so a length larger than what arrived
            // gives a shorter text and no read past the end.
            const std::string text(reinterpret_cast<const char*>(b.data()) + std::min(at, b.size()),
                                   std::min(length, b.size() - std::min(at, b.size())));
            // Nothing is reported yet: code and text wait for the socket to close and go out with
            // that event.
            closeCode_ = code;
            closeText_ = errorLine(code, text);
        } else if (b[0] == kRoomData && b.size() >= 2) {
            const uint8_t channel = b[1];
            if (channel == static_cast<uint8_t>(Channel::Game)) {
                Event out;
                out.bytes.assign(b.begin() + 2, b.end());
                events.push_back(std::move(out));
            } else if (channel == static_cast<uint8_t>(Channel::Lobby)) {
                auto json = parseJson(std::string_view(reinterpret_cast<const char*>(b.data()) + 2, b.size() - 2));
                // A lobby message that is not a JSON object is dropped without ending the
                // connection.
                if (!json || !json->isObject()) continue;
                const std::string t = (*json)["t"].str();
                if (t == "start") {
                    LobbyStart s;
                    s.matchId = (*json)["matchId"].str();
                    // The fallback of -1 makes a message without a side fail the test below.
                    s.side = wholeNumber((*json)["side"], -1);
                    s.kind = (*json)["kind"].str();
                    s.rated = (*json)["rated"].boolean;
                    s.resumeRoom = (*json)["resumeRoom"].str();
                    const Json& players = (*json)["players"];
                    for (size_t i = 0; i < 2 && i < players.array.size(); ++i) {
                        s.players[i].name = players.array[i]["name"].str();
                        s.players[i].rating = wholeNumber(players.array[i]["rating"]);
                    }
                    // 60 s when the room names no time, and otherwise held between 1 and 600: 0
                    // becomes 1 and 900 becomes 600.
                    forfeitSeconds_ = std::clamp(wholeNumber((*json)["forfeitSeconds"], 60), 1, 600);
                    // The first start fixes match and side. Later ones, such as a resumed room
                    // sends, must agree with it; a start for another match or side changes nothing
                    // in start_.
                    if (plainId(s.matchId, 64) && (s.side == 0 || s.side == 1) &&
                        (!start_ || (s.matchId == start_->matchId && s.side == start_->side))) {
                        // Replacing the whole record also takes over a new resume room for the
                        // next drop.
                        start_ = s;
                        startHere_ = true;
                        // The resumed room has started the match, so the outage ends here and a
                        // later drop gets a fresh deadline.
                        if (step_ == Step::Connecting) {
                            step_ = Step::None;
                            const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - droppedAt_).count();
                            char seconds[32];
                            std::snprintf(seconds, sizeof seconds, "%.2f", after);
                            say("match " + s.matchId + " goes on in room " + roomId_ + ", " + seconds + " s after the drop");
                        }
                    }
                } else if (t == "ended") {
                    LobbyEnd end;
                    end.by = (*json)["by"].str();
                    end.loser = wholeNumber((*json)["loser"], -1);
                    end.reason = (*json)["reason"].str();
                    // From here on a close is the proper end of the room and starts no search.
                    ended_ = end;
                } else if (t == "invite") {
                    const std::string code = (*json)["code"].str();
                    // Keeps only a well-formed code, which is why LobbyFlow takes it from the room
                    // and not from the message.
                    if (isMatchCode(code)) inviteCode_ = code;
                }
                // Lobby messages are passed on whatever their type, including a start that was
                // refused above. The tree is moved out last, after the branches have read it.
                Event out;
                out.type = Event::Type::Lobby;
                out.lobby = std::move(*json);
                events.push_back(std::move(out));
            }
        }
    }
}

// Puts the protocol byte and the channel before the payload. False means nothing was sent, as
// before the room's greeting or after leaving.
bool LobbyRoom::sendData(Channel channel, std::span<const uint8_t> payload) {
    if (!ws_ || closed_ || left_ || !joined_) return false;
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 2);
    frame.push_back(kRoomData);
    frame.push_back(static_cast<uint8_t>(channel));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return ws_->send(frame);
}

bool LobbyRoom::sendLobby(const std::string& json) {
    return sendData(Channel::Lobby, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

void LobbyRoom::queueReport(const std::string& recording, const std::string& line) {
    // A new report replaces whatever is left of an earlier one.
    report_.clear();
    for (size_t at = 0; at < recording.size(); at += kRecordingPiece) {
        // The last piece takes the remainder: 20000 bytes go as 8000, 8000 and 4000. An empty
        // recording adds no piece, so the result line goes alone.
        const size_t n = std::min(kRecordingPiece, recording.size() - at);
        std::vector<uint8_t> frame = {kRoomData, static_cast<uint8_t>(Channel::Recording)};
        frame.insert(frame.end(), recording.begin() + static_cast<std::ptrdiff_t>(at),
                     recording.begin() + static_cast<std::ptrdiff_t>(at + n));
        report_.push_back(std::move(frame));
    }
    const std::string result = "{\"t\":\"result\",\"line\":" + jsonQuote(line) + "}";
    std::vector<uint8_t> frame = {kRoomData, static_cast<uint8_t>(Channel::Lobby)};
    frame.insert(frame.end(), result.begin(), result.end());
    // The result goes last, behind all pieces of the recording it belongs to.
    report_.push_back(std::move(frame));
    reportQueued_ = true;
    // Negative means that the opening burst is still to come.
    reportNext_ = -1;
}

// Takes the time in seconds and expects it not to be negative, since a negative reportNext_ marks
// the unsent burst. A recording of 1000000 bytes makes 125 pieces and the result: 20 frames go at
// once and the other 106 in about 5.3 s.
void LobbyRoom::pumpReport(double now) {
    if (resuming()) return;  // it goes to the room found again
    if (!ws_ || closed_ || !joined_) {
        report_.clear();  // nothing more can go
        return;
    }
    int burst = reportNext_ < 0 ? kReportBurst : 1;
    if (reportNext_ >= 0 && now < reportNext_) return;
    while (burst-- > 0 && !report_.empty()) {
        ws_->send(report_.front());
        report_.pop_front();
    }
    reportNext_ = now + kReportInterval;
}

// Can be called again without effect. left_ is set before the socket closes, so pump does not take
// this close for a drop, and clearing step_ ends a search under way.
void LobbyRoom::leave() {
    if (closed_ || left_) return;
    left_ = true;
    step_ = Step::None;
    if (!ws_) return;
    // The room is told before the socket closes, but only if it had greeted this connection.
    if (joined_) {
        const uint8_t bye[] = {kLeaveRoom};
        ws_->send(bye);
    }
    ws_->close(1000);
}

// ---- the endpoint

namespace {
// The turn messages sent again after a drop: enough for the turn under way and the one before.
constexpr size_t kSentAgain = 8;
// The type is the second byte of a game message; anything shorter gives the zero type.
MessageType typeByte(std::span<const uint8_t> m) { return m.size() >= 2 ? static_cast<MessageType>(m[1]) : MessageType{}; }
bool turnMessage(MessageType t) { return t == MessageType::Shot || t == MessageType::Timeout || t == MessageType::Hash; }
}  // namespace

LobbyEndpoint::LobbyEndpoint(std::shared_ptr<LobbyRoom> room, net::NetLimits limits)
    : room_(std::move(room)), limits_(limits) {}

// Sends in the order the messages were first given.
void LobbyEndpoint::sendAgain() {
    for (const auto& m : again_) room_->sendGame(m);
    again_.clear();
}

// Turns room events into the events of a connection with one peer. Not all of them show: a guest's
// drop is hidden while the room is found again, and the Welcome that answers the repeated HELLO is
// kept back.
void LobbyEndpoint::poll(std::vector<net::NetEvent>& out) {
    auto connect = [&] {
        // Every connection gets a new id, so a send with the id from before a disconnect is
        // refused.
        peer_ = nextPeer_++;
        net::NetEvent e;
        e.type = net::NetEvent::Type::Connected;
        e.peer = peer_;
        out.push_back(std::move(e));
    };
    auto disconnect = [&](net::CloseReason reason) {
        // The hold on messages is lifted even when no peer is known; the event goes out only when
        // there was one.
        hidden_ = awaitWelcome_ = false;
        if (!peer_) return;
        net::NetEvent e;
        e.type = net::NetEvent::Type::Disconnected;
        e.peer = peer_;
        e.reason = reason;
        out.push_back(std::move(e));
        peer_ = 0;
    };
    if (ended_) return;
    if (!started_) {
        started_ = true;
        // Made once the room's "start" came: the other player is in.
        if (room_->live()) connect();
    }
    // Side 0 is the host. The two sides recover from a drop differently, as the Dropped case
    // shows.
    const bool host = room_->start() && room_->start()->side == 0;
    events_.clear();
    room_->pump(events_);
    for (LobbyRoom::Event& e : events_) {
        switch (e.type) {
        case LobbyRoom::Event::Type::Game:
            // With no peer, after a disconnect or close(), game messages are discarded.
            if (!peer_) break;
            if (e.bytes.size() > limits_.maxMessageBytes) {
                disconnect(net::CloseReason::Oversized);
                break;
            }
            if (awaitWelcome_ && typeByte(e.bytes) == MessageType::Welcome) {
                // The host's answer to the HELLO said again: the match goes on as it stood here.
                awaitWelcome_ = false;
                sendAgain();
                break;
            }
            {
                net::NetEvent m;
                m.type = net::NetEvent::Type::Message;
                m.peer = peer_;
                m.message = std::move(e.bytes);
                out.push_back(std::move(m));
            }
            break;
        case LobbyRoom::Event::Type::Lobby: {
            const std::string t = e.lobby["t"].str();
            if (t == "opponent") {
                const std::string state = e.lobby["state"].str();
                if (state == "away") disconnect(net::CloseReason::Lost);
                else if (state == "back" && !peer_) connect();
            } else if (t == "start" && room_->live()) {
                // A guest whose drop was hidden says its HELLO again and waits for the Welcome. A
                // side that had reported the loss gets a new peer instead.
                if (hidden_) {
                    hidden_ = false;
                    awaitWelcome_ = true;
                    room_->sendGame(hello_);
                } else if (!peer_) {
                    connect();
                }
            }
            break;
        }
        case LobbyRoom::Event::Type::Dropped:
            // What was sent just before the drop may not have arrived, so the recent turn messages
            // are queued again. One that did arrive reaches the other side twice.
            again_.assign(recent_.begin(), recent_.end());
            // The host reports the loss and sends the queued messages behind its next Welcome. A
            // guest with a HELLO on record and a live peer hides the drop, and its match sees no
            // disconnect.
            if (host || hello_.empty() || !peer_) {
                afterWelcome_ = host;
                disconnect(net::CloseReason::Lost);
            } else {
                hidden_ = true;
                awaitWelcome_ = false;
            }
            break;
        case LobbyRoom::Event::Type::Closed:
            // Codes 4000 and 1000 count as the other side closing; the rest, a failed resume with
            // its 1006 among them, count as a lost connection.
            disconnect(e.closeCode == 4000 || e.closeCode == 1000 ? net::CloseReason::PeerClosed : net::CloseReason::Lost);
            ended_ = true;
            break;
        }
    }
}

// Size is tested first, then the peer, so an oversized message is TooLarge even with no
// connection.
net::SendResult LobbyEndpoint::send(net::PeerId peer, std::span<const uint8_t> message) {
    if (message.size() > limits_.maxMessageBytes) return net::SendResult::TooLarge;
    if (peer == 0 || peer != peer_ || ended_) return net::SendResult::NotConnected;
    const MessageType type = typeByte(message);
    // Kept so that poll can repeat it after a drop.
    if (type == MessageType::Hello) hello_.assign(message.begin(), message.end());
    if (turnMessage(type)) {
        recent_.emplace_back(message.begin(), message.end());
        // Keeps the newest eight; the oldest goes when a ninth comes in.
        if (recent_.size() > kSentAgain) recent_.pop_front();
    }
    if (hidden_ || awaitWelcome_) {
        // Held until the room found again lets the match go on.
        again_.emplace_back(message.begin(), message.end());
        // Counts as sent, because sendAgain delivers it behind the messages queued at the drop.
        return net::SendResult::Sent;
    }
    const bool sent = room_->sendGame(message);
    // The host's first Welcome after a drop releases the queued turn messages, which must follow
    // it.
    if (type == MessageType::Welcome && afterWelcome_) {
        afterWelcome_ = false;
        sendAgain();
    }
    return sent ? net::SendResult::Sent : net::SendResult::Failed;
}

void LobbyEndpoint::close(net::PeerId peer) {
    // The room keeps the seat: closing the other player here only stops hearing them.
    if (peer == peer_) peer_ = 0;
}

// Ends this endpoint only: poll no longer pumps the room, and the room itself is not left here.
void LobbyEndpoint::closeAll() {
    peer_ = 0;
    ended_ = true;
}

std::vector<net::PeerId> LobbyEndpoint::peers() const {
    if (peer_) return {peer_};
    return {};
}

// The players meet through the lobby, so a fixed word stands in for the peer's address.
std::string LobbyEndpoint::peerAddress(net::PeerId peer) const { return peer && peer == peer_ ? "lobby" : ""; }

// ---- the flow

LobbyFlow::LobbyFlow(LobbyFlowOptions options) : options_(std::move(options)) {
    // A stored identity counts only at the lobby that issued it. With another lobby, or no store,
    // the player is registered anew.
    if (SettingsStore* st = options_.store; st && st->getString(key::LobbyServer) == options_.lobby.http) {
        playerId_ = st->getString(key::LobbyPlayerId);
        token_ = st->getString(key::LobbyToken);
        // Id and token are useful only together, so one bad value clears both and leads to a
        // registration.
        if (!plainId(playerId_) || !plainToken(token_)) playerId_.clear(), token_.clear();
    }
    startIdentity();
}

LobbyFlow::~LobbyFlow() {
    // A room handed over in state Ready belongs to the match and must outlive the flow.
    if (room_ && state_ != State::Ready) room_->leave();
}

std::vector<std::string> LobbyFlow::authHeaders() const {
    return {"Authorization: Bearer " + token_, "X-Player-Id: " + playerId_};
}

// The first reason stays: once the flow is done, later failures change nothing.
void LobbyFlow::fail(const std::string& why) {
    if (done()) return;
    failure_ = why;
    state_ = State::Failed;
    if (options_.log) options_.log("lobby: " + why);
    if (room_) room_->leave();
}

void LobbyFlow::startIdentity() {
    state_ = State::Identity;
    net::HttpRequest req;
    req.caFile = options_.lobby.caFile;
    // An empty id means there is no identity yet. Otherwise the stored one is checked by asking
    // the lobby for this player.
    if (playerId_.empty()) {
        http_ = Http::Register;
        req.method = "POST";
        req.url = options_.lobby.http + "/lobby/players";
        req.body = "{\"name\":" + jsonQuote(options_.playerName) + "}";
    } else {
        http_ = Http::Me;
        req.url = options_.lobby.http + "/lobby/players/me";
        req.headers = authHeaders();
    }
    pending_ = std::async(std::launch::async, [req] { return net::httpRequest(req); });
}

void LobbyFlow::identityDone(Http was, const net::HttpResponse& r) {
    const auto body = parseJson(r.body);
    // Status 0 means that no HTTP answer came at all.
    if (r.status == 0) return fail("Cannot reach the lobby: " + r.error);
    if (was == Http::Register) {
        if (r.status == 400 && body) return fail("The lobby refused the name: " + (*body)["error"].str());
        const std::string id = body ? (*body)["playerId"].str() : "";
        const std::string token = body ? (*body)["token"].str() : "";
        if (r.status != 201 || !plainId(id) || !plainToken(token))
            return fail("The lobby could not register this player (HTTP " + std::to_string(r.status) + ").");
        playerId_ = id;
        token_ = token;
        // Limits the flow to one registration: if the lobby refuses the new identity as well, the
        // flow fails and does not register again.
        registered_ = true;
        if (SettingsStore* st = options_.store)
            st->transaction([&] {
                st->setString(key::LobbyServer, options_.lobby.http);
                st->setString(key::LobbyPlayerId, playerId_);
                st->setString(key::LobbyToken, token_);
            });
        if (options_.log) options_.log("lobby: registered as player " + playerId_);
        return startIdentity();  // and read the rating
    }
    if (was == Http::Me) {
        if (r.status == 401 && !registered_) {
            // The lobby forgot this player (or the token is wrong): a new identity, once.
            playerId_.clear();
            token_.clear();
            return startIdentity();
        }
        if (r.status != 200 || !body) return fail("The lobby did not answer as expected (HTTP " + std::to_string(r.status) + ").");
        rating_ = wholeNumber((*body)["rating"], 1500);
        if (SettingsStore* st = options_.store) st->setInt(key::LobbyRating, rating_);
        // Covers a name changed in the settings since the player registered. An empty name is not
        // sent.
        if ((*body)["name"].str() != options_.playerName && !options_.playerName.empty()) {
            http_ = Http::Rename;
            net::HttpRequest req;
            req.caFile = options_.lobby.caFile;
            req.method = "PUT";
            req.url = options_.lobby.http + "/lobby/players/me/name";
            req.headers = authHeaders();
            req.body = "{\"name\":" + jsonQuote(options_.playerName) + "}";
            pending_ = std::async(std::launch::async, [req] { return net::httpRequest(req); });
            // The answer comes back to this method as Http::Rename, passes both blocks above and
            // reaches the switch.
            return;
        }
    }
    // Http::Rename: the old name stays if the new one was refused; the match goes on either way.
    switch (options_.goal) {
    case LobbyGoal::QuickMatch:
        return seek("create", "queue", "{\"playerId\":" + jsonQuote(playerId_) + "}");
    case LobbyGoal::CreateInvite:
        return seek("create", "match", "{\"playerId\":" + jsonQuote(playerId_) + ",\"invite\":true}");
    case LobbyGoal::JoinInvite:
        // The invite code takes the place of the room id in the URL, so its form is checked first.
        if (!isMatchCode(options_.code)) return fail("That is not an invite code.");
        forMatch_ = true;
        return seek("joinById", options_.code, "{\"playerId\":" + jsonQuote(playerId_) + "}");
    }
}

// The parts go into the URL unescaped: callers pass fixed words, a checked invite code or an id
// that passed plainId.
void LobbyFlow::seek(const std::string& method, const std::string& name, const std::string& body) {
    // After "found" the state stays Joining, so the screen does not fall back to seeking while the
    // match seat is requested.
    if (state_ != State::Joining) state_ = State::Seeking;
    http_ = Http::Seat;
    net::HttpRequest req;
    req.caFile = options_.lobby.caFile;
    req.method = "POST";
    req.url = options_.lobby.http + "/matchmake/" + method + "/" + name;
    req.headers = authHeaders();
    req.body = body;
    pending_ = std::async(std::launch::async, [req] { return net::httpRequest(req); });
}

void LobbyFlow::seatDone(const net::HttpResponse& r) {
    if (r.status == 0) return fail("Cannot reach the lobby: " + r.error);
    const auto body = parseJson(r.body);
    if (!body || !body->isObject()) return fail("The lobby's answer could not be read (HTTP " + std::to_string(r.status) + ").");
    if ((*body)["error"].kind != Json::Kind::Null || r.status != 200) {
        const int code = wholeNumber((*body)["code"]);
        // The lobby does not know a stored identity: start over with a registration, unless this
        // flow has already made one.
        if (code == 4215 && !registered_) {
            playerId_.clear();
            token_.clear();
            return startIdentity();
        }
        return fail(errorLine(code, (*body)["error"].str()));
    }
    std::string error;
    room_ = LobbyRoom::open(options_.lobby, *body, error);
    if (!room_) return fail(error);
}

void LobbyFlow::pumpRoom() {
    events_.clear();
    room_->pump(events_);
    for (LobbyRoom::Event& e : events_) {
        // A handler for an earlier event in this batch may have ended the flow.
        if (done()) return;
        if (e.type == LobbyRoom::Event::Type::Closed) {
            if (room_->start()) break;  // handled below
            return fail(e.text);
        }
        if (e.type != LobbyRoom::Event::Type::Lobby) continue;
        const Json& m = e.lobby;
        const std::string t = m["t"].str();
        if (t == "queued" || t == "waiting") {
            state_ = State::Queued;
            waitSeconds_ = wholeNumber(m["seconds"]);
            window_ = wholeNumber(m["window"]);
            // Only "queued" brings a rating with it; a message without one leaves the known value
            // alone.
            if (t == "queued" && m["rating"].isNumber()) rating_ = wholeNumber(m["rating"]);
        } else if (t == "found") {
            const std::string roomId = m["roomId"].str();
            if (!plainId(roomId)) return fail("The lobby's answer could not be read.");
            if (options_.log) options_.log("lobby: found an opponent: " + m["opponent"]["name"].str());
            // The seat in the queue is given up before the match seat is asked for. The old room
            // is parked in leaving_ and not destroyed here, and with room_ empty, poll pumps
            // nothing until seatDone opens the match room.
            room_->leave();
            leaving_ = std::move(room_);
            state_ = State::Joining;
            forMatch_ = true;
            return seek("joinById", roomId, "{\"playerId\":" + jsonQuote(playerId_) + "}");
        } else if (t == "invite") {
            state_ = State::Inviting;
            inviteCode_ = room_->inviteCode();
            inviteExpires_ = wholeNumber(m["expiresIn"]);
        } else if (t == "expired") {
            return fail("The invite code expired before your friend joined.");
        } else if (t == "superseded") {
            return fail("This player is waiting in another game now.");
        } else if (t == "start" && room_->start()) {
            const LobbyStart& s = *room_->start();
            rating_ = s.players[s.side].rating;
            if (SettingsStore* st = options_.store) st->setInt(key::LobbyRating, rating_);
            if (options_.log)
                options_.log("lobby: match " + s.matchId + " starts: side " + std::to_string(s.side) + ", " + s.kind +
                             (s.rated ? ", rated" : ", not rated"));
            matchRoom_ = std::move(room_);
            // Only a room with a running match may resume. The lobby address and identity go
            // along, because its requests need them after this flow is gone.
            matchRoom_->allowResume(LobbyResume{options_.lobby, playerId_, token_, options_.log});
            state_ = State::Ready;
            return;
        }
    }
}

// Handles one finished request at most, then the room. A room opened by that answer is pumped in
// the same call.
void LobbyFlow::poll(double) {
    if (done()) return;
    if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const net::HttpResponse r = pending_.get();
        const Http was = http_;
        // Cleared before the handlers run, since they set it again for the request they start.
        http_ = Http::None;
        if (was == Http::Seat) seatDone(r);
        else identityDone(was, r);
    }
    if (room_ && !done()) pumpRoom();
}

void LobbyFlow::cancel() {
    if (done()) return;
    if (room_) {
        // Only a player in the queue has a wait to withdraw; in other states leaving the room is
        // enough.
        if (state_ == State::Queued) room_->sendLobby("{\"t\":\"cancel\"}");
        room_->leave();
    }
    state_ = State::Cancelled;
}

// Drops the part from " online=" on: "score 3-1 online=host" becomes "score 3-1". A line without
// it is returned whole.
std::string lobbyResultLine(const std::string& closingLine) {
    const size_t at = closingLine.find(" online=");
    return at == std::string::npos ? closingLine : closingLine.substr(0, at);
}

// Waits for the HTTP answer, unlike the polled code above, so the caller's thread stands still
// meanwhile.
std::optional<int> lobbyRatingAfter(const LobbyAddress& lobby, const std::string& matchId, int side, std::string& verdict) {
    if (!plainId(matchId, 32) || (side != 0 && side != 1)) return std::nullopt;
    net::HttpRequest req;
    req.caFile = lobby.caFile;
    req.url = lobby.http + "/lobby/matches/" + matchId;
    const net::HttpResponse r = net::httpRequest(req);
    if (r.status != 200) return std::nullopt;
    const auto body = parseJson(r.body);
    if (!body) return std::nullopt;
    // Set before the ratings are looked at, so the caller may get a verdict even when no rating is
    // returned.
    verdict = (*body)["verdict"].str();
    const Json& ratings = (*body)["ratings"];
    const Json& after = ratings["after"];
    // Without two new ratings the ones from before the match are used. With 1500 and 1520 in the
    // chosen list, side 1 gets 1520.
    const Json& pick = after.array.size() == 2 ? after : ratings["before"];
    if (pick.array.size() != 2) return std::nullopt;
    return wholeNumber(pick.array[static_cast<size_t>(side)]["rating"]);
}

}  // namespace fb::online
