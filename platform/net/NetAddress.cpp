/*
 * Turns address text into numbers and back, and lists the machine's own IPv4 addresses.
 * parseAddress trims the text, splits it at the last colon, and hands the halves to readIp and
 * readNumber, which return nullopt on the first character or range that does not fit. Addresses
 * stay in host byte order throughout, so formatIp can take them apart with shifts alone.
 */
#include "platform/net/NetAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace fb::net {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of 1..maxDigits digits, at most `max`.
std::optional<uint32_t> readNumber(std::string_view text, size_t maxDigits, uint32_t max) {
    // The length limit comes before the sum, so value cannot overflow: five digits reach 99999 at
    // most, and only then is max applied.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::optional<uint32_t> readIp(std::string_view text) {
    uint32_t ip = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.');
        const bool last = part == 3;
        // Parts 0 to 2 need a dot after them and part 3 must have none, so "1.2.3" fails at part 2
        // and "1.2.3.4.5" at part 3.
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto octet = readNumber(last ? text : text.substr(0, dot), 3, 255);
        if (!octet) return std::nullopt;
        ip = (ip << 8) | *octet;
        if (!last) text.remove_prefix(dot + 1);
    }
    return ip;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

AddressParse parseAddress(std::string_view text, bool portAlone) {
    text = trimmed(text);
    const char* form = portAlone ? "expected a port (47800) or an address and port (192.168.1.20:47800)"
                                 : "expected an address and port such as 192.168.1.20:47800";
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos && !portAlone) return {std::nullopt, form};
    const std::string_view ipText = colon == std::string_view::npos ? std::string_view{} : text.substr(0, colon);
    const std::string_view portText = colon == std::string_view::npos ? text : text.substr(colon + 1);

    NetAddress address;
    // With portAlone, both "47800" and ":47800" leave ipText empty, and address.ip keeps its
    // default of 0.
    if (!ipText.empty()) {
        const auto ip = readIp(ipText);
        if (!ip) return {std::nullopt, "\"" + std::string(ipText) + "\" is not an IPv4 address; " + form};
        address.ip = *ip;
    } else if (!portAlone) {
        return {std::nullopt, form};
    }
    const auto port = readNumber(portText, 5, 65535);
    if (!port || (*port == 0 && !portAlone))
        return {std::nullopt, "\"" + std::string(portText) + "\" is not a port (1 to 65535); " + form};
    address.port = static_cast<uint16_t>(*port);
    return {address, {}};
}

std::string formatIp(uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

std::string formatAddress(const NetAddress& address) {
    return formatIp(address.ip) + ":" + std::to_string(address.port);
}

std::vector<uint32_t> localAddresses() {
    std::vector<uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface with no address at all, so the pointer is tested before
        // its family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        // An address found on two interfaces is listed once, in the order first seen.
        if (std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
    }
    freeifaddrs(list);
    return out;
}

}  // namespace fb::net
