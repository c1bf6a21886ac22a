#pragma once
// The kick-off rule: a goal cannot be scored straight from a kick-off. From the moment the ball
// is put on its spot (the start of the match, after a goal, after a kick-off goal ruled out)
// until the shot after the one that first moved it, a goal for the side that kicked off counts
// only once two different discs of that side have touched the ball: the kick-off has to be
// played to a team-mate. Without the rule a full-power flick straight at the ball scored from
// most kick-offs, off the defending side's discs as often as past them (bench/kickoff.cpp).
#include <cstdint>

namespace fb {

struct KickOff {
    /// The ball went on its spot and the kick-off is not over.
    bool live = false;
    /// The side whose shot is the kick-off (1 the first side, 2 the other side); 0 before it.
    int kicker = 0;
    /// A disc has touched the ball since it went on its spot.
    bool played = false;
    /// The first of the kicker's discs to touch the ball (its object id), and whether another has since.
    uint64_t firstDisc = 0;
    bool passed = false;

    /// The ball is on its spot: a new kick-off.
    void start() { *this = KickOff{true}; }
    /// A shot of `side` is played. The first shot after the ball has moved ends the kick-off; until
    /// then each shot is the kick-off (a flick that missed the ball leaves it to the next one).
    void shot(int side) {
        if (!live) return;
        if (played) {
            live = false;
            return;
        }
        kicker = side;
        firstDisc = 0;
        passed = false;
    }
    /// A disc of `side` (object id `disc`) touched the ball.
    void touch(int side, uint64_t disc) {
        if (!live || kicker == 0) return;
        played = true;
        if (side != kicker) return;
        if (firstDisc == 0)
            firstDisc = disc;
        else if (disc != firstDisc)
            passed = true;
    }
    /// The next shot is the kick-off (the one HARD's search must play by the rule).
    bool nextShotIsKickOff() const { return live && !played; }
    /// A goal for `side` now is one straight from the kick-off, which does not count.
    bool rulesOut(int side) const { return live && kicker != 0 && side == kicker && !passed; }
};

}  // namespace fb
