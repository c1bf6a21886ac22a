#pragma once
// Moves and dressing shared by the human sides and the computer side: the smoothed slide of a
// side into its formation, the slide of one unit to a set spot, and the flag a unit wears.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/render/Texture.h"

namespace fb {

/// Smoothed share of a move: 3c² − 2c³ with c = t clamped to 0..1.
float smoothedProgress(float t);

/// Slides the units (list position = formation slot) from where they stand to their spots of the
/// formation over 1 / speed seconds of game time, x mirrored by dir (+1 first side, −1 other side),
/// z at FormationManager::fixedZ. Colliders are off during the move and back on the frame after it.
Sequence slideIntoFormation(std::vector<ObjectRef> team, int formationIndex, float speed, int dir);

/// Stops the first unit and slides it to (pos.x, pos.y), keeping its z, over 1 / speed seconds of
/// game time with its collider off. An empty list ends at once.
Sequence slideUnitTo(std::vector<ObjectRef> units, glm::vec3 pos, float speed);

/// The picture for a team id: flags[id], or `neutral` when the id is outside the list.
TexturePtr flagFor(const std::vector<TexturePtr>& flags, int id, const TexturePtr& neutral);

/// Puts the picture on the object's first renderer; a null picture leaves it as it is.
void wearFlag(GameObject& unit, const TexturePtr& flag);

}  // namespace fb
