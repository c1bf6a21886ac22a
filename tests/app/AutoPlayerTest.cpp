// The bot on the real match screen: what it sends, when, and what the game makes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/playerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "scenes/SceneList.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;
using Type = InputEvent::Type;

// What the bot sent, with the match state it saw when it was polled.
struct Sent {
    uint64_t frame;
    double sinceLoad;
    bool playersTurn, opponentsTurn, goal, canShoot;
    InputEvent event;
};

class Tap : public InputSource {
public:
    Tap(std::unique_ptr<InputSource> inner, std::vector<Sent>& log) : inner_(std::move(inner)), log_(log) {}
    void poll(std::vector<InputEvent>& out) override {
        const size_t first = out.size();
        inner_->poll(out);
        for (size_t i = first; i < out.size(); ++i)
            log_.push_back({Time::frameCount(), Time::timeSinceLevelLoad(), G::playersTurn, G::opponentsTurn,
                            G::goalHappened, playerController::canShoot, out[i]});
    }

private:
    std::unique_ptr<InputSource> inner_;
    std::vector<Sent>& log_;
};

class Bot : public ::testing::Test {
protected:
    void start(uint32_t seed, int gameMode = 0) {
        registerGameScenes();
        HarnessOptions o;
        o.seed = seed;
        o.wrapInput = [this, seed](std::unique_ptr<InputSource> scripted) {
            auto bot = std::make_unique<AutoPlayer>(seed, std::move(scripted));
            bot_ = bot.get();
            return std::make_unique<Tap>(std::move(bot), sent_);
        };
        h_.reset();  // one engine at a time
        h_ = std::make_unique<Harness>(std::move(o));
        h_->renderer().setRecording(false);
        h_->settings().setInt(key::GameMode, gameMode);
        h_->loadScene(scene::Game);
    }
    // Steps until the bot has let go `n` times (or the frames run out).
    bool untilReleases(size_t n, int maxFrames = 60 * 60) {
        return h_->stepUntil([&] { return releases().size() >= n; }, maxFrames);
    }
    std::vector<Sent> releases() const {
        std::vector<Sent> out;
        for (const Sent& s : sent_)
            if (s.event.type == Type::PointerUp) out.push_back(s);
        return out;
    }
    static GameObject* unitUnder(glm::vec2 screen) {
        Collider* c = Engine::current().physics().pick(Camera::main()->screenPointToRay(screen));
        return c ? &c->gameObject() : nullptr;
    }
    G& controller() { return *GameObject::findWithTag(tag::GameController)->getComponent<G>(); }

    std::unique_ptr<Harness> h_;
    AutoPlayer* bot_ = nullptr;
    std::vector<Sent> sent_;
};

TEST_F(Bot, PressesDragsAndLetsGoOnItsOwnTurnsOnly) {
    start(3);
    ASSERT_TRUE(untilReleases(4)) << "the bot let go " << releases().size() << " times";
    // Each drag: a press, 8 to 15 moves on consecutive frames, a release.
    size_t i = 0;
    int drags = 0;
    while (i < sent_.size()) {
        ASSERT_EQ(sent_[i].event.type, Type::PointerDown) << i;
        const Sent& press = sent_[i];
        // Not before the whistle plus a moment's thought, never in a goal or the computer's turn.
        EXPECT_GE(press.sinceLoad, 1.5 + 0.6 - 1e-6);
        EXPECT_TRUE(press.playersTurn && press.canShoot && !press.goal);
        size_t moves = 0;
        for (++i; i < sent_.size() && sent_[i].event.type == Type::PointerMove; ++i) {
            EXPECT_EQ(sent_[i].frame, press.frame + moves + 1);
            ++moves;
        }
        if (i == sent_.size()) break;  // stopped mid-drag
        ASSERT_EQ(sent_[i].event.type, Type::PointerUp);
        EXPECT_GE(moves, 8u);
        EXPECT_LE(moves, 15u);
        ++i;
        ++drags;
    }
    EXPECT_EQ(drags, bot_->dragsCompleted());
    EXPECT_EQ(bot_->dragsAbandoned(), 0);
    // The game took every drag as a shot or pass of the first side.
    EXPECT_EQ(G::playerShoots + G::playerPasses, drags);
}

