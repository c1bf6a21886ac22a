#pragma once
// What a host on the local network answers a discovery probe with (the payload of
// platform/net/LanDiscovery.h): its player's name, its match code and the port to connect
// to, so JOIN can list the host by name and code and connect to the address it answered from.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fb::online {

/// The port a host listens on unless told otherwise, and the one it answers probes on.
constexpr uint16_t kDefaultGamePort = 47800;
constexpr uint16_t kDefaultDiscoveryPort = 47801;

struct HostAdvert {
    std::string hostName;   ///< the host's player name (the limits of HELLO's)
    std::string matchCode;  ///< as MatchCode.h makes them
    uint16_t gamePort = kDefaultGamePort;
    bool operator==(const HostAdvert&) const = default;
};

/// Empty when a field breaks its limit.
std::vector<uint8_t> encodeHostAdvert(const HostAdvert& advert);
/// Empty for anything but an advert as encodeHostAdvert writes them.
std::optional<HostAdvert> decodeHostAdvert(std::span<const uint8_t> bytes);

}  // namespace fb::online
