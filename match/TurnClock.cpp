// The match controller's per-frame step: the game clock and its labels, the two shot-clock
// bars and the turn hand-over.
#include <cctype>
#include <cmath>

#include "ai/OpponentAI.h"
#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "pieces/MatchLink.h"
#include "pieces/playerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Format.h"

namespace fb {
namespace {
void setText(const ObjectRef& ref, const std::string& text) {
    if (GameObject* o = ref.get())
        if (auto* mesh = o->getComponent<TextMesh>(); mesh && mesh->text != text) mesh->text = text;
}
// How long the hand-over captions stay up, in seconds of game time.
constexpr float kTurnCaptionSeconds = 1.5f;
constexpr float kTimeUpCaptionSeconds = 2.0f;

// "Player_2" as a caption writes it: "PLAYER 2".
std::string captionName(std::string name) {
    for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void setBarScale(const ObjectRef& bar, float x) {
    if (GameObject* o = bar.get()) {
        const glm::vec3 s = o->transform().localScale();
        o->transform().setLocalScale({x, s.y, s.z});
    }
}
}  // namespace

void GlobalGameManager::update() {
    // A linked match's clocks count the frames both machines agree on; the link holds them while
    // the other machine has yet to say how a turn goes on, or is away.
    if (!gameIsFinished && (!link || link->clocksMayRun())) {
        if (link) ++linkedFrames_;
        manageGameStatus();
        if (!isPenaltyKick) updateTimeBars();
    }
    // A new chant sequence each frame, of which all but one end at once at the gate: skip
    // starting the ones that would.
    if (canPlayCrowdChants) startSequence(playCrowdChants());
}

namespace {
// Whole seconds left on the game clock after `elapsed` seconds.
int secondsLeft(float gameTimer, double elapsed) { return static_cast<int>(std::ceil(gameTimer - elapsed)); }
}  // namespace

bool GlobalGameManager::clocksEndTurnNextFrame() const {
    if (gameIsFinished) return false;
    const int r = secondsLeft(gameTimer, static_cast<double>(linkedFrames_ + 1) / 60.0);
    if (!isPenaltyKick && r / 60 == 0 && r % 60 == 0) return true;
    if (isPenaltyKick || goalHappened || shootHappened || (!playersTurn && !opponentsTurn)) return false;
    return p1TimeBarCurrentScale <= 0 || p2TimeBarCurrentScale <= 0;
}

void GlobalGameManager::manageGameStatus() {
    const double elapsed = link ? static_cast<double>(linkedFrames_) / 60.0 : Time::timeSinceLevelLoad();
    const int r = secondsLeft(gameTimer, elapsed);
    seconds = r % 60;
    minutes = r / 60;
    if (isPenaltyKick) {
        seconds = 0;
        minutes = 90;
    } else if (minutes == 0 && seconds == 0) {
        gameIsFinished = true;
        manageGameFinishState();
    }
    const int clock = minutes * 60 + seconds;
    if (clockShown_.figure != clock) {
        remainingTime = padded(minutes) + " : " + padded(seconds);
        clockShown_.figure = clock;
    }
    setText(timeText, remainingTime);
    auto figureText = [](FigureText& shown, int figure) -> const std::string& {
        if (shown.figure != figure) {
            shown.text = std::to_string(figure);
            shown.figure = figure;
        }
        return shown.text;
    };
    setText(playerGoalsText, figureText(playerGoalsShown_, playerGoals));
    setText(opponentGoalsText, figureText(opponentGoalsShown_, opponentGoals));
    // An online match names both players as they named themselves.
    setText(playerOneName, sideName[0].empty() ? firstSideShown_ : sideName[0]);
    setText(playerTwoName, sideName[1].empty() ? secondSideShown_ : sideName[1]);
}

float GlobalGameManager::clockStep() {
    // A linked match stands still by the time scale while the other player is away; the frame
    // it goes on in still has the scale's zero step, yet counts: its shot clocks drain by the
    // frame itself, as the other machine's did.
    return link ? Time::unscaledDeltaTime() : Time::deltaTime();
}

void GlobalGameManager::updateTimeBars() {
    if (gameIsFinished || goalHappened || shootHappened) return;
    if (link && !playersTurn && !opponentsTurn) return;  // before a linked match's first turn
    if (p1TimeBarCurrentScale <= 0) {
        p1TimeBarCurrentScale = 0;
        setNewRound(1);
        return;
    }
    if (p2TimeBarCurrentScale <= 0) {
        p2TimeBarCurrentScale = 0;
        setNewRound(2);
        return;
    }
    if (playersTurn) {
        if (!shotClockHeld) p1TimeBarCurrentScale -= clockStep() / p1ShootTime;
        setBarScale(p1TimeBar, p1TimeBarCurrentScale);
        fillTimeBar(2);
    } else {
        p2TimeBarCurrentScale -= clockStep() / p2ShootTime;
        setBarScale(p2TimeBar, p2TimeBarCurrentScale);
        fillTimeBar(1);
    }
}

void GlobalGameManager::drainShotClock(int64_t frames) {
    if (isPenaltyKick || (!playersTurn && !opponentsTurn)) return;
    float& bar = playersTurn ? p1TimeBarCurrentScale : p2TimeBarCurrentScale;
    const float shootTime = playersTurn ? p1ShootTime : p2ShootTime;
    bar = playersTurn ? p1TimeBarInitScale : p2TimeBarInitScale;
    for (int64_t i = 0; i < frames; ++i) bar -= clockStep() / shootTime;
    setBarScale(playersTurn ? p1TimeBar : p2TimeBar, bar);
}

void GlobalGameManager::fillTimeBar(int _ID) {
    // A bar taken down by its side's shot comes back full.
    if (_ID == 1) {
        p1TimeBarCurrentScale = p1TimeBarInitScale;
        if (GameObject* o = p1TimeBar.get()) {
            o->transform().setLocalScale({1, 1, 1});
            o->setActive(true);
        }
    } else {
        p2TimeBarCurrentScale = p2TimeBarInitScale;
        if (GameObject* o = p2TimeBar.get()) {
            o->transform().setLocalScale({1, 1, 1});
            o->setActive(true);
        }
    }
}

void GlobalGameManager::setNewRound(int _ID) {
    if (_ID == 2)
        round = 1;
    else if (_ID == 1)
        round = 2;
    timedOut_ = true;
    roundTurnManager();
    timedOut_ = false;
}

std::string GlobalGameManager::turnCaption() const {
    const bool first = round % 2 == 1;
    // Online, the turn of the player at this machine is theirs; the other's goes by the name they chose.
    if (link) return link->playsHere(first ? 0 : 1) ? "YOUR TURN" : captionName(sideName[first ? 0 : 1]) + "'S TURN";
    if (gameMode == 1) return captionName(first ? player1Name : player2Name) + "'S TURN";
    return first ? "YOUR TURN" : captionName(cpuName) + "'S TURN";
}

void GlobalGameManager::showCaption(const std::string& text, const std::string& small, float seconds) {
    if (GameObject* o = caption.get())
        if (auto* c = o->getComponent<MatchCaption>()) c->show(text, small, seconds);
}

void GlobalGameManager::roundTurnManager() {
    if (gameIsFinished || goalHappened) return;
    giveTurn();
    if (link) link->turnStarted();
}

void GlobalGameManager::giveTurn() {
    shootHappened = false;
    shotToGateArmed = 0;  // a new turn: only its own shot can reach the goal
    if (!isPenaltyKick) {
        fillTimeBar(1);
        fillTimeBar(2);
    }
    if (round % 2 == 1) {
        playersTurn = true;
        opponentsTurn = false;
        playerController::canShoot = true;
        OpponentAI::opponentCanShoot = false;
    } else {
        playersTurn = false;
        opponentsTurn = true;
        playerController::canShoot = false;
        OpponentAI::opponentCanShoot = true;
    }
    if (gameMode == 1) playerController::canShoot = true;

    // Say whose turn it is; the shoot-out's lamps and spots say it there.
    if (isPenaltyKick) return;
    if (timedOut_)
        showCaption("TIME'S UP", turnCaption(), kTimeUpCaptionSeconds);
    else
        showCaption(turnCaption(), kickOff.nextShotIsKickOff() ? "Kick-off: no goal before a team-mate's touch" : "",
                    kTurnCaptionSeconds);
}

}  // namespace fb
