#pragma once
// The first match's tutorial: a card over the table that walks a new player through one shot
// (press on a disc, pull back, see the power and the aim, let go) and then tells the rules of a
// turn and of scoring. Each step moves on only when the player does what it asks (a press, a
// pull, a release, GOT IT); SKIP ends it at any step. It opens the first match against the
// computer on a fresh save (or after a reset, or asked for on the settings screen) and is marked
// shown as it opens, so it comes once. While it waits on the player's first shot their shot
// clock stands still, so reading it costs no turn.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class FirstMatchTutorial : public Component {
public:
    FB_CLONEABLE(FirstMatchTutorial)

    enum class Step {
        Waiting,  ///< due: waits for the player's first turn
        Press,    ///< press on one of your discs
        Pull,     ///< keep holding and pull back
        Power,    ///< the power and the aim: pull farther
        Release,  ///< let go to shoot
        Turns,    ///< one shot per turn, the shot clock (GOT IT)
        Goal,     ///< score in the right-hand goal (GOT IT)
        Done,     ///< finished, skipped, or not due in this match
    };

    // Scene wiring: the card and what it holds.
    ObjectRef card;
    Ref<Label> counter, title, body;
    ObjectRef gotIt;          ///< the button of the two steps that only tell
    ObjectRef clockPointer;   ///< an arrow at the player's shot clock (the turn step)
    ObjectRef goalPointer;    ///< an arrow at the right-hand goal (the goal step)
    /// The pull (units) that completes the power step: well past the shortest shot (0.75),
    /// towards full power (3).
    float powerPull = 2.0f;

    Step step() const { return step_; }
    /// The card's GOT IT: the next step after one that only tells.
    void GotIt();
    /// The card's SKIP: the tutorial ends here.
    void Skip();

    /// The words of a step, as the card shows them; `withGuide`: the aim guide shows in this match.
    static std::string titleOf(Step s);
    static std::string bodyOf(Step s, bool withGuide);

protected:
    /// Whether it is due in this match (the match controller has set the match up by now).
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void show(Step s);
    void finish();
    bool coveredByPanel() const;
    Step step_ = Step::Done;
    int shotsSeen_ = 0;
    bool withGuide_ = false;
    ObjectRef grayBorders_;
};

}  // namespace fb
