#pragma once
// The human sides' setup: numbers and dresses their units and slides them into the chosen
// formation (or to their penalty spots) when the match scene starts. One instance sits on the
// object tagged "playerAI".
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/render/Texture.h"

namespace fb {

class PlayerAI : public Component {
public:
    /// Flag pictures by team id (filled by the scene).
    std::vector<TexturePtr> availableFlags;
    /// Worn when a stored team id has no picture; null leaves the unit's picture as it is.
    TexturePtr neutralFlag;

    static inline std::vector<ObjectRef> playerTeam;
    static inline int playerFormation = 0;
    static inline int playerFlag = 0;
    static inline std::vector<ObjectRef> player2Team;
    static inline int player2Formation = 0;
    static inline int player2Flag = 1;

    /// Reads the stored choices and numbers, renames and dresses the units of the human sides.
    void init();

    /// Slides the side into formation `_formationIndex` over 1 / `_speed` seconds; `_dir` −1 mirrors x
    /// for the side defending the right goal.
    static Sequence changeFormation(std::vector<ObjectRef> _team, int _formationIndex, float _speed, int _dir);
    /// Stops the first unit of the list and slides it to (pos.x, pos.y) over 1 / `_speed` seconds.
    static Sequence goToPosition(std::vector<ObjectRef> unit, glm::vec3 pos, float _speed);

protected:
    void start() override;

private:
    std::vector<ObjectRef> numberSide(const char* tag, const char* namePrefix, int flagId) const;
};

}  // namespace fb
