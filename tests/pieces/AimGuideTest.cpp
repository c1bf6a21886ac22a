// The aim guide on the real match screen: the dotted path it shows while a unit is aimed is where
// the ball then goes, it changes nothing in play, it costs nothing where nothing is drawn, and it
// shows only where the player's choice and the match allow.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "match/GlobalGameManager.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/AimGuide.h"
#include "pieces/AimGuideSetting.h"
#include "pieces/playerController.h"
#include "platform/physics/RigidBody.h"
#include "names/SceneNames.h"
#include "tests/support/GameFixture.h"

namespace fb::test {
namespace {

using G = GlobalGameManager;

float distanceToPolyline(glm::vec2 p, const std::vector<glm::vec2>& line) {
    float best = 1e9f;
    if (line.size() == 1) return glm::distance(p, line[0]);
    for (size_t i = 1; i < line.size(); ++i) {
        const glm::vec2 a = line[i - 1], ab = line[i] - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::distance(p, a + ab * t));
    }
    return best;
}

float lengthOf(const std::vector<glm::vec2>& line) {
    float total = 0.0f;
    for (size_t i = 1; i < line.size(); ++i) total += glm::distance(line[i - 1], line[i]);
    return total;
}

// The match driven as a player drives it, on any harness (two are needed to compare runs to the bit).
struct Player {
    Harness& h;

