#pragma once
#include <string>

namespace fb {

class GameObject;

/// Writes `text` into the first 3D text or label on `o` or among its children; false when none.
bool setTextOn(GameObject& o, const std::string& text);

/// Writes `coins` in decimal into the first 3D text or label on `display` or among its children.
void showBalance(GameObject* display, int coins);

}  // namespace fb
