#pragma once
#include <glm/glm.hpp>

namespace fb {

/// The menu's free gift, "FreeCoinsButton": a scene object with a box collider and the offer's
/// text, drawn as a gold-rimmed plate with a present. Needs a camera showing 720 world units
/// across the height, so its collider lies under its widgets.
void buildFreeGift(glm::vec2 at);

}  // namespace fb
