#pragma once
// The main menu: the mode buttons, the shop and coin buttons, quit, and the wins and
// coins counters. Each button is bound to one of the operations below.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {

class Label;

class MenuController : public Component {
public:
    FB_CLONEABLE(MenuController)

    /// The counters: stored wins and coins.
    Ref<Label> playerWins;
    Ref<Label> playerMoney;
    /// Kept for the menu's button animations; the operations below do not use them.
    float buttonAnimationSpeed = 9.0f;
    std::shared_ptr<AudioClip> tapSfx;

    // Mode buttons: each stores the mode ("GameMode", "IsTournament", "IsPenalty") and leaves.
    void SinglePlayerMode();
    void TwoPlayerMode();
    /// ONLINE: a match against a player on another machine (the ONLINE screen).
    void OnlineMode();
    void TournamentMode();
    void PenaltyKicksMode();
    /// The shop.
    void OpenShop();
    /// The coin packs.
    void Btn_02();
    /// Quits the game.
    void Btn_03();
    /// The settings screen.
    void OpenSettings();
    void Status_2();
    void FreeCoinsButton();

    /// Plays `clip` on the menu's own audio source unless it is already playing.
    void playSfx(const std::shared_ptr<AudioClip>& clip);

protected:
    void awake() override;
    void start() override;

private:
    void storeMode(int gameMode, int isTournament, int isPenalty);
};

}  // namespace fb
