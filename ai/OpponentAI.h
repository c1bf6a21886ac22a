#pragma once
// The computer side: numbers and dresses its units, slides them into formation when the match
// starts, and takes its shot when its turn comes. One instance sits on the object tagged "opponentAI".
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/render/Texture.h"

namespace fb {

class OpponentAI : public Component {
public:
    /// Flag pictures by team id (filled by the scene).
    std::vector<TexturePtr> availableFlags;
    /// Worn when the stored team id has no picture; null leaves the unit's picture as it is.
    TexturePtr neutralFlag;

    static inline std::vector<ObjectRef> myTeam;
    ObjectRef target;  // the ball
    glm::vec3 directionToTarget{0.0f};
    float shootPower = 40.0f;
    /// The computer may take a shot now (set at every turn hand-over).
    static inline bool opponentCanShoot = true;
    bool isReadyToShoot = false;
    ObjectRef gameController;
    ObjectRef PlayerBasketCenter;
    int opponentFormation = 0;
    bool canChangeFormation = true;
    ObjectRef bestShooter;

    /// Slides the side into formation `formationIndex` (mirrored onto the right half) over
    /// 1 / `speed` seconds; canChangeFormation turns true when it ends.
    Sequence changeFormation(int formationIndex, float speed);
    /// Stops the first unit of the list and slides it to (pos.x, pos.y) over 1 / `speed` seconds.
    static Sequence goToPosition(std::vector<ObjectRef> units, glm::vec3 pos, float speed);
    /// The computer's shot for the current turn.
    Sequence shoot();

    /// Shots this instance has started (one per computer turn).
    int shotsStarted() const { return shotsStarted_; }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    int shotsStarted_ = 0;
};

}  // namespace fb
