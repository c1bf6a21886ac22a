#pragma once
// The build id an online peer sends before playing. Lockstep play needs both machines to turn the same inputs into
// the same bits, which only the same build promises: the same game version and commit, the same
// compiler and processor family, and the same Box2D (read from the library actually loaded).
#include <string>

namespace fb {

/// e.g. "0.1.0+071b6c7aa2b1 gcc-12.2.0 x86_64 box2d-2.4.1": printable ASCII, at most 64 bytes.
const std::string& buildId();

}  // namespace fb
