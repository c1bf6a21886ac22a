#pragma once
// IPv4 addresses as a player types them ("192.168.1.20:47800", or "47800" for a listener).
// Only numeric addresses are read: a name would need a DNS look-up, which blocks the frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::net {

struct NetAddress {
    uint32_t ip = 0;    ///< host byte order; 0 is "any" (listeners only)
    uint16_t port = 0;  ///< 0 lets the system pick (listeners only)
};

struct AddressParse {
    std::optional<NetAddress> address;
    std::string error;  ///< one line for the player when address is empty
};

/// Reads "A.B.C.D:PORT" (each part decimal, 1..65535 for the port). With `portAlone`, "PORT"
/// and ":PORT" also read, as the any-address (a listener's form); port 0 is allowed there.
AddressParse parseAddress(std::string_view text, bool portAlone = false);

/// "A.B.C.D:PORT".
std::string formatAddress(const NetAddress& address);
/// "A.B.C.D".
std::string formatIp(uint32_t ip);

/// This machine's IPv4 addresses on its networks that are up, loopback left out (host byte order).
std::vector<uint32_t> localAddresses();

}  // namespace fb::net
