// Match setup, game modes, the start sequence and the shared helpers of the match controller.
#include "match/GlobalGameManager.h"

#include "ads/AdsManager.h"
#include "ai/OpponentAI.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "pieces/MatchLink.h"
#include "services/MusicManager.h"
#include "pieces/TeamsManager.h"
#include "pieces/FormationManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Format.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/services/RunReport.h"
#include "platform/store/SettingsStore.h"

namespace fb {

AudioSource* GlobalGameManager::audio() const { return getComponent<AudioSource>(); }

void GlobalGameManager::awake() {
    SettingsStore& store = Engine::current().settings();

    MatchState::reset();
    round = 1;
    seconds = minutes = 0;
    canPlayCrowdChants = true;
    finishCount_ = 0;
    linkedFrames_ = 0;
    forcedWinner_ = -2;
    endedBy_.clear();
    forcedEnding_.clear();
    winner_ = "none";
    penaltyKickLive_ = false;
    RunReport::set(this, [this] { return runReport(); });

    isPenaltyKick = store.getInt(key::IsPenalty, 0) == 1;
    if (Engine::current().activeSceneName() == scene::Penalty) isPenaltyKick = true;
    // A tournament shoot-out takes the score of the draw it decides; any other match lets it go.
    matchScore_.reset();
    if (isPenaltyKick && store.getInt(key::IsTournament, 0) == 1) matchScore_ = shootOutMatchScore;
    shootOutMatchScore.reset();

    setDestinationForPenaltyMode();
    if (!isPenaltyKick) kickOff.start();  // the ball starts on its spot

    p1ShootTime = baseShootTime + TeamsManager::getTeamSettings(store.getInt(key::PlayerFlag, 0)).y;
    p2ShootTime = baseShootTime + TeamsManager::getTeamSettings(store.getInt(key::Player2Flag, 0)).y;
    Log::info("P1 shoot time: " + formatNumber(p1ShootTime) + " // P2 shoot time: " + formatNumber(p2ShootTime));

    for (ObjectRef r : {gameStatusPlane, grayBordersPlanes, continueTournamentBtn})
        if (GameObject* o = r.get()) o->setActive(false);

    // A stored choice outside the four lengths gives the standard three minutes.
    switch (store.getInt(key::GameTime, 0)) {
        case 1: gameTimer = 300; break;
        case 2: gameTimer = 480; break;
        case 3: gameTimer = 60; break;
        default: gameTimer = 180; break;
    }

    // A shoot-out has no clock to show.
    if (isPenaltyKick)
        if (GameObject* clock = timeText.get()) clock->setActive(false);
    if (GameObject* line = scoreLine.get()) line->setActive(false);

    if (!isPenaltyKick) {
        if (GameObject* bar = p1TimeBar.get()) {
            p1TimeBarInitScale = p1TimeBarCurrentScale = bar->transform().localScale().x;
            bar->transform().setLocalScale({1, 1, 1});
        }
        if (GameObject* bar = p2TimeBar.get()) {
            p2TimeBarInitScale = p2TimeBarCurrentScale = bar->transform().localScale().x;
            bar->transform().setLocalScale({1, 1, 1});
        }
    }

    // Anything but 1 (two people) plays against the computer: another value would leave both
    // second sides on the table at once.
    gameMode = store.hasKey(key::GameMode) && store.getInt(key::GameMode, 0) == 1 ? 1 : 0;

    // A tournament is played between teams: their names go on the plates. Elsewhere the players'
    // names, which stay apart when both sides pick the same team.
    if (gameMode == 0 && store.getInt(key::IsTournament, 0) == 1) {
        firstSideShown_ = TeamsManager::teamName(store.getInt(key::PlayerFlag, 0));
        secondSideShown_ = TeamsManager::teamName(store.getInt(key::OpponentFlag, 0));
    } else {
        firstSideShown_ = player1Name;
        secondSideShown_ = gameMode == 1 ? player2Name : cpuName;
    }

    playerAIController = GameObject::findWithTag(tag::PlayerAI);
    opponentAIController = GameObject::findWithTag(tag::OpponentAI);
    ball = GameObject::findWithTag(tag::Ball);
    ballStartingPosition = {0.0f, -0.81f, -0.7f};

    manageGameModes();
    // A linked match gives its first turn after the kick-off whistle; until then nobody moves.
    if (link) playersTurn = opponentsTurn = false;

    MusicManager::stopMusic();
    AdsManager::hideBannerIfAny();
}

void GlobalGameManager::onDestroy() { RunReport::clear(this); }

std::string GlobalGameManager::winnerName() const { return winner_; }

std::string GlobalGameManager::runReport() const {
    if (finalReport_) return *finalReport_;
    auto side = [](int goals, int shots, int passes, int onGoal) {
        return "goals:" + std::to_string(goals) + ",shots:" + std::to_string(shots) + ",passes:" +
               std::to_string(passes) + ",shotsOnGoal:" + std::to_string(onGoal);
    };
    std::string line = "score=" + std::to_string(playerGoals) + "-" + std::to_string(opponentGoals) + " winner=" +
                       winner_ + " finished=" + (gameIsFinished ? "yes" : "no") +
                       " player1=" + side(playerGoals, playerShoots, playerPasses, playerShootToGate) +
                       " player2=" + side(opponentGoals, opponentShoots, opponentPasses, opponentShootToGate);
    if (link) line += " " + link->report();
    return line;
}

void GlobalGameManager::manageGameModes() {
    if (gameMode == 1) {
        cpuTeam.clear();
        for (GameObject* o : GameObject::findGameObjectsWithTag(tag::Opponent)) {
            cpuTeam.emplace_back(o);
            o->setActive(false);
        }
        if (GameObject* ai = opponentAIController.get()) ai->setActive(false);
    } else if (gameMode == 0) {
        player2Team.clear();
        for (GameObject* o : GameObject::findGameObjectsWithTag(tag::Player2)) {
            player2Team.emplace_back(o);
            o->setActive(false);
        }
        if (!isPenaltyKick)
            if (GameObject* b = p2FormationButton.get()) b->setActive(false);
    }
}

void GlobalGameManager::start() { startSequence(startSequence_()); }

Sequence GlobalGameManager::startSequence_() {
    if (link) {
        // The units glide into formation meanwhile: the first turn starts from a table at rest.
        co_await waitSeconds(1.5);
        playSfx(startWistle);
        roundTurnManager();
        co_return;
    }
    roundTurnManager();
    co_await waitSeconds(1.5);
    playSfx(startWistle);
}

// Assigns the kicking and keeping spots by the parity of round, so callers must set round first.
// After a kick by "Player" round is 2: playerDestination becomes the keeper's spot and
// AIDestination the kicking spot.
void GlobalGameManager::setDestinationForPenaltyMode() {
    if (round % 2 == 1) {
        playerDestination = penaltyKickStartPosition;
        AIDestination = penaltyKickGKPosition;
        Log::info("ELSE...........");
    } else {
        playerDestination = penaltyKickGKPosition;
        AIDestination = penaltyKickStartPosition;
        Log::info("IF...............");
    }
    Log::info("playerDestination: " + formatVector(playerDestination) + " - & AIDestination: " +
              formatVector(AIDestination));
}

// Starts playback only when the source is idle. Sounds meant to overlap with it go through
// playOneShot instead, as the chants do.
void GlobalGameManager::playSfx(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = audio();
    if (!src) return;
    src->clip = clip;
    if (!src->isPlaying()) src->play();
}

// canPlayCrowdChants acts as a cooldown. It is cleared before the wait, so further calls return at
// once until it is set again, even when there was no clip or source to play.
Sequence GlobalGameManager::playCrowdChants() {
    if (!canPlayCrowdChants) co_return;
    canPlayCrowdChants = false;
    if (!crowdChants.empty())
        if (AudioSource* src = audio())
            src->playOneShot(crowdChants[Random::range(0, static_cast<int>(crowdChants.size()))], 1.0f);
    // The 15 to 35 seconds count from the start of the chant, not from its end.
    co_await waitSeconds(Random::range(15, 35));
    canPlayCrowdChants = true;
}

}  // namespace fb
