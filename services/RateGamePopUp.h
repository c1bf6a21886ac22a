#pragma once
// The launch-count popup: rate now, no, or later. Each answer sets the launch counter so the
// popup returns after a different number of launches.
#include "platform/core/Component.h"
#include "services/MenuButtons.h"

namespace fb {

class RateGamePopUp : public Component {
public:
    FB_CLONEABLE(RateGamePopUp)

    MenuButtons buttons;

    void RateApp();
    void NoRateSelected();
    void LaterRateSelected();
    void DisableMenuButtons();
    void EnableMenuButtons();

protected:
    void start() override;

private:
    void answer(int timesPlayed, const char* event);
    /// Waits 0.5 s, restores the menu buttons, then hides the popup.
    Sequence WaitTime();
    bool answered_ = false;
};

}  // namespace fb
