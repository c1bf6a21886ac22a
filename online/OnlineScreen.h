#pragma once
// The ONLINE screen's controller while a session gets its match going: the host shows where it
// can be reached and its code and waits ("Waiting for the other player..."), answering LAN probes
// with its name and code; the joiner connects. When the handshake is done it sets the match up
// (the host's settings, run-only over the player's own) and opens the match scene; a refusal or
// no answer is shown as the session put it.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb::net {
class DiscoveryResponder;
}

namespace fb::online {

class OnlineScreen : public Component {
public:
    ObjectRef statusText;   ///< Label: what is happening
    ObjectRef addressText;  ///< Label: host: the address and port to type
    ObjectRef codeText;     ///< Label: host: the match code

    OnlineScreen();
    ~OnlineScreen() override;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void show();
    std::unique_ptr<net::DiscoveryResponder> responder_;
    bool responderTried_ = false;
};

}  // namespace fb::online
