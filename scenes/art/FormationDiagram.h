#pragma once
#include "platform/render/Texture.h"

namespace fb {

/// 120x138 drawing of the first side's half pitch (goal at the left) with the formation's five
/// spots, the keeper in gold; painted when first drawn, once per formation.
TexturePtr formationDiagram(int formation);
/// The same drawing mirrored, as the second side sees its half (goal at the right).
TexturePtr mirroredFormationDiagram(int formation);

}  // namespace fb
