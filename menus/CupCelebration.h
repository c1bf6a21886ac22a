#pragma once
// The cup won: over the bracket a dimmed backdrop, the cup, "CHAMPIONS!", the team's name and
// the prize, with confetti falling and the crowd cheering, for a few seconds or until a tap.
// The bracket's main button ("Finish", which pays the prize) waits for it to end. The screen
// builds the pictures; `overlay` is what is shown and hidden (built hidden, on an object of its
// own: the bracket may start the celebration while the screen wakes).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class CupCelebration : public Component {
public:
    /// Everything the celebration shows, under one object.
    ObjectRef overlay;
    /// The cup, which swells in and then beats gently.
    ObjectRef cup;
    /// The champion's name.
    Ref<Label> teamName;
    /// Confetti pieces (widgets under the overlay), each falling and turning on its own.
    std::vector<ObjectRef> confetti;
    std::shared_ptr<AudioClip> cheer;
    /// How long it lasts without a tap, in seconds of real time. Usually 4.
    float seconds = 4.0f;
    /// Taps are taken as "go on" only after this long, so the press that ended the final does not skip it.
    float tapAfter = 0.6f;

    /// Starts the celebration of `team`; `done` runs once when it ends (by time or a tap).
    void play(const std::string& team, std::function<void()> done);
    bool playing() const { return playing_; }

protected:
    /// Moves the cup and the confetti; ends the celebration on time or at a tap.
    void update() override;

private:
    void end();
    bool playing_ = false;
    double startedAt_ = 0.0;  // real time
    std::function<void()> done_;
    std::vector<glm::vec3> confettiFrom_;  // each piece's start: x, y, and a phase
};

}  // namespace fb
