#pragma once
// Number texts as the game's log lines and labels show them.
#include <string>

#include <glm/glm.hpp>

namespace fb {

/// Shortest text that reads back to the same float: 20 -> "20", 20.5 -> "20.5".
std::string formatNumber(float v);
std::string formatNumber(double v);
/// "(x, y, z)" with a fixed number of decimals: (-4.00, -1.00, -0.50).
std::string formatVector(const glm::vec3& v, int decimals = 2);
/// Whole number zero-padded to at least `width` digits: 5 -> "05".
std::string padded(int v, int width = 2);

}  // namespace fb
