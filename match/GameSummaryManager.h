#pragma once
// The statistics table of the end-of-match panel: both flags, goals, shots, passes and
// shots on goal, filled once: by the finish step in the frame of the whistle (or, on a panel
// shown some other way, when it starts).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace fb {

class GameSummaryManager : public Component {
public:
    FB_CLONEABLE(GameSummaryManager)
    std::vector<TexturePtr> availableFlags;
    /// Shown for a team index outside availableFlags.
    TexturePtr neutralFlag;
    ObjectRef uiP1Flag, uiP2Flag;
    ObjectRef uiP1Goals, uiP2Goals, uiP1Shoots, uiP2Shoots, uiP1Pass, uiP2Pass, uiP1ShootsToGate, uiP2ShootsToGate;

    /// Fills the table from the match state once; later calls keep the first figures.
    void showSummary();

protected:
    void start() override { showSummary(); }

private:
    bool shown_ = false;
};

}  // namespace fb
