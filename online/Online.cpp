/*
 * Owns the one session of the process and the match memory beside it, with helpers that prepare a
 * run and tell when it is over. start() ends an earlier session and clears the memory before it
 * builds the new one, while stop() drops the session but leaves the memory readable until the next
 * start. A match's settings are written as run values over the stored ones.
 */
#include "online/Online.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "online/WireBytes.h"
#include "platform/store/SettingsStore.h"

namespace fb::online {
namespace {
// How long a bot run waits after its whistle for the other side to finish too.
constexpr double kSettleSeconds = 10.0;
}  // namespace

OnlineSession& Online::start(SessionOptions options) {
    stop();
    memory_ = MatchMemory{};
    if (!options.open) options.open = opener;
    session_ = std::make_unique<OnlineSession>(std::move(options));
    return *session_;
}

void Online::stop() {
    if (session_) session_->leave();
    session_.reset();
}

double Online::graceSeconds() {
    if (const char* v = std::getenv("FLICKBALL_ONLINE_GRACE_SECONDS"); v && *v) {
        double s = 0;
        const auto r = std::from_chars(v, v + std::strlen(v), s);
        // The range test turns away zero, negative numbers and nan; a value above 3600 falls back
        // to 60 as well.
        if (r.ec == std::errc() && s > 0 && s <= 3600) return s;
    }
    return 60.0;
}

std::string Online::playerName(const SettingsStore& store) {
    auto usable = [](const std::string& n) {
        return !n.empty() && n.size() <= kMaxPlayerNameBytes && isCleanUtf8(n);
    };
    const std::string stored = store.getString(key::PlayerName);
    if (usable(stored)) return stored;
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && usable(v)) return v;
    return tag::Player;
}

void Online::applyMatchSettings(SettingsStore& store, const MatchSettings& s) {
    // Cleared first, so that no run value of an earlier match shows through where this one sets
    // none.
    store.clearRunValues();
    store.setRunInt(key::GameMode, 1);
    store.setRunInt(key::IsTournament, 0);
    store.setRunInt(key::IsPenalty, 0);
    store.setRunInt(key::PlayerFlag, s.team[0]);
    store.setRunInt(key::Player2Flag, s.team[1]);
    store.setRunInt(key::PlayerFormation, s.formation[0]);
    store.setRunInt(key::Player2Formation, s.formation[1]);
    store.setRunInt(key::GameTime, s.matchLength);
}

net::EndpointOpen Online::openLobbyEndpoint(const net::NetLimits& limits) {
    if (!lobbyRoom || lobbyRoom->closed())
        return {nullptr, lobbyRoom ? lobbyRoom->closeText() : std::string("The connection to the lobby was lost.")};
    return {std::make_unique<LobbyEndpoint>(lobbyRoom, limits), {}};
}

void Online::keepForRejoin(SettingsStore& store, const OnlineSession& s) {
    // A lobby match comes back through the lobby, not by the host's address.
    if (s.role() != Role::Join || s.options().address == kLobbyAddress) return;
    const SessionOptions& o = s.options();
    store.transaction([&] {
        // Four fields with a space between them: address, code, token, name. The name stands last,
        // so spaces in it cannot shift the fields before it.
        store.setString(key::OnlineRejoin, o.address + " " + o.code + " " + tokenText(o.token) + " " + s.peerName());
        store.setInt(key::OnlineRejoinTurn, 0);
    });
}

bool Online::runOver(double now) {
    if (!session_) return false;
    // A session that failed before it began brings no match, so there is no ending to wait for.
    if (session_->failed() && !session_->begun()) return true;
    if (memory_.ended.empty()) return false;
    // With endedAt at 120 and the match not settled, the run is over from 130 on. A negative
    // endedAt means no end time is known.
    return memory_.settled || (memory_.endedAt >= 0 && now - memory_.endedAt >= kSettleSeconds);
}

std::string Online::report() {
    if (!session_) return {};
    std::string line = std::string("online=") + roleName(session_->role());
    if (session_->failed() && !session_->begun()) line += session_->refused() ? " ended=refused" : " ended=unreachable";
    return line;
}

}  // namespace fb::online
