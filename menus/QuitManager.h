#pragma once
// The back key on the main menu: a first press arms the quit for two seconds, a second
// press within them quits the game.
#include "platform/core/Component.h"

namespace fb {

class QuitManager : public Component {
public:
    FB_CLONEABLE(QuitManager)

    /// True for two seconds after a press of the back key.
    bool isQuiting = false;

protected:
    void update() override;

private:
    Sequence disarmLater();
};

}  // namespace fb
