#pragma once
// A shot's pull vector as it travels: whole 1/1024 units. The mover quantises its pull once,
// sends the integers, and both machines (the mover's too) simulate the dequantised vector,
// which every machine computes to the same bits (an integer over a power of two is exact).
#include <cstdint>
#include <optional>

namespace fb::online {

constexpr int32_t kPullUnitsPerWorldUnit = 1024;
/// The largest maximum a pull may be given (keeps every value exact in a float).
constexpr float kLargestPullMaximum = 16384.0f;

struct QuantisedPull {
    int32_t x = 0, y = 0;
    bool operator==(const QuantisedPull&) const = default;
};

struct PullVector {
    float x = 0, y = 0;
    bool operator==(const PullVector&) const = default;
};

/// The pull in 1/1024 units, shortened to `maxLength` (world units, the rules' longest pull)
/// when longer; its length never exceeds the maximum. Empty for a pull that is not a number
/// or a maximum outside (0, kLargestPullMaximum].
std::optional<QuantisedPull> quantisePull(float x, float y, float maxLength);

/// Whether a received pull is within `maxLength` (the same test on both machines).
bool pullWithin(const QuantisedPull& pull, float maxLength);

/// The vector both machines simulate; empty when the pull is over `maxLength`.
std::optional<PullVector> dequantisePull(const QuantisedPull& pull, float maxLength);

}  // namespace fb::online
