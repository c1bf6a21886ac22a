// The end of the match: the result, what it records, the result picture and the end buttons.
#include "ads/AdsManager.h"
#include "ai/OpponentAI.h"
#include "match/GameSummaryManager.h"
#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/ObjectNames.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "pieces/MatchLink.h"
#include "services/MusicManager.h"
#include "pieces/playerController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {
namespace {
void show(const ObjectRef& r, bool on) {
    if (GameObject* o = r.get()) o->setActive(on);
}
}  // namespace

void GlobalGameManager::endEarly(int winnerSide, const char* endedBy) {
    if (gameIsFinished) return;
    forcedWinner_ = winnerSide;
    forcedEnding_ = endedBy ? endedBy : "";
    gameIsFinished = true;
    manageGameFinishState();
}

void GlobalGameManager::manageGameFinishState() {
    // Reached by the clock, the goal limit or the end of a shoot-out; it decides once.
    if (finishCount_++ > 0) return;
    endedBy_ = !forcedEnding_.empty() ? forcedEnding_ : forcedWinner_ == -2 ? "whistle" : forcedWinner_ < 0 ? "void" : "forfeit";
    // No more shots once the whistle has gone (a computer shot already on its way still lands).
    playerController::canShoot = false;
    OpponentAI::opponentCanShoot = false;
    SettingsStore& store = Engine::current().settings();
    playSfx(finishWistle);
    Log::info("GAME IS FINISHED.");

    int picture = -1;
    bool toShootOut = false;  // a drawn tournament match (or shoot-out): penalties decide it
    const bool tournament = store.getInt(key::IsTournament, 0) == 1;
    leadsToBracket = gameMode == 0 && tournament;
    auto tournamentButtons = [&] {
        show(continueTournamentBtn, true);
        show(menuBtn, false);
        show(restartBtn, false);
    };
    if (gameMode == 0) {
        if (playerGoals > goalLimit || playerGoals > opponentGoals) {
            Log::info("Player 1 is the winner!!");
            picture = 0;
            winner_ = player1Name;
            store.transaction([&] {
                store.setInt(key::MustReward, 1);
                store.addInt(key::PlayerWins, 1);
                if (tournament) {
                    store.setInt(key::TournamentMatchResult, 1);
                    store.addInt(key::TournamentLevel, 1);
                }
            });
            if (tournament) tournamentButtons();
        } else if (opponentGoals > goalLimit || opponentGoals > playerGoals) {
            Log::info("CPU is the winner!!");
            picture = 1;
            winner_ = cpuName;
            store.transaction([&] {
                store.setInt(key::MustReward, 0);
                if (tournament) {
                    store.setInt(key::TournamentMatchResult, 0);
                    store.addInt(key::TournamentLevel, 1);
                }
            });
            if (tournament) tournamentButtons();
        } else {
            Log::info("(Single Player) We have a Draw!");
            picture = 4;
            winner_ = "draw";
            store.setInt(key::MustReward, 0);
            if (tournament) {
                toShootOut = true;
                shootOutMatchScore = isPenaltyKick && matchScore_ ? *matchScore_ : glm::ivec2(playerGoals, opponentGoals);
                tournamentButtons();
            }
        }
    } else if (gameMode == 1) {
        store.setInt(key::MustReward, 0);
        if (forcedWinner_ == -1) {
            Log::info("The match is void.");
            picture = 4;
            winner_ = "none";
        } else if (forcedWinner_ >= 0) {
            Log::info(std::string(forcedWinner_ == 0 ? "Player 1" : "Player 2") + " wins by forfeit.");
            picture = forcedWinner_ == 0 ? 2 : 3;
            winner_ = forcedWinner_ == 0 ? player1Name : player2Name;
        } else if (playerGoals > opponentGoals) {
            Log::info("Player 1 is the winner!!");
            picture = 2;
            winner_ = player1Name;
        } else if (playerGoals == opponentGoals) {
            Log::info("(Two-Player) We have a Draw!");
            picture = 4;
            winner_ = "draw";
        } else {
            Log::info("Player 2 is the winner!!");
            picture = 3;
            winner_ = player2Name;
        }
    }
    // The shoot-out follows at once: no result panel before it, only the word. Otherwise the
    // panel, and no turn's caption left under it.
    if (!toShootOut) {
        show(gameStatusPlane, true);
        show(grayBordersPlanes, true);
        if (GameObject* o = caption.get())
            if (auto* c = o->getComponent<MatchCaption>()) c->hide();
    }
    if (isPenaltyKick && matchScore_ && !toShootOut)
        if (GameObject* line = scoreLine.get()) {
            if (auto* t = line->getComponent<TextMesh>())
                t->text = std::to_string(matchScore_->x) + "\u2013" + std::to_string(matchScore_->y) + ", " +
                          std::to_string(playerGoals) + "\u2013" + std::to_string(opponentGoals) + " on penalties";
            line->setActive(true);
        }
    if (picture >= 0 && picture < static_cast<int>(statusModes.size()))
        if (GameObject* o = statusTextureObject.get())
            if (auto* r = o->getComponent<Renderer>()) r->material.mainTexture = statusModes[picture];

    // The panel shows the figures of the whistle from its first frame, and so does the run's
    // closing line: a computer shot already on its way may still be counted, but not shown.
    if (GameObject* panel = gameStatusPlane.get())
        if (auto* summary = panel->getComponent<GameSummaryManager>()) summary->showSummary();
    finalReport_ = runReport();
    // The in-match formation panel is closed by the whistle; its choice would only carry over.
    if (GameObject* formation = GameObject::findIncludingInactive(object::FormationPlane)) formation->setActive(false);
    if (GameObject* frame = GameObject::findIncludingInactive(object::GrayBorders)) frame->setActive(false);

    MusicManager::playMusic();
    AdsManager::showBannerIfAny();
    show(UIHolder, false);
    if (link) link->finished();
    if (toShootOut) startSequence(penaltiesNext_());
}

Sequence GlobalGameManager::penaltiesNext_() {
    const glm::ivec2 score = shootOutMatchScore.value_or(glm::ivec2(playerGoals, opponentGoals));
    const std::string level = std::to_string(isPenaltyKick ? playerGoals : score.x) + "\u2013" +
                              std::to_string(isPenaltyKick ? opponentGoals : score.y);
    showCaption("PENALTIES!", isPenaltyKick ? level + " in the shoot-out: another one" : level + " at the final whistle",
                penaltiesCaptionSeconds + 0.5f);
    co_await waitSeconds(penaltiesCaptionSeconds);
    Engine::current().loadScene(scene::Penalty);
}

}  // namespace fb