    void set(const std::string& k, int v) { h.settings().setInt(k, v); }
    // Opens a match against the computer at `level` and waits for the sides to reach formation.
    void begin(int level = 0, int mode = 0) {
        set(key::GameMode, mode);
        set(key::PlayerFlag, 1);
        set(key::CpuLevel, level);
        h.loadScene(scene::Game);
        h.stepSeconds(1.1);
        ASSERT_TRUE(G::playersTurn);
    }
    static AimGuide& guide() { return *GameObject::findIncludingInactive(object::BallPathGuide)->getComponent<AimGuide>(); }
    static GameObject& ball() { return *GameObject::findWithTag(tag::Ball); }
    static glm::vec2 at(GameObject& o) { return glm::vec2(o.transform().position()); }
    static GameObject& unit(size_t k) { return *GameObject::findGameObjectsWithTag(tag::Player).at(k); }
    // The player's unit nearest the ball.
    static GameObject& nearest() {
        auto all = GameObject::findGameObjectsWithTag(tag::Player);
        return **std::min_element(all.begin(), all.end(), [](GameObject* a, GameObject* b) {
            return glm::distance(at(*a), at(ball())) < glm::distance(at(*b), at(ball()));
        });
    }
    // Moves a piece and lets the physics take it there, at rest.
    void place(GameObject& o, glm::vec2 p) {
        o.transform().setPosition({p, -0.5f});
        o.getComponent<RigidBody>()->setVelocity(glm::vec3(0.0f));
        h.step(2);
    }
    void down(glm::vec2 p) { h.pointerDown(h.screenOf({p, -0.5f})); }
    void move(glm::vec2 p) { h.pointerMove(h.screenOf({p, -0.5f})); }
    void up(glm::vec2 p) { h.pointerUp(h.screenOf({p, -0.5f})); }
    // Presses on `u`, pulls to where a shot at `target` with this pull needs the pointer, and
    // holds still for a frame, so the guide shows the pull the release will make.
    glm::vec2 aimAt(GameObject& u, glm::vec2 target, float pull) {
        const glm::vec2 from = at(u);
        const glm::vec2 pointer = from - glm::normalize(target - from) * pull;
        down(from);
        h.step();
        for (int i = 1; i <= 6; ++i) {
            move(from + (pointer - from) * (i / 6.0f));
            h.step();
        }
        h.step();
        return pointer;
    }
    // Lets go and follows the ball from where it stood until it has gone `length` or stopped, or
    // went in.
    std::vector<glm::vec2> releaseAndFollow(glm::vec2 pointer, float length) {
        std::vector<glm::vec2> path{at(ball())};
        up(pointer);
        for (int f = 0; f < 240 && !G::goalHappened; ++f) {
            h.step();
            if (glm::distance(at(ball()), path.back()) > 1e-6f) path.push_back(at(ball()));
            if (lengthOf(path) > length + 0.5f) break;
        }
        return path;
    }
};

class AimGuideMatch : public GameFixture, public Player {
protected:
    AimGuideMatch() : Player{GameFixture::h} {}
    using GameFixture::h;
    using Player::set;
};

// A table of shots from the kick-off and from set pieces: head-on, cut to either side, thin,
// weak, off the top wall, into the goal, and one that misses the ball.
TEST_F(AimGuideMatch, PredictedPathIsWhereTheBallGoes) {
    struct Shot {
        const char* what;
        std::optional<glm::vec2> ballAt, unitAt;  // a set piece; the kick-off otherwise
        float offset;  // where the line meets the ball, across it, in units (the two radii: 1.27)
        float pull;
        bool reaches, intoGoal;
    };
    const Shot shots[] = {
        {"head-on", {}, {}, 0.0f, 2.0f, true, false},
        {"cut left", {}, {}, 0.6f, 3.0f, true, false},
        {"cut right", {}, {}, -0.7f, 2.5f, true, false},
        {"thin edge", {}, {}, 1.15f, 3.0f, true, false},
        {"weak", {}, {}, 0.2f, 1.0f, true, false},
        {"off the top wall", glm::vec2(1.0f, 6.3f), glm::vec2(-2.5f, 3.6f), 0.3f, 2.5f, true, false},
        {"into the goal", glm::vec2(12.0f, 1.4f), glm::vec2(8.5f, 1.4f), 0.0f, 3.0f, true, true},  // over the keeper
        {"wide of the ball", {}, {}, 3.0f, 2.0f, false, false},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.what);
        begin();
        ASSERT_TRUE(guide().shown) << "EASY shows it by default";
        GameObject& u = s.unitAt ? unit(2) : nearest();
        if (s.ballAt) place(ball(), *s.ballAt);
        if (s.unitAt) place(u, *s.unitAt);
        const glm::vec2 b = at(ball()), from = at(u);
        const glm::vec2 toBall = glm::normalize(b - from), across{-toBall.y, toBall.x};
        const glm::vec2 pointer = aimAt(u, b + across * s.offset, s.pull);
        const BallPath predicted = guide().path();
        ASSERT_EQ(!predicted.points.empty(), s.reaches);
        EXPECT_EQ(predicted.intoGoal, s.intoGoal);
        const std::vector<glm::vec2> actual = releaseAndFollow(pointer, guide().length);
        if (!s.reaches) {
            EXPECT_LT(lengthOf(actual), 1e-3f) << "the ball stays where it was";
            continue;
        }
        EXPECT_LT(glm::distance(predicted.points.front(), b), 1e-3f) << "the path starts where the ball stood";
        const float drawn = lengthOf(predicted.points);
        if (!s.intoGoal) {
            EXPECT_NEAR(drawn, guide().length, 1e-3f) << "drawn for its whole length";
        }
        ASSERT_GT(actual.size(), 2u);
        for (glm::vec2 p : predicted.points) EXPECT_LT(distanceToPolyline(p, actual), 0.01f) << "predicted point off";
        // And the other way: where the ball went, up to the drawn length, the guide showed.
        float along = 0.0f;
        for (size_t i = 1; i < actual.size(); ++i) {
            along += glm::distance(actual[i - 1], actual[i]);
            if (along > drawn) break;
            EXPECT_LT(distanceToPolyline(actual[i], predicted.points), 0.01f) << "at " << along;
        }
        if (s.intoGoal) {
            EXPECT_TRUE(G::goalHappened);
        }
    }
}

