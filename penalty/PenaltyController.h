#pragma once
// The shoot-out's referee: counts the kicks, keeps each side's goals and misses and shows them
// as rows of lamps, opens only the goal trigger of the side that kicks, and ends the match after
// the tenth kick. One instance sits on the object that carries the match controller.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Renderer.h"

namespace fb {

class PenaltyController : public Component {
public:
    /// Number of the kick being taken, from 1: odd kicks are the first side's, even the other's.
    static inline int penaltyRound = 1;
    /// Each side's kicks in order: 1 goal, 0 miss. The second list is the computer's (or "Player_2"'s).
    static inline std::vector<int> p1ResultArray;
    static inline std::vector<int> p2ResultArray;

    /// One lamp per kick of each side, in kick order (scene objects with a renderer).
    std::vector<ObjectRef> player1Lights;
    std::vector<ObjectRef> player2Lights;
    /// Lamp looks: [0] not yet taken, [1] goal, [2] miss.
    std::array<Material, 3> resultMat{};
    /// Trigger whose entry counts a goal for the other side, and the one for the first side.
    ObjectRef playerGoalTrigger;
    ObjectRef opponentGoalTrigger;

    /// Kicks in a shoot-out: five a side.
    static constexpr int kicks = 10;

    /// Records one kick of `player` ("Player", "Opponent" or "Player_2"): 1 goal, 0 miss; repaints
    /// the lamps and, after the tenth kick, ends the match 0.2 s later.
    Sequence updateResultArray(std::string player, int result);

protected:
    /// The match controller on the same object has run its setup.
    void awake() override;
    void update() override;

private:
    void paintLights();
    void openTriggerOfKicker();
};

}  // namespace fb
