/*
 * Locks and dims the menu buttons for a rating prompt and restores them afterwards. disable() acts
 * at once, while enable() first looks through the prompts, so closing one leaves the buttons
 * locked if another is showing.
 */
#include "services/MenuButtons.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Label.h"

namespace fb {
namespace {

void setAlpha(Button& b, float alpha) {
    // The button's tint is reset to white, while labels keep their own colour and change only in
    // alpha.
    b.color = Color(1, 1, 1, alpha);
    for (Transform* child : b.gameObject().transform().children())
        if (auto* l = child->gameObject().getComponent<Label>()) l->color = l->color.withAlpha(alpha);
}

}  // namespace

void MenuButtons::each(void (*f)(Button&)) const {
    for (const Ref<Button>* r :
         {&buttonShop, &buttonSinglePlay, &buttonTwoPlay, &buttonTournament, &buttonPenalty, &buttonSeeAds, &buttonSettings})
        if (Button* b = r->get()) f(*b);
}

void MenuButtons::disable() const {
    each([](Button& b) {
        b.interactable = false;
        setAlpha(b, 0.3f);
    });
}

void MenuButtons::enable(const GameObject* closing) const {
    if (anyPromptShowing(closing)) return;
    each([](Button& b) {
        b.interactable = true;
        setAlpha(b, 1.0f);
    });
}

// A panel under an inactive parent counts as closed, and empty references are skipped.
bool MenuButtons::anyPromptShowing(const GameObject* except) const {
    for (const ObjectRef& p : prompts)
        if (GameObject* o = p.get(); o && o != except && o->activeInHierarchy()) return true;
    return false;
}

}  // namespace fb
