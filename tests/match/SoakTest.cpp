// Whole one-minute matches played by the bot through the real input path, one seed per test:
// after every frame the turn flags and the pieces must be sane, and at the end the stored
// result must match the score.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/AutoPlayer.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "scenes/SceneList.h"
#include "scenes/TableLayout.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

constexpr float kTolerance = 0.15f;  // contact solving lets pieces sink this far into a wall
constexpr float kHeightTolerance = 0.05f;

// Inside the walls, or inside a goal box behind its mouth.
bool onTable(const glm::vec3& p, float r) {
    using namespace table;
    const float ax = std::abs(p.x);
    const bool field = ax <= right + wallGap - r + kTolerance && p.y >= bottom - wallGap + r - kTolerance &&
                       p.y <= top + wallGap - r + kTolerance;
    const bool goalBox = ax <= right + wallGap + goalDepth - r + kTolerance && p.y >= mouthLow + r - kTolerance &&
                         p.y <= mouthHigh - r + kTolerance;
    return field || goalBox;
}

// One seeded match with the bot on every human side.
class SoakMatch {
public:
    SoakMatch(uint32_t seed, int gameMode) : h_(options(seed)) {
        h_.renderer().setRecording(false);  // nothing looks at the frames
        h_.settings().setInt(key::GameTime, 3);
        h_.settings().setInt(key::GameMode, gameMode);
        h_.loadScene(scene::Game);
    }

    /// Plays to the final whistle; the first broken rule, with its frame, or "".
    std::string play() {
        const int limit = 60 * 75;
        while (!G::gameIsFinished && frames_ < limit) {
            h_.step();
            ++frames_;
            check();
        }
        if (!G::gameIsFinished) note("the match did not finish");
        return violation_;
    }

    Harness& harness() { return h_; }
    const AutoPlayer& bot() const { return *bot_; }
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }

private:
    HarnessOptions options(uint32_t seed) {
        registerGameScenes();
        HarnessOptions o;
        o.seed = seed;
        o.wrapInput = [this, seed](std::unique_ptr<InputSource> scripted) {
            auto bot = std::make_unique<AutoPlayer>(seed, std::move(scripted));
            bot_ = bot.get();
            return bot;
        };
        return o;
    }

    void check() {
        // Outside goal sequences, once the start sequence has run, exactly one side has the turn.
        if (!G::goalHappened && !G::gameIsFinished && Time::timeSinceLevelLoad() >= 1.5 &&
            G::playersTurn == G::opponentsTurn)
            note(std::string(G::playersTurn ? "both sides have" : "neither side has") + " the turn");
        // A shot on goal is one of the side's shots.
        if (G::playerShootToGate > G::playerShoots || G::opponentShootToGate > G::opponentShoots)
            note("more shots on goal than shots: " + std::to_string(G::playerShootToGate) + " of " +
                 std::to_string(G::playerShoots) + ", " + std::to_string(G::opponentShootToGate) + " of " +
                 std::to_string(G::opponentShoots));
        for (const char* tag : {tag::Player, tag::Player2, tag::Opponent, tag::Ball}) {
            for (GameObject* o : GameObject::findGameObjectsWithTag(tag)) {
                const glm::vec3 p = o->transform().position();
                const auto* c = o->getComponent<CircleCollider>();
                if (!onTable(p, c ? c->radius : 0.0f) || std::abs(p.z - table::pieceZ) > kHeightTolerance) {
                    std::ostringstream s;
                    s << o->name() << " is off the table at (" << p.x << ", " << p.y << ", " << p.z << ")";
                    note(s.str());
                }
            }
        }
    }

    void note(const std::string& what) {
        if (!violation_.empty()) return;
        std::ostringstream s;
        s << "frame " << frames_ << " (" << Time::timeSinceLevelLoad() << " s): " << what;
        violation_ = s.str();
    }

    AutoPlayer* bot_ = nullptr;
    Harness h_;
    int frames_ = 0;
    std::string violation_;
};

class VsComputer : public ::testing::TestWithParam<uint32_t> {};
class TwoPlayer : public ::testing::TestWithParam<uint32_t> {};

TEST_P(VsComputer, OneMinuteMatch) {
    SoakMatch m(GetParam(), 0);
    EXPECT_EQ(m.play(), "");
    SettingsStore& store = m.harness().settings();
    // The bot played through the real input path: the game counted its shots and passes.
    EXPECT_GE(G::playerShoots + G::playerPasses, 3) << "bot drags: " << m.bot().dragsCompleted();
    EXPECT_EQ(m.controller().finishCount(), 1);
    if (G::playerGoals > G::opponentGoals) {
        EXPECT_EQ(m.controller().winnerName(), "Player_1");
        EXPECT_EQ(store.getInt(key::PlayerWins, 0), 1);
        EXPECT_EQ(store.getInt(key::MustReward, -1), 1);
    } else {
        EXPECT_EQ(m.controller().winnerName(), G::playerGoals == G::opponentGoals ? "draw" : "CPU");
        EXPECT_EQ(store.getInt(key::PlayerWins, 0), 0);
        EXPECT_EQ(store.getInt(key::MustReward, -1), 0);
    }
}

TEST_P(TwoPlayer, OneMinuteMatch) {
    SoakMatch m(GetParam(), 1);
    EXPECT_EQ(m.play(), "");
    SettingsStore& store = m.harness().settings();
    // The bot played both sides.
    EXPECT_GE(G::playerShoots + G::playerPasses, 2);
    EXPECT_GE(G::opponentShoots + G::opponentPasses, 2);
    EXPECT_EQ(m.controller().finishCount(), 1);
    const char* winner = G::playerGoals > G::opponentGoals    ? "Player_1"
                         : G::playerGoals == G::opponentGoals ? "draw"
                                                              : tag::Player2;
    EXPECT_EQ(m.controller().winnerName(), winner);
    EXPECT_EQ(store.getInt(key::PlayerWins, 0), 0);  // only wins against the computer count
    EXPECT_EQ(store.getInt(key::MustReward, -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Soak, VsComputer, ::testing::Range(1u, 21u));
INSTANTIATE_TEST_SUITE_P(Soak, TwoPlayer, ::testing::Range(101u, 106u));

}  // namespace
}  // namespace fb::test
