#pragma once
// Counts the menu's openings and hands the count to the star dialog.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class RateGame;

class RateManager : public Component {
public:
    FB_CLONEABLE(RateManager)

    Ref<RateGame> rateGame;

    void Init();

protected:
    void start() override { Init(); }
};

}  // namespace fb
