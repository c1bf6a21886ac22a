#pragma once
// The table every match is played on, and the physical values of its pieces, in one place.
// Pitch frame: the pitch is the x-y plane, pieces rest at z = -0.5, the first side defends the
// goal at negative x. Play area x -15.3..15.3, y -9.8..7.8 (centre y = -1); goal mouths
// y -4.7..2.7. The walls stand a little outside the area so the ball's border push has room.
#include <glm/glm.hpp>

namespace fb::table {

constexpr float left = -15.3f, right = 15.3f, bottom = -9.8f, top = 7.8f;
constexpr float centreY = -1.0f;
constexpr float mouthLow = -4.7f, mouthHigh = 2.7f;
constexpr float pieceZ = -0.5f;
constexpr float wallGap = 0.45f;      // between the play area and the inner face of a wall
constexpr float wallThickness = 0.6f;
constexpr float goalDepth = 1.8f;     // how far the goal box reaches behind the line
constexpr float postRadius = 0.22f;

// Pieces. The ball is lighter than the discs and rolls farther.
struct PieceSpec {
    float radius, mass, drag, angularDrag, friction, bounciness;
};
constexpr PieceSpec disc{0.85f, 1.0f, 2.0f, 2.0f, 0.25f, 0.55f};
constexpr PieceSpec ball{0.42f, 0.35f, 0.7f, 1.0f, 0.2f, 0.75f};
constexpr float wallBounciness = 0.6f, wallFriction = 0.2f;
constexpr float postBounciness = 0.7f;
constexpr float netBounciness = 0.05f;  // the goal's back and sides: the net keeps the ball
constexpr float kBoxSkin = 0.02f;       // Box2D's polygon skin (0.01) with a margin

// The camera sees the table and a band above and below it for the match display.
constexpr glm::vec3 cameraPosition{0.0f, -0.7f, -10.0f};
constexpr float cameraSize = 11.75f;  // half the visible height

// While the advert banner shows (paused, or after the final whistle) it takes the top band of the
// screen: the match display stands this much lower, just under it, and the end-of-match and
// formation panels lower too, to stay clear of the display.
constexpr float bannerDisplayDrop = 2.25f;
constexpr float bannerPanelDrop = 1.4f;

// Depths in front of the table (smaller z is nearer the camera).
constexpr float hudZ = -1.0f;
constexpr float bannerZ = -2.0f;
constexpr float shadeZ = -2.5f;
constexpr float panelZ = -3.0f;
constexpr float panelItemZ = -3.2f;
constexpr float buttonZ = -3.5f;

}  // namespace fb::table
