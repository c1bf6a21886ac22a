#pragma once

namespace fb {
/// A physics playground: discs and a ball on a walled pitch; drag a disc and release to flick it.
void buildSandbox();
}  // namespace fb
