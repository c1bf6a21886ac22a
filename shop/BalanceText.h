#pragma once
namespace fb {

class GameObject;

/// Writes `coins` in decimal into the first 3D text or label on `display` or among its children.
void showBalance(GameObject* display, int coins);

}  // namespace fb
