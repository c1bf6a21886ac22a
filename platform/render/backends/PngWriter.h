#pragma once
// Screenshots as PNG files, written whole or not at all.
#include <SDL2/SDL.h>

#include <string>

namespace fb {

/// Writes `surface` to `path` as a PNG (SDL2_image, loaded when first needed). Encoded in memory,
/// then written to a temporary file beside `path` and renamed over it, so a failure leaves no
/// file and the old one intact; a device or pipe at `path` is written in place. False, with a
/// log line, on failure; a log line on success.
bool writePng(SDL_Surface* surface, const std::string& path);

}  // namespace fb