// The same match with the guide drawn and with it off ends the same, to the bit: it only draws.
TEST_F(AimGuideMatch, ChangesNothingInPlay) {
    auto play = [](Harness& run, AimGuideChoice choice) {
        Player p{run};
        p.set(key::AimGuide, static_cast<int>(choice));
        p.begin();
        GameObject& u = Player::nearest();
        // Dragged about for a while before the release, the guide working each pull out.
        const glm::vec2 from = Player::at(u), b = Player::at(Player::ball());
        const glm::vec2 back = -glm::normalize(b - from);
        p.down(from);
        run.step();
        for (int i = 0; i < 40; ++i) {
            p.move(from + back * (1.0f + 0.04f * i) + glm::vec2(0, 0.5f * std::sin(0.15f * i)));
            run.step();
        }
        p.up(from + back * 2.6f);
        run.stepSeconds(6.0);  // the shot, the computer's reply and on
        std::vector<glm::vec3> end;
        for (const char* t : {tag::Player, tag::Opponent, tag::Ball})
            for (GameObject* o : GameObject::findGameObjectsWithTag(t)) end.push_back(o->transform().position());
        return std::make_pair(end, Player::guide().predictions());
    };
    // Each run on an engine of its own, made after the last one is gone.
    auto fresh = [&](AimGuideChoice choice) {
        Harness run;
        return play(run, choice);
    };
    const auto [withGuide, worked] = fresh(AimGuideChoice::Always);
    const auto [without, none] = fresh(AimGuideChoice::Never);
    EXPECT_GT(worked, 20) << "a new path for each new pull";
    EXPECT_EQ(none, 0) << "off, nothing is worked out";
    ASSERT_EQ(withGuide.size(), without.size());
    for (size_t i = 0; i < withGuide.size(); ++i) EXPECT_EQ(withGuide[i], without[i]) << "piece " << i;
}

TEST_F(AimGuideMatch, WorkedOutOnlyWhenDrawnAndOncePerPull) {
    begin();
    GameObject& u = nearest();
    aimAt(u, at(ball()), 2.0f);
    const int once = guide().predictions();
    EXPECT_EQ(once, 4) << "one path per frame of a new pull long enough to aim (4 of the 6); the held frame reuses it";
    h.step(10);
    EXPECT_EQ(guide().predictions(), once) << "a pull held on a still table is worked out once";

    h.renderer().setRecording(false);  // as a headless run: no frames drawn
    h.pointerMove(h.screenOf({at(u) + glm::vec2(0.3f, -2.0f), -0.5f}));
    h.step(5);
    EXPECT_EQ(guide().predictions(), once);
}

// Shown against the computer at EASY unless turned off, elsewhere only when chosen; two people on
// one machine share its choice; online both must have chosen it.
TEST(AimGuideRules, WhoSeesTheGuide) {
    using C = AimGuideChoice;
    struct Row {
        C mine;
        bool computer, easy;
        std::optional<C> peer;
        bool shown;
    };
    const Row rows[] = {
        {C::AgainstEasy, true, true, {}, true},    // the default at EASY
        {C::AgainstEasy, true, false, {}, false},  // NORMAL, HARD
        {C::Always, true, false, {}, true},
        {C::Never, true, true, {}, false},         // turned off at EASY
        {C::AgainstEasy, false, false, {}, false}, // two players: the default is off
        {C::Always, false, false, {}, true},
        {C::Never, false, false, {}, false},
        {C::Always, false, false, C::Always, true},       // online: both chose it
        {C::Always, false, false, C::AgainstEasy, false}, // online: one did not
        {C::AgainstEasy, false, false, C::Always, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(aimGuideShown(r.mine, r.computer, r.easy, r.peer), r.shown)
            << static_cast<int>(r.mine) << " computer " << r.computer << " easy " << r.easy;
}

TEST_F(AimGuideMatch, TheMatchDecidesFromTheChoiceAndTheLevel) {
    struct Case {
        const char* what;
        int mode, level;
        std::optional<AimGuideChoice> choice;
        int tournamentRound;
        bool shown;
    };
    const Case cases[] = {
        {"EASY, default", 0, 0, {}, 0, true},
        {"NORMAL, default", 0, 1, {}, 0, false},
        {"HARD, always", 0, 2, AimGuideChoice::Always, 0, true},
        {"EASY, never", 0, 0, AimGuideChoice::Never, 0, false},
        {"EASY tournament's second round plays at NORMAL", 0, 0, {}, 1, false},
        {"two players, default", 1, 0, {}, 0, false},
        {"two players, always", 1, 0, AimGuideChoice::Always, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.settings().deleteAll();
        if (c.choice) set(key::AimGuide, static_cast<int>(*c.choice));
        if (c.tournamentRound) {
            set(key::IsTournament, 1);
            set(key::TournamentLevel, c.tournamentRound);
        }
        begin(c.level, c.mode);
        EXPECT_EQ(guide().shown, c.shown);
        aimAt(nearest(), at(ball()), 2.0f);
        EXPECT_EQ(!guide().path().points.empty(), c.shown);
        h.pointerUp(h.screenOf({at(nearest()), -0.5f}));
        h.step();
    }
}

}  // namespace
}  // namespace fb::test
