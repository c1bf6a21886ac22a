#pragma once
// The share button: a recommendation with this build's store link, handed to the share sheet.
#include <string>

#include "platform/core/Component.h"

namespace fb {

class ShareManager : public Component {
public:
    FB_CLONEABLE(ShareManager)

    /// The text last composed.
    std::string ShareMessage;

    void ShareGame();
    /// Hands ShareMessage to the share sheet a second after the end of this frame.
    Sequence TakeSSAndShare();
};

/// The other-games button: the maker's page on this build's store, in the browser.
class MoreGamesManager : public Component {
public:
    FB_CLONEABLE(MoreGamesManager)
    void OpenMoreGames();
};

}  // namespace fb
