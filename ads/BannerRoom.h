#pragma once
// Makes room for the advert banner on a screen that shows it. While the banner strip is up, the
// parts of the screen that would lie under it stand elsewhere (and a label may read shorter, at
// another size); once it goes they return to where they were built. A screen the banner never
// reaches is left exactly as built.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class BannerRoom : public Component {
public:
    FB_CLONEABLE(BannerRoom)

    /// While the banner shows, `o` stands `by` away from its own place (local units: canvas
    /// units for widgets, world units for scene objects).
    void shift(GameObject& o, glm::vec2 by);
    /// While the banner shows, `l` reads `text` at `fontSize` canvas units.
    void restyle(Label& l, std::string text, float fontSize);

    /// Whether the banner strip is on screen now.
    static bool bannerShowing();
    /// Whether the screen stands as laid out for the banner.
    bool madeRoom() const { return madeRoom_; }

protected:
    /// After every update and sequence, so a banner shown in this frame never draws over the screen.
    void lateUpdate() override;

private:
    void apply(bool room);

    struct Shift {
        ObjectRef object;
        glm::vec2 by;
    };
    struct Restyle {
        Ref<Label> label;
        std::string text;
        float fontSize;
    };
    std::vector<Shift> shifts_;
    std::vector<Restyle> restyles_;
    bool madeRoom_ = false;
};

}  // namespace fb
