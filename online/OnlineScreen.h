#pragma once
// The ONLINE screen's controller. Without a session it offers HOST and JOIN (and REJOIN when this
// data folder holds a match it was in): each goes through the set-up screen for the player's own
// team and formation (the host's also for the match length) and comes back here. A host then
// listens, shows where it can be reached and its code and waits ("Waiting for the other
// player..."), answering LAN probes with its name and code; a joiner sees the hosts that answered
// and can type an address and a code. When the handshake is done it sets the match up (the host's
// settings, run-only over the player's own) and opens the match scene; a refusal or no answer is
// shown as the session put it.
//
// Over the internet, through the lobby (online.server_url): QUICK MATCH waits for an opponent of
// about the player's rating (the wait and the rating distance accepted shown, with CANCEL), INVITE
// A FRIEND shows a code to give and waits for the friend, ENTER CODE takes a friend's. Once both
// players are in the match room the session starts over it (side 0 as the host) and the match
// scene opens as for HOST and JOIN. The player's lobby rating shows on the first page. A build
// without a lobby says so when one of them is pressed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb::net {
class DiscoveryProber;
class DiscoveryResponder;
}  // namespace fb::net

namespace fb::online {

class LobbyFlow;

class OnlineScreen : public Component {
public:
    // Pages (objects shown one at a time) and what they show.
    ObjectRef homePage, joinPage, sessionPage;
    ObjectRef statusText;   ///< Label: what the session is doing
    ObjectRef addressText;  ///< Label: host: the address and port to type
    ObjectRef codeText;     ///< Label: host: the match code
    ObjectRef nameField;    ///< TextInputField: the player's name
    ObjectRef rejoinButton; ///< with a Label child: "REJOIN THE MATCH WITH NAME"
    ObjectRef addressField, codeField;  ///< TextInputField: join by address
    ObjectRef joinError;    ///< Label: why the typed address or code will not do
    ObjectRef hostsText;    ///< Label: "Hosts on this network" or "No host found yet"
    std::vector<ObjectRef> hostButtons;  ///< one per host found, each with a Label child
    // Internet play.
    ObjectRef lobbyPage, codePage;  ///< the lobby's wait (queue or invite); a friend's code to type
    ObjectRef lobbyStatus;  ///< Label: "Looking for an opponent...", "Waiting for your friend...", a failure
    ObjectRef lobbyDetail;  ///< Label: the wait and the rating distance, or what to do with the code
    ObjectRef lobbyCode;    ///< Label: the invite code
    ObjectRef cancelButton; ///< with a Label child: CANCEL while waiting, BACK after a failure
    ObjectRef inviteField;  ///< TextInputField: the friend's code
    ObjectRef inviteError;  ///< Label: why the typed code will not do
    ObjectRef ratingText;   ///< Label: "Your rating: 1500"
    ObjectRef lobbyNote;    ///< Label: a build without a lobby, or a wrong lobby address

    OnlineScreen();
    ~OnlineScreen() override;

    void hostPressed();
    void joinPressed();
    void rejoinPressed();
    /// A host of the list: joins it with its code.
    void hostPicked(size_t index);
    /// JOIN with the typed address and code.
    void connectPressed();
    void backPressed();
    void quickMatchPressed();
    void inviteFriendPressed();
    void enterCodePressed();
    /// PLAY on the code page: the typed code through the lobby.
    void playCodePressed();
    /// CANCEL: stops waiting in the queue (or drops the invite) and goes back to the first page.
    void cancelLobbyPressed();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    struct Found {
        std::string name, code, address;
    };
    void showPage(const ObjectRef& page);
    void startHosting(const std::string& address);
    void startJoining(const std::string& address, const std::string& code, bool rejoin);
    void pollSession();
    void pollDiscovery(double now);
    void showSession();
    void keepName();
    bool lobbyReady();
    void startLobby(int goal, const std::string& code);
    void pollLobby();
    void beginLobbyMatch();
    void showRating();

    std::unique_ptr<net::DiscoveryResponder> responder_;
    std::unique_ptr<net::DiscoveryProber> prober_;
    bool responderTried_ = false;
    bool portFallback_ = false;  // the usual port was taken: the system picked one
    double probedAt_ = -1e9;
    std::vector<Found> found_;
    std::unique_ptr<LobbyFlow> flow_;
};

}  // namespace fb::online
