/*
 * Turns the reason a peer is gone into fixed English text; the strings are literals, so callers
 * may keep the pointer and must not free it.
 */
#include "platform/net/MessageEndpoint.h"

namespace fb::net {

const char* describe(CloseReason reason) {
    switch (reason) {
    case CloseReason::Closed: return "the connection was closed";
    case CloseReason::PeerClosed: return "the other player closed the connection";
    case CloseReason::Lost: return "the connection was lost (nothing heard from the other player)";
    case CloseReason::ConnectFailed: return "no answer from that address";
    case CloseReason::HostFull: return "the host already has its players";
    case CloseReason::Flooded: return "dropped for sending too many messages";
    case CloseReason::Oversized: return "dropped for sending a message larger than allowed";
    case CloseReason::Misbehaved: return "dropped for traffic outside the game's channel";
    }
    // Reached only by a value outside the listed reasons, so callers never get null.
    return "the connection ended";
}

}  // namespace fb::net
