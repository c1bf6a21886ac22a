#include "platform/services/Format.h"

#include <charconv>
#include <cstdio>

namespace fb {

std::string formatNumber(float v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::string formatNumber(double v) {
    char buf[48];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::string formatVector(const glm::vec3& v, int decimals) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.*f, %.*f, %.*f)", decimals, v.x, decimals, v.y, decimals, v.z);
    return buf;
}

std::string padded(int v, int width) {
    char buf[32];
    if (v < 0)
        std::snprintf(buf, sizeof buf, "-%0*d", width, -v);
    else
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace fb
