#pragma once
// A short caption over the table: whose turn it is, that a shot clock ran out, that a kick-off
// goal does not count, that penalties follow. One line in large letters and an optional smaller
// one under it, on a plate; it hides itself after a few seconds of game time, so it stands
// still with the match while the game is paused. The component sits on an object that stays
// active; `panel` is the part shown and hidden.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class MatchCaption : public Component {
public:
    /// What is shown and hidden: the plate with both lines.
    ObjectRef panel;
    /// Text meshes of the large line and the small one.
    ObjectRef title, subtitle;

    /// Shows `text` (and `small` under it, or nothing) for `seconds` of game time, replacing
    /// whatever the caption showed.
    void show(const std::string& text, const std::string& small, float seconds);
    /// Takes the caption down at once.
    void hide();

    /// The caption is up.
    bool shown() const;
    /// The large line and the small one as last shown.
    std::string titleText() const;
    std::string subtitleText() const;

protected:
    /// The panel starts hidden.
    void awake() override;
    /// Hides the panel once its time is up.
    void update() override;

private:
    double hideAt_ = 0.0;  // game time since the scene loaded
};

}  // namespace fb
