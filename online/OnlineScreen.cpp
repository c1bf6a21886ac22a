/*
 * Drives the screen that leads into an online match, from hosting, joining, rejoining or the
 * internet lobby. Button handlers only gather input, store a name or start something; the progress
 * comes from update, which advances either a lobby flow, a session or the search for hosts. A
 * lobby flow that finds a match is turned into a session, and a session that reports Begin has its
 * settings stored before the match scene loads. The session lives in Online, not in this object,
 * so it outlasts the screen. Host and join set-ups pass through another scene first, and awake
 * picks them up again.
 */
#include "online/OnlineScreen.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "online/HostAdvert.h"
#include "online/Lobby.h"
#include "online/MatchCode.h"
#include "online/Online.h"
#include "pieces/AimGuideSetting.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/net/LanDiscovery.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/Log.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"

namespace fb::online {
namespace {

// How often JOIN asks the network for hosts, in seconds of real time.
constexpr double kProbeSeconds = 2.0;

// The object's label, or its first child's (a button's text).
void setLabel(const ObjectRef& ref, const std::string& text) {
    // A reference that leads nowhere, or to an object without a label, is passed over, so callers
    // need not check the wiring. The object's own label wins over a child's.
    GameObject* o = ref.get();
    Label* l = o ? o->getComponent<Label>() : nullptr;
    if (o && !l) l = o->getComponentInChildren<Label>(true);
    if (l) l->text = text;
}

TextInputField* field(const ObjectRef& ref) {
    GameObject* o = ref.get();
    return o ? o->getComponent<TextInputField>() : nullptr;
}

// setActive is called only on a real change, because the host buttons are shown or hidden again on
// every frame of the search.
void show(const ObjectRef& ref, bool on) {
    if (GameObject* o = ref.get())
        if (o->activeSelf() != on) o->setActive(on);
}

// Where the other player can reach this host: its addresses on the networks it is on, with the port.
std::string reachableAt(const std::string& listening) {
    // A session listening on ip 0 accepts on all its networks, which is no use to the other player
    // as an address. It is replaced by each local address with the same port, so two networks give
    // two addresses joined by "or". A specific ip, or text that does not parse, is returned as it
    // came.
    const net::AddressParse parsed = net::parseAddress(listening, true);
    if (!parsed.address) return listening;
    if (parsed.address->ip != 0) return listening;
    std::string out;
    for (uint32_t ip : net::localAddresses()) {
        if (!out.empty()) out += "  or  ";
        out += net::formatAddress({ip, parsed.address->port});
    }
    // With no local address found, the loopback address is shown, which reaches this host only
    // from the same machine.
    return out.empty() ? net::formatAddress({0x7F000001u, parsed.address->port}) : out;
}

// The match this data folder was in and may rejoin: "address code token host-name".
struct Kept {
    std::string address, code, token, host;
};
// The first three spaces end the address, code and token; all that follows is the host name, which
// may hold spaces itself. "A C T Ann Lee" gives the host "Ann Lee". With fewer than three spaces,
// as in an empty setting, there is no kept match.
std::optional<Kept> keptMatch(const SettingsStore& store) {
    const std::string v = store.getString(key::OnlineRejoin);
    Kept k;
    size_t at = 0;
    for (std::string* part : {&k.address, &k.code, &k.token}) {
        const size_t space = v.find(' ', at);
        if (space == std::string::npos) return std::nullopt;
        *part = v.substr(at, space - at);
        at = space + 1;
    }
    k.host = v.substr(at);
    // Each part is tested here, so whoever gets a Kept can use it without testing again:
    // startJoining dereferences tokenFromText on the strength of this line.
    if (!net::parseAddress(k.address).address || !isMatchCode(k.code) || !tokenFromText(k.token)) return std::nullopt;
    return k;
}

// Forces a stored value into 0..last before it is narrowed to a byte: with last 31, a stored 40
// becomes 31 and -1 becomes 0.
uint8_t storedId(const SettingsStore& store, const char* key, int def, int last) {
    return static_cast<uint8_t>(std::clamp(store.getInt(key, def), 0, last));
}

}  // namespace

OnlineScreen::OnlineScreen() = default;
OnlineScreen::~OnlineScreen() = default;

void OnlineScreen::awake() {
    RunReport::set(this, [] { return Online::report(); });
    SettingsStore& store = Engine::current().settings();
    if (TextInputField* f = field(nameField)) f->text = Online::playerName(store);
    const std::optional<Kept> kept = keptMatch(store);
    // Rejoining is offered only while no session exists, since it would start one of its own.
    show(rejoinButton, kept.has_value() && !Online::session());
    if (kept) setLabel(rejoinButton, "REJOIN THE MATCH WITH " + kept->host);
    if (Online::session()) {
        showPage(sessionPage);
        return;
    }
    // Back from the set-up screen: the player's own team and formation are stored now.
    const int done = store.getInt(key::OnlineSetupDone, 0);
    // The finished set-up is read into done before the run values are cleared, so the branches
    // below do not depend on what the clearing removes.
    store.clearRunValues();
    if (done == key::OnlineHosting)
        startHosting("0.0.0.0:" + std::to_string(kDefaultGamePort));
    else if (done == key::OnlineJoining)
        showPage(joinPage);
    else
        showPage(homePage);
}

// Only the lobby flow is cancelled. The session is left running on purpose: loading the match
// scene also takes this screen down, and the match plays on that session.
void OnlineScreen::onDestroy() {
    RunReport::clear(this);
    if (flow_) flow_->cancel();
}

// Pages are compared by the object they resolve to, not by reference, and the others are hidden in
// the same pass. The rating is read again whenever the home page comes up, so it shows the latest
// stored value.
void OnlineScreen::showPage(const ObjectRef& page) {
    for (const ObjectRef* p : {&homePage, &joinPage, &sessionPage, &lobbyPage, &codePage}) show(*p, p->get() == page.get());
    if (page.get() == homePage.get()) showRating();
}

void OnlineScreen::keepName() {
    TextInputField* f = field(nameField);
    if (!f) return;
    SettingsStore& store = Engine::current().settings();
    // An empty name, an unchanged one or one over the limit is not stored, and the earlier name
    // stays in force. The limit counts bytes, so accented letters use it up faster.
    if (!f->text.empty() && f->text != Online::playerName(store) && f->text.size() <= kMaxPlayerNameBytes)
        store.setString(key::PlayerName, f->text);
}

// Nothing is hosted yet. The wish is noted as a run value and the set-up scene loads; hosting
// starts in awake once OnlineSetupDone reads OnlineHosting.
void OnlineScreen::hostPressed() {
    keepName();
    SettingsStore& store = Engine::current().settings();
    store.setRunInt(key::OnlineSetup, key::OnlineHosting);
    Engine::current().loadScene(scene::Config);
}

void OnlineScreen::joinPressed() {
    keepName();
    Engine::current().settings().setRunInt(key::OnlineSetup, key::OnlineJoining);
    Engine::current().loadScene(scene::Config);
}

void OnlineScreen::rejoinPressed() {
    // The kept match is read again rather than remembered from awake, so an entry that has been
    // deleted since then does nothing.
    const std::optional<Kept> kept = keptMatch(Engine::current().settings());
    if (kept) startJoining(kept->address, kept->code, true);
}

void OnlineScreen::startHosting(const std::string& address) {
    SettingsStore& store = Engine::current().settings();
    SessionOptions o;
    o.role = Role::Host;
    o.address = address;
    o.code = newMatchCode();
    o.playerName = Online::playerName(store);
    o.graceSeconds = Online::graceSeconds();
    // The host's own side from its set-up; the joiner brings its own (the stored second side is
    // what it gets if it brings none).
    o.match.team = {storedId(store, key::PlayerFlag, 0, 31), storedId(store, key::Player2Flag, 1, 31)};
    o.match.formation = {storedId(store, key::PlayerFormation, 0, 4), storedId(store, key::Player2Formation, 0, 4)};
    o.match.matchLength = storedId(store, key::GameTime, 0, 3);
    o.match.seed = std::random_device{}();
    o.match.aimGuide = storedAimGuide(store) == AimGuideChoice::Always;
    Online::start(std::move(o));
    showPage(sessionPage);
}

void OnlineScreen::startJoining(const std::string& address, const std::string& code, bool rejoin) {
    SettingsStore& store = Engine::current().settings();
    SessionOptions o;
    o.role = Role::Join;
    o.address = address;
    o.code = code;
    o.playerName = Online::playerName(store);
    o.graceSeconds = Online::graceSeconds();
    o.token = newSessionToken();
    // A rejoin presents the token kept from the match, while a fresh join makes a new one and
    // brings the player's team and formation. If the kept entry no longer reads, a rejoin falls
    // back to the fresh join.
    if (const std::optional<Kept> kept = keptMatch(store); rejoin && kept) {
        o.token = *tokenFromText(kept->token);
        // At least 1, because pollSession takes rejoinTurn above 0 as the sign that this session
        // is a rejoin.
        o.rejoinTurn = static_cast<uint32_t>(std::max(1, store.getInt(key::OnlineRejoinTurn, 1)));
    } else {
        o.choice = SideChoice{storedId(store, key::PlayerFlag, 0, 31), storedId(store, key::PlayerFormation, 0, 4),
                              storedAimGuide(store) == AimGuideChoice::Always};
    }
    // The search ends once a host is chosen. Coming back to the join page opens a new prober in
    // pollDiscovery.
    prober_.reset();
    Online::start(std::move(o));
    showPage(sessionPage);
}

void OnlineScreen::hostPicked(size_t index) {
    // The list is rebuilt on each frame of the search and may have shrunk, so a button's index is
    // checked before use.
    if (index < found_.size()) startJoining(found_[index].address, found_[index].code, false);
}

void OnlineScreen::connectPressed() {
    TextInputField* a = field(addressField);
    TextInputField* c = field(codeField);
    if (!a || !c) return;
    std::string address = a->text;
    // An address alone is the usual port.
    if (!address.empty() && address.find(':') == std::string::npos) address += ":" + std::to_string(kDefaultGamePort);
    // The address is checked before the code, so only the first problem is shown. What goes on to
    // startJoining is the parsed address formatted afresh and the code as the reader returned it,
    // not the raw text of the fields.
    const net::AddressParse parsed = net::parseAddress(address);
    if (!parsed.address) {
        setLabel(joinError, "Address: " + parsed.error);
        return;
    }
    const TypedCode typed = readMatchCode(c->text);
    if (!typed.code) {
        setLabel(joinError, "Code: " + typed.error);
        return;
    }
    setLabel(joinError, "");
    startJoining(net::formatAddress(*parsed.address), *typed.code, false);
}

void OnlineScreen::backPressed() {
    // Back undoes the innermost step first: a lobby flow or the code page, then a session, and
    // only with none of these does it leave for the menu. The code page is tested by itself
    // because no flow exists while a code is being typed.
    if (flow_ || (codePage.get() && codePage.get()->activeSelf())) {
        cancelLobbyPressed();
        return;
    }
    if (Online::session()) {
        // The role is read before stop, as the session must not be used after it.
        const bool joining = Online::session()->role() == Role::Join;
        Online::stop();
        if (joining) {
            showPage(joinPage);
            return;
        }
        showPage(homePage);
        return;
    }
    Engine::current().settings().clearRunValues();
    Engine::current().loadScene(scene::Menu);
}

void OnlineScreen::update() {
    const double now = Time::realtimeSinceStartup();
    // One activity is advanced per frame. The flow comes first; when it is ready, beginLobbyMatch
    // drops it and starts a session, and the next frame goes on to pollSession.
    if (flow_) {
        pollLobby();
        return;
    }
    if (Online::session()) {
        pollSession();
        return;
    }
    if (GameObject* page = joinPage.get(); page && page->activeSelf()) pollDiscovery(now);
}

void OnlineScreen::pollDiscovery(double now) {
    if (Online::replaying) return;  // a replay has no network
    // The prober is opened on the first frame that needs it. A failed open leaves it empty, so the
    // next frame tries again and the message stays up meanwhile.
    if (!prober_) {
        std::string error;
        prober_ = net::DiscoveryProber::open(error);
        if (!prober_) {
            setLabel(hostsText, "No search on this network: " + error);
            return;
        }
    }
    // Probes go out by broadcast at most once in kProbeSeconds: after one at 10.0 s, the next
    // leaves on the first frame at or after 12.0 s. Answers are still collected every frame by the
    // poll below.
    if (now - probedAt_ >= kProbeSeconds) {
        probedAt_ = now;
        prober_->probe({0xFFFFFFFFu, kDefaultDiscoveryPort});
    }
    prober_->poll();
    // Rebuilt from scratch each frame, so hosts the prober has dropped vanish here too. The ip is
    // the one the answer came from, but the port is taken from the advert, because the answer
    // comes from the discovery socket and not from the game's. Payloads that do not decode are
    // skipped.
    found_.clear();
    for (const net::DiscoveredHost& h : prober_->hosts())
        if (const std::optional<HostAdvert> advert = decodeHostAdvert(h.payload))
            found_.push_back({advert->hostName, advert->matchCode, net::formatAddress({h.from.ip, advert->gamePort})});
    setLabel(hostsText, found_.empty() ? "Looking for hosts on this network..." : "Hosts on this network:");
    // Button i stands for found_[i], the same index hostPicked receives. Spare buttons are hidden,
    // and hosts beyond the last button are not shown.
    for (size_t i = 0; i < hostButtons.size(); ++i) {
        show(hostButtons[i], i < found_.size());
        if (i < found_.size()) setLabel(hostButtons[i], found_[i].name + "   " + found_[i].code + "   " + found_[i].address);
    }
}

void OnlineScreen::pollSession() {
    OnlineSession* s = Online::session();
    s->poll(Time::realtimeSinceStartup());
    std::vector<SessionEvent> events = s->takeEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        SessionEvent& e = events[i];
        // Only Begin matters to this screen. Events after it in the same batch have already been
        // taken from the session, so they are carried over to the match or they would be lost.
        if (e.type != SessionEvent::Type::Begin) continue;
        // What came with the WELCOME (a rejoin's shot of the turn under way) is the match's.
        for (size_t k = i + 1; k < events.size(); ++k) Online::memory().carried.push_back(std::move(events[k]));
        SettingsStore& store = Engine::current().settings();
        // Settings, resume state and the rejoin entry are all written before the scene loads,
        // since the match reads its set-up from there and not from this screen.
        Online::applyMatchSettings(store, s->settings());
        Online::memory().resume = e.resume;
        Online::keepForRejoin(store, *s);
        Log::line("online: the match with ", s->peerName(), " begins");
        Engine::current().loadScene(scene::Game);
        responder_.reset();
        return;
    }
    // A rejoin that came to nothing (the host is gone, or has ended the match): not offered again.
    if (s->role() == Role::Join && s->failed() && !s->begun() && s->options().rejoinTurn > 0) {
        SettingsStore& store = Engine::current().settings();
        // The session stays failed on later frames as well, so the key test keeps the deletion to
        // one time. Both keys go in one transaction, so an entry is not left with half its data.
        if (store.hasKey(key::OnlineRejoin)) {
            store.transaction([&] {
                store.deleteKey(key::OnlineRejoin);
                store.deleteKey(key::OnlineRejoinTurn);
            });
        }
    }
    // The usual port taken (another game hosts on this machine): the system picks one.
    if (s->role() == Role::Host && s->failed() && !s->begun() && !portFallback_ &&
        s->options().address == "0.0.0.0:" + std::to_string(kDefaultGamePort)) {
        // Set before hosting again, so the fallback is tried once. The return matters too:
        // startHosting has put a new session in place, and s must not be used any further.
        portFallback_ = true;
        startHosting("0.0.0.0:0");
        return;
    }
    // This waits for a listen address because the advert needs the real port, and it is tried once
    // whether or not it succeeds. A lobby match is left out, as nobody is to find it on the local
    // network.
    if (s->role() == Role::Host && !responderTried_ && !s->listenAddress().empty() && !Online::replaying &&
        s->options().address != Online::kLobbyAddress) {
        // Hosts on the same network answer JOIN's broadcast with their name and code.
        responderTried_ = true;
        std::string error;
        responder_ = net::DiscoveryResponder::open(std::to_string(kDefaultDiscoveryPort), error);
        if (responder_) {
            // The port comes from the listening socket, not from the options: after the fallback
            // the options say port 0, while the system has picked another.
            const net::AddressParse at = net::parseAddress(s->listenAddress(), true);
            HostAdvert advert{s->options().playerName, s->options().code, at.address ? at.address->port : kDefaultGamePort};
            responder_->setPayload(encodeHostAdvert(advert));
        } else {
            Log::line("online: no answers to LAN probes: ", error);
        }
    }
    if (responder_) responder_->poll();
    showSession();
    s->flush();
}

