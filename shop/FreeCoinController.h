#pragma once
// The free gift on the main menu: `prizeAmount` coins at most once every `prizeTimeInterval`
// hours. Lives on the menu's "FreeCoinsButton" object, which also carries a box collider (what a
// tap must hit) and the offer's text. The interval counts from the opening of the menu that
// offered the last gift, whether or not it was taken.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/services/Clock.h"

namespace fb {

class FreeCoinController : public Component {
public:
    FB_CLONEABLE(FreeCoinController)

    int prizeAmount = 10;
    int prizeTimeInterval = 6;  // hours
    /// Origin of the stored time stamps: 1970-01-01 08:00:00 UTC.
    DateTime baseTime{1970, 1, 1, 8, 0, 0, 0};
    /// Whole seconds from `baseTime` to now, as "lastPlayTime" stores them (32-bit).
    int32_t timestamp = 0;
    /// True once the gift has been tapped on this visit.
    bool tapFlag = false;

    /// Shows the gift (storing now as "lastPlayTime") when none was ever offered or the interval
    /// has passed since the last offer; hides it otherwise.
    void enableFreeCoins();

    /// Seconds from `baseTime` to `utc`, in 64 bits (no overflow in 2038 or on a clock set far off).
    int64_t secondsSinceBase(const DateTime& utc) const;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    Sequence armAfter(double seconds);
    Sequence reloadAfter(double seconds);
    void setCollider(bool on);
};

}  // namespace fb
