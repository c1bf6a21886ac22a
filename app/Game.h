#pragma once
#include "app/Options.h"

namespace fb {
/// Runs the game with parsed options; returns the process exit code.
int runGame(const Options& options);
}  // namespace fb
