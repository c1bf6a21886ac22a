#pragma once
// The match table drawn as one picture: the board's wooden walls, the striped grass with its
// markings and the two goals with posts and nets, painted at the size it is shown.
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"

namespace fb {

struct TableArt {
    glm::vec2 centre{0.0f};  // world point at the middle of the picture
    glm::vec2 size{0.0f};    // world units the picture covers
    Color background;        // around the board
    /// Every wall piece as (x0, y0, x1, y1) in world units: the picture shows the walls that collide.
    std::vector<glm::vec4> walls;
};

/// Paints the table into `t` (sized to the picture) at `pixelsPerUnit` pixels per world unit.
void paintTable(Texture& t, float pixelsPerUnit, const TableArt& art);

}  // namespace fb
