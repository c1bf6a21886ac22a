// What the match controller does after a shot (freeze, wait, hand over) and after a goal
// (count, banner, reset the pitch, kick-off to the side that conceded).
#include <algorithm>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "match/GoalReplay.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/FormationManager.h"
#include "pieces/PlayerAI.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {
// Eases in and out with 3c² - 2c³: 0.25 gives 0.15625, 0.5 gives 0.5. The clamp is needed because
// the banner loops add a whole frame before using t, so their last step can exceed 1; the banner
// still stops exactly on its end position.
float smooth(float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    return 3 * c * c - 2 * c * c * c;
}

void setTrail(GameObject& ball, bool on) {
    if (auto* trail = ball.getComponent<TrailRenderer>()) {
        trail->emitting = on;
        // Clearing removes the trail already drawn, so none of the old path remains after the ball
        // is moved.
        if (!on) trail->clear();
    }
}

// Stops the ball dead and puts it on a spot.
void resetBall(GameObject& ball, const glm::vec3& spot) {
    setTrail(ball, false);
    if (auto* rb = ball.getComponent<RigidBody>()) {
        // Both velocities must go, or the ball would drift or spin away from its new spot.
        rb->setVelocity({0, 0, 0});
        rb->setAngularVelocity(0);
    }
    ball.transform().setPosition(spot);
}
}  // namespace

Sequence GlobalGameManager::managePostShoot(std::string _shootBy) {
    shootHappened = true;
    if (isPenaltyKick) penaltyKickLive_ = true;
    if (GameObject* o = goalReplay.get())
        if (auto* replay = o->getComponent<GoalReplay>()) replay->shotPlayed();
    kickOff.shot(_shootBy == tag::Player ? 1 : 2);
    // The turn is played: the mover's clock goes off until the next hand-over fills it.
    if (GameObject* bar = (_shootBy == tag::Player ? p1TimeBar : p2TimeBar).get()) bar->setActive(false);
    float t = 0;
    while (t < timeStepToAdvanceRound) {
        t += Time::deltaTime();
        if (goalHappened) co_return;  // the goal sequence hands the turn over
        co_await nextFrame();
    }
    if (_shootBy == tag::Player)
        round = 2;
    else if (_shootBy == tag::Player2 || _shootBy == tag::Opponent)
        round = 1;

    if (isPenaltyKick) {
        penaltyKickLive_ = false;  // recorded as a miss: a ball that goes in now is too late
        startPenaltyResult(_shootBy, 0);
        setDestinationForPenaltyMode();
        Log::info("1");
        startSequence(PlayerAI::goToPosition(PlayerAI::playerTeam, playerDestination, 1));
        if (gameMode == 1) {
            Log::info("GAME MODE = " + std::to_string(gameMode));
        } else {
            Log::info("GAME MODE_ELSE = " + std::to_string(gameMode));
            startSequence(OpponentAI::goToPosition(OpponentAI::myTeam, AIDestination, 1));
        }
        if (GameObject* b = ball.get()) resetBall(*b, penaltyKickBallPosition);
    }
    co_await waitSeconds(0.5);
    roundTurnManager();
}

