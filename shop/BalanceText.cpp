/*
 * Puts a text on the first fitting component, searching depth first: the object itself, then each
 * child's whole branch in order.
 */
#include "shop/BalanceText.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Label.h"

namespace fb {

bool setTextOn(GameObject& o, const std::string& text) {
    // On an object that has both, the 3D text wins and the label stays unchanged.
    if (auto* mesh = o.getComponent<TextMesh>()) {
        mesh->text = text;
        return true;
    }
    if (auto* label = o.getComponent<Label>()) {
        label->text = text;
        return true;
    }
    for (Transform* child : o.transform().children())
        if (setTextOn(child->gameObject(), text)) return true;
    return false;
}

void showBalance(GameObject* display, int coins) {
    if (display) setTextOn(*display, std::to_string(coins));
}

}  // namespace fb
