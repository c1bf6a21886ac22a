#pragma once
// The ENet transport for direct play: one reliable, ordered channel over UDP. The endpoint's
// messages are ENet packets; ENet splits and joins the large ones. Peers beyond a listener's
// number are let in only long enough to be told the host is full.
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/MessageEndpoint.h"

namespace fb::net {

struct EndpointOpen {
    std::unique_ptr<MessageEndpoint> endpoint;  ///< null when it could not be opened
    std::string error;                          ///< one line for the player, then
};

/// Listens on "[A.B.C.D:]PORT" (port 0: the system picks; see localAddress()).
EndpointOpen listenEnet(std::string_view where, const ListenOptions& options = {});
/// Starts connecting to "A.B.C.D:PORT"; the peer's Connected (or Disconnected with
/// ConnectFailed) event comes from a later poll().
EndpointOpen connectEnet(std::string_view to, const NetLimits& limits = {});

}  // namespace fb::net
