/*
 * Packs a host's name, match code and port into a discovery answer and unpacks one. Both
 * directions apply the same validity test, so an advert that encodes is held to the limits the
 * decoder checks.
 */
#include "online/HostAdvert.h"

#include "online/MatchCode.h"
#include "online/Messages.h"
#include "online/WireBytes.h"

namespace fb::online {
namespace {

constexpr uint8_t kAdvertVersion = 1;

bool valid(const HostAdvert& a) {
    return a.gamePort != 0 && isMatchCode(a.matchCode) && !a.hostName.empty() &&
           a.hostName.size() <= kMaxPlayerNameBytes && isCleanUtf8(a.hostName);
}

}  // namespace

std::vector<uint8_t> encodeHostAdvert(const HostAdvert& advert) {
    std::vector<uint8_t> out;
    if (!valid(advert)) return out;
    WireWriter w(out);
    w.u8(kAdvertVersion);
    w.u16(advert.gamePort);
    w.bytes({reinterpret_cast<const uint8_t*>(advert.matchCode.data()), advert.matchCode.size()});
    w.text(advert.hostName);
    return out;
}

std::optional<HostAdvert> decodeHostAdvert(std::span<const uint8_t> bytes) {
    WireReader r(bytes);
    if (r.u8() != kAdvertVersion) return std::nullopt;
    HostAdvert a;
    a.gamePort = r.u16();
    // The code has a fixed length and carries no length byte, unlike the name below.
    const auto code = r.bytes(kMatchCodeLength);
    a.matchCode.assign(code.begin(), code.end());
    const size_t nameBytes = r.u8();
    if (nameBytes > kMaxPlayerNameBytes) return std::nullopt;
    const auto name = r.bytes(nameBytes);
    a.hostName.assign(name.begin(), name.end());
    // Short input, bytes left over and a field outside its limits all end here as no advert.
    if (r.failed() || r.left() != 0 || !valid(a)) return std::nullopt;
    return a;
}

}  // namespace fb::online
