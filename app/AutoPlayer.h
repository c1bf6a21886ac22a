#pragma once
// A bot that plays every human side of a match through the real input path: it presses on a
// unit, drags away from it over several frames and lets go, as a finger would. The engine
// polls it like any input source, so whole matches run unattended in the window or headless.
//
// Its rule: take the unit best placed behind the ball for the goal it attacks and shoot it at
// the far side of the ball; the harder the farther, now and then only a short pass, always a
// little off the perfect line; a penalty goes hard for the side of the goal away from the
// keeper. It waits 0.6-1.5 s into its turn, never moves before the start whistle or during a goal, and lets go on the spot (a drag the game ignores) if the turn ends
// mid-drag. Between the matches of a tournament it leads on as a player would: a second after the
// end panel offers CONTINUE it taps it, and on the bracket it presses the main button while that
// starts a match. Its choices come from the game state and its own generator seeded from the run's
// seed; it never draws from the game's generator, so a run without it (a replay of its
// events) sees the same random numbers.
//
// Given a level it plays as the computer does at that level instead: the computer's rule
// (NORMAL, EASY with its error), mirrored for the first side, or HARD's search, started when the
// turn comes and taken when the bot presses. Its shots are never stronger than the computer's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ai/CpuLevel.h"
#include "ai/ShotSearch.h"
#include "platform/core/Ref.h"
#include "platform/input/Input.h"
#include "platform/services/Random.h"

namespace fb {

class AutoPlayer : public InputSource {
public:
    /// `inner` is the window's own source (keys and closing the window still work; its pointer
    /// and touch events are dropped); null headless. `seed` is usually the run's seed.
    explicit AutoPlayer(uint32_t seed, std::unique_ptr<InputSource> inner = nullptr,
                        std::optional<CpuLevel> level = std::nullopt);
    ~AutoPlayer() override;
    void poll(std::vector<InputEvent>& out) override;

    /// What the bot is about to do with a unit: press at `from`, let go at `to` (world points).
    struct Plan {
        ObjectRef unit;
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        float drag = 0.0f;   // world units, 0.75..3
        bool pass = false;   // a soft touch rather than a shot at goal
    };
    /// The shot the rule picks for `side` ("Player" or "Player_2") in the current scene; none without
    /// a unit or a ball. Draws jitter from `rng`.
    static std::optional<Plan> planShot(const std::string& side, RandomSource& rng);
    /// The computer's rule for `side` at NORMAL or EASY (HARD plays the rule too here), mirrored
    /// for the first side; draws from `rng` as the computer draws from the game's generator.
    static std::optional<Plan> ruleShot(const std::string& side, CpuLevel level, RandomSource& rng);
    /// HARD's search for `side` from the table as it stands, with the shot `wait` seconds away.
    static std::optional<ShotSearchInput> searchFor(const std::string& side, float wait, uint32_t seed);
    /// The drag that gives `unit` of `side` the impulse (N*s), pressing on its centre.
    static Plan planForImpulse(GameObject& unit, const std::string& side, glm::vec2 impulse);

    /// Drags let go with a shot (or pass) attempt, and drags given up because the turn ended.
    int dragsCompleted() const { return completed_; }
    int dragsAbandoned() const { return abandoned_; }

private:
    enum class State { Watching, Waiting, Dragging };
    std::optional<std::string> sideToPlay() const;
    glm::vec2 screenOf(const glm::vec3& world) const;
    void abandon(std::vector<InputEvent>& out);
    std::optional<glm::vec2> leadOnButton() const;
    bool leadOn(std::vector<InputEvent>& out, double now);

    std::optional<Plan> levelPlan();

    std::unique_ptr<InputSource> inner_;
    RandomSource rng_;
    std::optional<CpuLevel> level_;
    std::unique_ptr<ShotSearchJob> search_;  // HARD: the search for the turn being waited out
    std::vector<ObjectRef> searchUnits_;     // the units the search's shooter indices refer to
    std::vector<InputEvent> innerEvents_;
    State state_ = State::Watching;
    std::string side_;          // whose turn the bot is playing
    uint64_t sceneLoads_ = 0;   // scene the state belongs to
    double actAt_ = 0.0;        // game time to press
    Plan plan_;
    glm::vec2 pressScreen_{0.0f}, releaseScreen_{0.0f}, lastScreen_{0.0f};
    int dragFrames_ = 0, dragStep_ = 0;
    int completed_ = 0, abandoned_ = 0;
    double leadOnAt_ = -1.0;  // game time to tap the button that leads on; negative: none in view
    bool leadOnPressed_ = false;
    glm::vec2 leadOnScreen_{0.0f};
};

}  // namespace fb
