/*
 * Turns a pull in world units into whole units no longer than a maximum, and back into floats. The
 * quantiser, the check of a received pull and the way back measure against the same whole-unit
 * limit, so a pull made by quantisePull passes the other two under the same maximum.
 */
#include "online/ShotPull.h"

#include <cmath>

namespace fb::online {
namespace {

bool maximumUsable(float maxLength) {
    return std::isfinite(maxLength) && maxLength > 0 && maxLength <= kLargestPullMaximum;
}

// The longest pull in whole units.
int64_t limitUnits(float maxLength) {
    // Rounded down so the whole-unit limit never exceeds the real one: 2.5 gives 2560, and 0.0005
    // gives 0, which admits only the zero pull.
    return static_cast<int64_t>(std::floor(static_cast<double>(maxLength) * kPullUnitsPerWorldUnit));
}

// Each side checked first, so a received INT32_MIN cannot overflow the squares.
bool within(int64_t x, int64_t y, int64_t limit) {
    if (x < -limit || x > limit || y < -limit || y > limit) return false;
    return x * x + y * y <= limit * limit;
}

}  // namespace

std::optional<QuantisedPull> quantisePull(float x, float y, float maxLength) {
    if (!std::isfinite(x) || !std::isfinite(y) || !maximumUsable(maxLength)) return std::nullopt;
    const int64_t limit = limitUnits(maxLength);
    double sx = static_cast<double>(x) * kPullUnitsPerWorldUnit;
    double sy = static_cast<double>(y) * kPullUnitsPerWorldUnit;
    const double length = std::hypot(sx, sy);
    // With a maximum of 1, the pull (3, 4) is 5120 units long against a limit of 1024; both parts
    // shrink by 0.2 to 614.4 and 819.2, keeping the direction, and round to (614, 819).
    if (length > static_cast<double>(limit)) {
        sx *= static_cast<double>(limit) / length;
        sy *= static_cast<double>(limit) / length;
    }
    auto rx = static_cast<int64_t>(std::llround(sx));
    auto ry = static_cast<int64_t>(std::llround(sy));
    // Rounding may step just past the limit: toward zero cannot.
    if (!within(rx, ry, limit)) {
        rx = static_cast<int64_t>(std::trunc(sx));
        ry = static_cast<int64_t>(std::trunc(sy));
    }
    // Neither part exceeds 2^24 here, so narrowing to 32 bits loses nothing.
    return QuantisedPull{static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
}

bool pullWithin(const QuantisedPull& pull, float maxLength) {
    return maximumUsable(maxLength) && within(pull.x, pull.y, limitUnits(maxLength));
}

std::optional<PullVector> dequantisePull(const QuantisedPull& pull, float maxLength) {
    if (!pullWithin(pull, maxLength)) return std::nullopt;
    return PullVector{static_cast<float>(pull.x) / kPullUnitsPerWorldUnit,
                      static_cast<float>(pull.y) / kPullUnitsPerWorldUnit};
}

}  // namespace fb::online
