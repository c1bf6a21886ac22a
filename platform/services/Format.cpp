/*
 * Turns numbers into text using local buffers. Floats and doubles have separate overloads because
 * the shortest text depends on the type: 0.1f gives "0.1", but widened to double it would give
 * "0.10000000149011612".
 */
#include "platform/services/Format.h"

#include <algorithm>

#include <charconv>
#include <cstdio>

namespace fb {

std::string formatNumber(float v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end pointer `p` sets the length.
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
    if (width >= 0 && width <= 20) {
        // By hand: the match clock writes two of these every frame, and snprintf is slow.
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        char buf[32];
        int n = 0;
        // Runs at least once so that 0 yields a digit. Digits come out last first, then zeros and
        // sign, and the reverse puts them right: -5 at width 2 becomes "50-", then "-05". The sign
        // is not counted in the width.
        do {
            buf[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < width) buf[n++] = '0';
        if (v < 0) buf[n++] = '-';
        std::reverse(buf, buf + n);
        return std::string(buf, static_cast<size_t>(n));
    }
    char buf[32];
    if (v < 0)
        std::snprintf(buf, sizeof buf, "-%0*d", width, -v);
    else
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace fb
