#pragma once
// Lets a backend drop cached uploads of textures that no longer exist: draw calls only
// see raw Texture pointers, so liveness is tracked by id.
#include <cstdint>

namespace fb {

/// True while a Texture with this id exists (ids are never reused).
bool textureAlive(uint64_t id);

}  // namespace fb
