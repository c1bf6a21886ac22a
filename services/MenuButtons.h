#pragma once
// The main-menu buttons a rating prompt makes inert while it is open: shop, single match, two
// players, tournament, penalties, the rewarded video and the settings.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/Button.h"

namespace fb {

struct MenuButtons {
    Ref<Button> buttonShop, buttonSinglePlay, buttonTwoPlay, buttonTournament, buttonPenalty, buttonSeeAds,
        buttonSettings;
    /// The prompts' panels; while one is showing the buttons stay dimmed.
    std::vector<ObjectRef> prompts;

    /// Not clickable, drawn at alpha 0.3 (their text too).
    void disable() const;
    /// Clickable again at full alpha, unless a prompt other than `closing` is still showing.
    void enable(const GameObject* closing = nullptr) const;
    bool anyPromptShowing(const GameObject* except) const;

private:
    void each(void (*f)(Button&)) const;
};

}  // namespace fb
