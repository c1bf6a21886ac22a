#include "online/OnlineScreen.h"

#include "names/SceneNames.h"
#include "online/HostAdvert.h"
#include "online/Online.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/net/LanDiscovery.h"
#include "platform/services/Log.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"

namespace fb::online {
namespace {

void setLabel(const ObjectRef& ref, const std::string& text) {
    if (GameObject* o = ref.get())
        if (auto* l = o->getComponent<Label>()) l->text = text;
}

// Where the other player can reach this host: its addresses on the networks it is on, with the port.
std::string reachableAt(const std::string& listening) {
    const net::AddressParse parsed = net::parseAddress(listening, true);
    if (!parsed.address) return listening;
    if (parsed.address->ip != 0) return listening;
    std::string out;
    for (uint32_t ip : net::localAddresses()) {
        if (!out.empty()) out += "  or  ";
        out += net::formatAddress({ip, parsed.address->port});
    }
    return out.empty() ? net::formatAddress({0x7F000001u, parsed.address->port}) : out;
}

}  // namespace

OnlineScreen::OnlineScreen() = default;
OnlineScreen::~OnlineScreen() = default;

void OnlineScreen::awake() {
    RunReport::set(this, [] { return Online::report(); });
}

void OnlineScreen::onDestroy() { RunReport::clear(this); }

void OnlineScreen::update() {
    OnlineSession* s = Online::session();
    if (!s) return;
    s->poll(Time::realtimeSinceStartup());
    std::vector<SessionEvent> events = s->takeEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        SessionEvent& e = events[i];
        if (e.type != SessionEvent::Type::Begin) continue;
        // What came with the WELCOME (a rejoin's shot of the turn under way) is the match's.
        for (size_t k = i + 1; k < events.size(); ++k) Online::memory().carried.push_back(std::move(events[k]));
        SettingsStore& store = Engine::current().settings();
        Online::applyMatchSettings(store, s->settings());
        Online::memory().resume = e.resume;
        if (s->role() == Role::Join) {
            // Kept for a rejoin should this game stop before the match ends.
            const SessionOptions& o = s->options();
            store.transaction([&] {
                store.setString(names::kRejoinMatch,
                                o.address + " " + o.code + " " + tokenText(o.token) + " " + s->peerName());
                store.setInt(names::kRejoinTurn, 0);
            });
        }
        Log::line("online: the match with ", s->peerName(), " begins");
        Engine::current().loadScene(scene::Game);
        responder_.reset();
        return;
    }
    if (s->role() == Role::Host && !responderTried_ && !s->listenAddress().empty() && !Online::replaying) {
        // Hosts on the same network answer JOIN's broadcast with their name and code.
        responderTried_ = true;
        std::string error;
        responder_ = net::DiscoveryResponder::open(std::to_string(kDefaultDiscoveryPort), error);
        if (responder_) {
            const net::AddressParse at = net::parseAddress(s->listenAddress(), true);
            HostAdvert advert{s->options().playerName, s->options().code, at.address ? at.address->port : kDefaultGamePort};
            responder_->setPayload(encodeHostAdvert(advert));
        } else {
            Log::line("online: no answers to LAN probes: ", error);
        }
    }
    if (responder_) responder_->poll();
    show();
}

void OnlineScreen::show() {
    const OnlineSession* s = Online::session();
    if (s->failed()) {
        setLabel(statusText, s->failure());
        return;
    }
    if (s->role() == Role::Host) {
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