TEST_F(Bot, ShootsTheUnitItPressedTowardsTheGoalItAttacks) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE("GameMode " + std::to_string(mode));
        sent_.clear();
        start(11, mode);
        // The first side kicks off towards +x; in the two-person game the second side answers towards -x.
        for (const char* side : {tag::Player, tag::Player2}) {
            if (mode == 0 && std::string(side) == tag::Player2) break;
            ASSERT_TRUE(h_->stepUntil([&] { return !sent_.empty() && sent_.back().event.type == Type::PointerDown; },
                                      60 * 20));
            GameObject* unit = unitUnder(sent_.back().event.position);
            ASSERT_NE(unit, nullptr);
            EXPECT_TRUE(unit->compareTag(side)) << unit->name();
            auto* pc = unit->getComponent<playerController>();
            ASSERT_NE(pc, nullptr);
            const size_t before = releases().size();
            ASSERT_TRUE(untilReleases(before + 1));
            h_->step();
            const glm::vec3 impulse = pc->lastImpulse();
            EXPECT_GT(glm::length(impulse), 0.0f);
            if (std::string(side) == tag::Player)
                EXPECT_GT(impulse.x, 0.0f);
            else
                EXPECT_LT(impulse.x, 0.0f);
        }
    }
}

TEST_F(Bot, GivesUpADragWhenTheTurnEndsAndKeepsTheWindowsKeys) {
    start(5);
    ASSERT_TRUE(h_->stepUntil([&] { return !sent_.empty(); }, 60 * 10));
    ASSERT_EQ(sent_.back().event.type, Type::PointerDown);
    GameObject* unit = unitUnder(sent_.back().event.position);
    ASSERT_NE(unit, nullptr);
    h_->step(4);  // well into the drag
    // The shot clock runs out: the computer gets the turn.
    controller().setNewRound(1);
    ASSERT_TRUE(G::opponentsTurn);
    h_->step(2);
    ASSERT_EQ(sent_.back().event.type, Type::PointerUp);
    EXPECT_EQ(bot_->dragsAbandoned(), 1);
    EXPECT_EQ(unitUnder(sent_.back().event.position), unit);  // let go on the unit itself
    EXPECT_EQ(G::playerShoots + G::playerPasses, 0);
    EXPECT_EQ(glm::length(unit->getComponent<playerController>()->lastImpulse()), 0.0f);

    // The wrapped source's keys get through, its pointer does not.
    const size_t seen = sent_.size();
    h_->pointerDown({100, 100});
    h_->keyDown(Key::P);
    h_->step();
    ASSERT_EQ(sent_.size(), seen + 1);
    EXPECT_EQ(sent_.back().event.type, Type::KeyDown);
    EXPECT_TRUE(Input::getKey(Key::P));
    EXPECT_FALSE(Input::getMouseButton(0));
}

TEST_F(Bot, SameSeedSameMatch) {
    auto play = [&](uint32_t seed) {
        sent_.clear();
        start(seed);
        h_->step(60 * 25);
        std::vector<std::pair<uint64_t, glm::vec2>> trace;
        for (const Sent& s : sent_) trace.emplace_back(s.frame, s.event.position);
        return std::make_pair(trace, std::to_string(G::playerGoals) + "-" + std::to_string(G::opponentGoals) + " " +
                                         std::to_string(G::playerShoots) + "/" + std::to_string(G::opponentShoots));
    };
    const auto a = play(21), b = play(21), c = play(22);
    ASSERT_FALSE(a.first.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a.first, c.first);
}

}  // namespace
}  // namespace fb::test
