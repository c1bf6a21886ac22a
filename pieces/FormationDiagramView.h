#pragma once
// A formation button's drawing in the in-match panel, shown as the side choosing sees the table:
// the first side defends the left goal, the second the right, so each gets its own picture.
#include "platform/core/Component.h"
#include "platform/render/Texture.h"

namespace fb {

class FormationDiagramView : public Component {
public:
    FB_CLONEABLE(FormationDiagramView)
    /// The drawing for the first side (goal on the left) and for the second (goal on the right).
    TexturePtr firstSide, secondSide;

protected:
    /// Every frame while the panel is open: follows the side the panel was opened for.
    void update() override;
};

}  // namespace fb
