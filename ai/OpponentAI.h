#pragma once
// The computer side: numbers and dresses its units, slides them into formation when the match
// starts, and takes its shot when its turn comes. One instance sits on the object tagged "opponentAI".
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "ai/CpuLevel.h"
#include "ai/ShotSearch.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/render/Texture.h"

namespace fb {

class RandomSource;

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
    /// How well it plays this match: matchCpuLevel() of the settings, read at creation.
    CpuLevel level = CpuLevel::Normal;

    /// Slides the side into formation `formationIndex` (mirrored onto the right half) over
    /// 1 / `speed` seconds; canChangeFormation turns true when it ends.
    Sequence changeFormation(int formationIndex, float speed);
    /// Stops the first unit of the list and slides it to (pos.x, pos.y) over 1 / `speed` seconds.
    static Sequence goToPosition(std::vector<ObjectRef> units, glm::vec3 pos, float speed);
    /// The computer's shot for the current turn.
    Sequence shoot();

    /// A unit as the shot planner sees it: world position and the z of its local scale.
    struct ShotUnit {
        glm::vec3 position{0.0f};
        float scaleZ = 1.0f;
    };
    /// Who shoots, where to and how hard.
    struct ShotPlan {
        int shooter = -1;  ///< index into the units; -1 when there are none
        bool candidateFound = false;
        float distanceCoef = 0.0f;
        float angle = 0.0f;          ///< degrees at the shooter between the goal and the ball
        float yDifferential = 0.0f;  ///< shooter y minus ball y
        glm::vec3 aimPoint{0.0f};
        glm::vec3 direction{0.0f};   ///< aim point minus shooter position
        glm::vec3 impulse{0.0f};     ///< N*s; strength usually 35..42 (38 for a penalty)
    };
    /// Where to hit the ball outside penalty mode: its centre when the shooter is nearly in line with
    /// the goal (`angle` <= 10 degrees) or level with the ball, otherwise off-centre by `scaleZ` / 1.25..2.5.
    static glm::vec3 aimPoint(const glm::vec3& ball, float angle, float yDifferential, float scaleZ);
    /// Picks the shooter among `units` and the impulse towards `goal` past `ball`. `teamPower` is the
    /// side's power attribute (3..9). Draws from Random: the shooter when no unit is behind the ball,
    /// the distance coefficient, and in penalty mode the side and size of the aim offset.
    static ShotPlan planShot(const std::vector<ShotUnit>& units, const glm::vec3& ball, const glm::vec3& goal,
                             float shootPower, float teamPower, bool penalty);
    /// The same rule drawing from `rng` (the bot plays it with its own generator).
    static ShotPlan planShot(const std::vector<ShotUnit>& units, const glm::vec3& ball, const glm::vec3& goal,
                             float shootPower, float teamPower, bool penalty, RandomSource& rng);
    /// HARD's penalty kick from `plan` (the rule's): at full strength just inside the post on the
    /// side away from the keeper standing at `keeperY`, off-centre by `scaleZ` / 2.05..2.45 drawn from `rng`.
    static ShotPlan cornerKick(ShotPlan plan, const ShotUnit& shooter, const glm::vec3& ball, float keeperY,
                               float shootPower, RandomSource& rng);
    /// Strength of the rule's shot for a side of power attribute `teamPower`: 32.8 * (1 + power / 35).
    static float ruleStrength(float shootPower, float teamPower);

    /// Shots this instance has started (one per computer turn).
    int shotsStarted() const { return shotsStarted_; }
    /// The last HARD search: what it chose, how many shots and replies it simulated.
    const ShotChoice& lastSearch() const { return lastSearch_; }
    /// Milliseconds the main thread waited for that search when the shot was due (0 in time).
    double lastSearchBlockedMs() const { return lastSearchBlockedMs_; }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    /// HARD's search from the table as it stands; null when it cannot run (no ball, unit or goal in the world).
    std::unique_ptr<ShotSearchJob> startSearch(std::vector<ObjectRef>& shooters);
    Sequence shootPlanned(std::unique_ptr<ShotSearchJob> job, std::vector<ObjectRef> shooters);
    /// Flicks `shooter`, counts it as a shot or a pass and starts the turn's end.
    void strike(GameObject& shooter, const glm::vec3& impulse);
    int shotsStarted_ = 0;
    ShotChoice lastSearch_;
    double lastSearchBlockedMs_ = 0.0;
};

}  // namespace fb
