#include "shop/BalanceText.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Label.h"

namespace fb {
namespace {

bool setText(GameObject& o, const std::string& text) {
    if (auto* mesh = o.getComponent<TextMesh>()) {
        mesh->text = text;
        return true;
    }
    if (auto* label = o.getComponent<Label>()) {
        label->text = text;
        return true;
    }
    for (Transform* child : o.transform().children())
        if (setText(child->gameObject(), text)) return true;
    return false;
}

}  // namespace

void showBalance(GameObject* display, int coins) {
    if (display) setText(*display, std::to_string(coins));
}

}  // namespace fb