Sequence GlobalGameManager::managePostGoal(std::string _goalBy) {
    if (goalHappened) co_return;
    // The match is over: a ball that rolls in afterwards does not count.
    if (gameIsFinished) co_return;
    // In a shoot-out only the kick being taken can score, and only until it is recorded as a miss.
    if (isPenaltyKick) {
        if (!penaltyKickLive_) {
            Log::info("Goal after the kick was decided: not counted.");
            co_return;
        }
        penaltyKickLive_ = false;
    }
    if (kickOff.rulesOut(_goalBy == tag::Player ? 1 : _goalBy == tag::Opponent ? 2 : 0)) {
        co_await ruleOutKickOffGoal_();
        co_return;
    }
    goalHappened = true;
    shootHappened = false;
    Ref<GoalReplay> replay(goalReplay.get() ? goalReplay.get()->getComponent<GoalReplay>() : nullptr);
    if (replay) replay->goalScored();

    if (_goalBy == tag::Player) {
        ++playerGoals;
        round = 2;
    } else if (_goalBy == tag::Opponent) {
        ++opponentGoals;
        round = 1;
    }

    if (!goalSfx.empty()) playSfx(goalSfx[Random::range(0, static_cast<int>(goalSfx.size()))]);
    if (!goalHappenedSfx.empty())
        if (AudioSource* src = audio())
            src->playOneShot(goalHappenedSfx[Random::range(0, static_cast<int>(goalHappenedSfx.size()))], 1.0f);

    ObjectRef gp;
    if (GameObject* tpl = goalPlane.get()) {
        GameObject& copy = GameObject::instantiate(*tpl, {30, 0, -2}, Transform::eulerToQuat({0, 180, 0}));
        copy.setActive(true);
        gp = copy;
    }
    const float speed = 2;
    float t = 0;
    while (t < 1) {
        t += Time::deltaTime() * speed;
        if (GameObject* g = gp.get()) g->transform().setPosition({30 * (1 - smooth(t)), 0, -2});
        co_await nextFrame();
    }
    co_await waitSeconds(0.75);
    float t2 = 0;
    while (t2 < 1) {
        t2 += Time::deltaTime() * speed;
        if (GameObject* g = gp.get()) g->transform().setPosition({-30 * smooth(t2), 0, -2});
        co_await nextFrame();
    }
    // The shot again, while the match stands still; the table then goes on from the goal. The
    // banner, gone off the table's edge, goes first: under a standing match it would stay there.
    if (!gameIsFinished && replay && replay->ready()) {
        if (GameObject* g = gp.get()) g->setActive(false);
        replay->begin();
        while (replay && replay->playing()) co_await nextFrame();
    }
    GameObject::destroy(gp.get(), 0.2f);

    if (isPenaltyKick) {
        startPenaltyResult(_goalBy, 1);
        setDestinationForPenaltyMode();
        Log::info("2");
    }

    resetPitch_();
    co_await waitSeconds(1);
    if (GameObject* b = ball.get()) setTrail(*b, true);
    co_await waitSeconds(2);

    if (gameIsFinished) co_return;  // time ran out during the celebration: the finish step has run
    if (playerGoals > goalLimit || opponentGoals > goalLimit) {
        gameIsFinished = true;
        manageGameFinishState();
    } else {
        goalHappened = false;
        roundTurnManager();
        playSfx(startWistle);
    }
}

void GlobalGameManager::resetPitch_() {
    SettingsStore& store = Engine::current().settings();
    if (isPenaltyKick)
        startSequence(PlayerAI::goToPosition(PlayerAI::playerTeam, playerDestination, 1));
    else
        startSequence(PlayerAI::changeFormation(PlayerAI::playerTeam, FormationManager::storedFormation(store.getInt(key::PlayerFormation, 0)), 0.6f, 1));

    if (gameMode == 1) {
        startSequence(PlayerAI::changeFormation(PlayerAI::player2Team, FormationManager::storedFormation(store.getInt(key::Player2Formation, 0)), 0.6f, -1));
    } else if (isPenaltyKick) {
        startSequence(OpponentAI::goToPosition(OpponentAI::myTeam, AIDestination, 1));
    } else if (GameObject* ai = opponentAIController.get()) {
        if (auto* opponent = ai->getComponent<OpponentAI>())
            startSequence(opponent->changeFormation(Random::range(0, FormationManager::formations), 0.6f));
    }

    if (GameObject* b = ball.get()) resetBall(*b, isPenaltyKick ? penaltyKickBallPosition : ballStartingPosition);
    if (!isPenaltyKick) kickOff.start();
}

Sequence GlobalGameManager::ruleOutKickOffGoal_() {
    // Everything holds still as for a goal; the kick-off goes to the side that defended it.
    goalHappened = true;
    shootHappened = false;
    round = kickOff.kicker == 1 ? 2 : 1;
    Log::info("A goal straight from the kick-off does not count.");
    playSfx(startWistle);
    showCaption("NO GOAL", "A kick-off must touch a team-mate first", 4.0f);
    co_await waitSeconds(1.5);
    resetPitch_();
    co_await waitSeconds(1);
    if (GameObject* b = ball.get()) setTrail(*b, true);
    co_await waitSeconds(2);
    if (gameIsFinished) co_return;
    goalHappened = false;
    roundTurnManager();
    playSfx(startWistle);
}

// Does nothing when no handler has been set.
void GlobalGameManager::startPenaltyResult(const std::string& side, int result) {
    if (penaltyResult) penaltyResult(*this, side, result);
}

}  // namespace fb