void OnlineScreen::showSession() {
    const OnlineSession* s = Online::session();
    // The order of the cases counts. A failure hides everything else, and the lobby case must come
    // before the roles, because a lobby match has a host and a joiner too but no address or code
    // worth showing.
    if (s->failed()) {
        setLabel(statusText, s->failure());
        setLabel(addressText, "");
        return;
    }
    if (s->options().address == Online::kLobbyAddress) {
        setLabel(statusText, "Starting the match...");
        setLabel(addressText, "");
        setLabel(codeText, "");
    } else if (s->role() == Role::Host) {
        setLabel(statusText, "Waiting for the other player...");
        setLabel(addressText, "Address: " + reachableAt(s->listenAddress()));
        setLabel(codeText, "Code: " + s->options().code);
    } else {
        setLabel(statusText, "Connecting to " + s->options().address + "...");
        setLabel(addressText, "");
        setLabel(codeText, "Code: " + s->options().code);
    }
}

}  // namespace fb::online

namespace fb::online {

// ---- internet play

void OnlineScreen::showRating() {
    const LobbyAddressRead read = lobbyAddress(Engine::current().buildConfig());
    // A rating from the running flow is preferred when it is above 0; otherwise the stored one is
    // used. 0 stands for not rated, and without a lobby address the line is blank.
    const int rating = flow_ && flow_->rating() > 0 ? flow_->rating()
                                                    : Engine::current().settings().getInt(key::LobbyRating, 0);
    setLabel(ratingText, !read.address ? "" : rating > 0 ? "Your rating: " + std::to_string(rating) : "Your rating: not rated yet");
}

bool OnlineScreen::lobbyReady() {
    const LobbyAddressRead read = lobbyAddress(Engine::current().buildConfig());
    if (!read.address) {
        // An empty error means no lobby is configured, which gets the general note; otherwise the
        // reader's own error is shown.
        setLabel(lobbyNote, read.error.empty() ? std::string(kLobbyNotSetUp) : read.error);
        return false;
    }
    setLabel(lobbyNote, "");
    return true;
}

void OnlineScreen::quickMatchPressed() {
    keepName();
    if (lobbyReady()) startLobby(static_cast<int>(LobbyGoal::QuickMatch), {});
}

void OnlineScreen::inviteFriendPressed() {
    keepName();
    if (lobbyReady()) startLobby(static_cast<int>(LobbyGoal::CreateInvite), {});
}

void OnlineScreen::enterCodePressed() {
    keepName();
    if (!lobbyReady()) return;
    setLabel(inviteError, "");
    showPage(codePage);
}

void OnlineScreen::playCodePressed() {
    TextInputField* f = field(inviteField);
    if (!f) return;
    const TypedCode typed = readMatchCode(f->text);
    if (!typed.code) {
        // The reader speaks of a host's code; this one is on the friend's screen.
        std::string why = typed.error;
        // 17 is the length of "the host's screen". If the reader's wording changes, the search
        // finds nothing and its message is shown as it is.
        if (const size_t at = why.find("the host's screen"); at != std::string::npos)
            why.replace(at, 17, "your friend's screen");
        setLabel(inviteError, "Code: " + why);
        return;
    }
    setLabel(inviteError, "");
    startLobby(static_cast<int>(LobbyGoal::JoinInvite), *typed.code);
}

void OnlineScreen::cancelLobbyPressed() {
    // There may be no flow here, when Back is pressed on the code page. The flow is dropped before
    // the home page shows, so the rating there comes from the store.
    if (flow_) flow_->cancel();
    flow_.reset();
    showPage(homePage);
}

void OnlineScreen::startLobby(int goal, const std::string& code) {
    const LobbyAddressRead read = lobbyAddress(Engine::current().buildConfig());
    if (!read.address) return;
    SettingsStore& store = Engine::current().settings();
    LobbyFlowOptions o;
    o.lobby = *read.address;
    o.goal = static_cast<LobbyGoal>(goal);
    o.code = code;
    o.playerName = Online::playerName(store);
    o.store = &store;
    o.log = [](const std::string& line) { Log::info(line); };
    // From here on update calls pollLobby. The labels below are cleared because an earlier attempt
    // may have left its code, its detail or a BACK button behind.
    flow_ = std::make_unique<LobbyFlow>(std::move(o));
    Online::lobby = *read.address;
    setLabel(lobbyStatus, "Reaching the lobby...");
    setLabel(lobbyDetail, "");
    setLabel(lobbyCode, "");
    setLabel(cancelButton, "CANCEL");
    showPage(lobbyPage);
}

void OnlineScreen::pollLobby() {
    flow_->poll(Time::realtimeSinceStartup());
    switch (flow_->state()) {
    case LobbyFlow::State::Identity:
    case LobbyFlow::State::Seeking:
        setLabel(lobbyStatus, "Reaching the lobby...");
        break;
    case LobbyFlow::State::Queued: {
        // Seconds become minutes and two-digit seconds: 75 shows as 1:15.
        const int s = flow_->waitSeconds();
        char clock[16];
        std::snprintf(clock, sizeof clock, "%d:%02d", s / 60, s % 60);
        setLabel(lobbyStatus, std::string("Looking for an opponent... ") + clock);
        setLabel(lobbyDetail, "Players within " + std::to_string(flow_->window()) + " rating points of your " +
                                  std::to_string(flow_->rating()));
        break;
    }
    case LobbyFlow::State::Inviting:
        setLabel(lobbyStatus, "Waiting for your friend...");
        // Whole minutes, rounded down but never below 1: 150 seconds left reads as 2 minutes, and
        // 45 seconds as 1.
        setLabel(lobbyDetail, "Give your friend this code. It works for " +
                                  std::to_string(std::max(1, flow_->inviteExpiresIn() / 60)) + " minutes.");
        setLabel(lobbyCode, "Code: " + flow_->inviteCode());
        break;
    case LobbyFlow::State::Joining:
        setLabel(lobbyStatus, "Opponent found. Starting the match...");
        break;
    case LobbyFlow::State::Ready:
        // This destroys the flow, so nothing after it in this function may touch flow_.
        beginLobbyMatch();
        break;
    case LobbyFlow::State::Failed:
        setLabel(lobbyStatus, flow_->failure());
        setLabel(lobbyDetail, "");
        setLabel(lobbyCode, "");
        setLabel(cancelButton, "BACK");
        // What is shown stays; the flow has nothing more to do.
        break;
    case LobbyFlow::State::Cancelled:
        break;
    }
}

void OnlineScreen::beginLobbyMatch() {
    // The room is taken out before the flow is dropped, and the shared pointer is then kept in
    // Online, because the match goes on using it after this screen is gone. The start reference
    // below points into the room and relies on it staying alive.
    std::shared_ptr<LobbyRoom> room = flow_->takeRoom();
    flow_.reset();
    const LobbyStart& start = *room->start();
    SettingsStore& store = Engine::current().settings();
    Online::lobbyRoom = room;
    SessionOptions o;
    // Side 0 hosts and the other side joins, so the two machines take opposite roles without
    // asking the players.
    o.role = start.side == 0 ? Role::Host : Role::Join;
    o.address = Online::kLobbyAddress;
    o.code = lobbyMatchCode(start.matchId);
    o.playerName = Online::playerName(store);
    o.graceSeconds = Online::graceSeconds();
    if (o.role == Role::Host) {
        // The player's own side and match length, as HOST would; the friend (or opponent) brings theirs.
        o.match.team = {storedId(store, key::PlayerFlag, 0, 31), storedId(store, key::Player2Flag, 1, 31)};
        o.match.formation = {storedId(store, key::PlayerFormation, 0, 4), storedId(store, key::Player2Formation, 0, 4)};
        o.match.matchLength = storedId(store, key::GameTime, 0, 3);
        o.match.seed = std::random_device{}();
    } else {
        o.token = newSessionToken();
        o.choice = SideChoice{storedId(store, key::PlayerFlag, 0, 31), storedId(store, key::PlayerFormation, 0, 4)};
    }
    // Replaces the way the session opens its connection: role and address are ignored, and the
    // endpoint comes from the lobby with the session's limits.
    o.open = [](Role, const std::string&, const net::NetLimits& limits) { return Online::openLobbyEndpoint(limits); };
    // The hook, if set, runs when the options are complete and before they are moved into the
    // session.
    if (Online::lobbyMatchHook) Online::lobbyMatchHook(o);
    Online::start(std::move(o));
    setLabel(statusText, "Opponent found. Starting the match...");
    showPage(sessionPage);
}

}  // namespace fb::online
