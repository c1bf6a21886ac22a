#pragma once
// The help a match gives a new player on top of the match screen: the aim guide's dotted line
// and the first match's tutorial. Built by "Game-c#" after its table and pieces.

namespace fb {
class GlobalGameManager;
}

namespace fb::matchkit {

/// The dotted line of the ball's path while aiming, under the pieces; whether it shows is
/// decided when the match starts, from the stored choice and the computer's level.
void aimGuide();
/// The first match's tutorial: its card along the foot of the table, with GOT IT and SKIP, and
/// the arrows it points at the shot clock and the goal with. Hidden until it is due.
void tutorial();
/// The goal replay and its "REPLAY" mark (hidden until a replay runs). Made last of the scene:
/// its late update must follow every other one.
void goalReplay(GlobalGameManager& ggm);

}  // namespace fb::matchkit
