#pragma once
// Names of the scene objects that the game's code looks up or tells apart by name: the scene
// builder names the object, a component finds it or acts on the name a tap hit. An object no
// code looks up by name keeps the name typed where it is made.
#include <string>

namespace fb::object {

// ---- every screen built on the shop kit ----
inline constexpr const char* Canvas = "Canvas";  ///< the root a screen's widgets hang from
inline constexpr const char* BtnBack = "Btn-Back";

// ---- the main menu (the prompts dim these while they are open) ----
inline constexpr const char* SinglePlayerButton = "SinglePlayerButton";
inline constexpr const char* TwoPlayerButton = "TwoPlayerButton";
inline constexpr const char* OnlineButton = "OnlineButton";
inline constexpr const char* TournamentButton = "TournamentButton";
inline constexpr const char* PenaltyButton = "PenaltyButton";
inline constexpr const char* ShopButton = "ShopButton";
inline constexpr const char* BtnSeeAds = "BtnSeeAds";
inline constexpr const char* FreeCoinsButton = "FreeCoinsButton";  ///< the free gift's plate
inline constexpr const char* SettingsButton = "SettingsButton";

// ---- the settings screen ----
inline constexpr const char* MusicSlider = "MusicSlider";
inline constexpr const char* SoundSlider = "SoundSlider";
inline constexpr const char* PlayerNameField = "PlayerNameField";
inline constexpr const char* AimGuideChoicePrefix = "AimGuideChoice-";
/// The aim guide's choice `value` (the stored AimGuide value: 0 never, 1 always, 2 against EASY).
inline std::string aimGuideChoice(int value) { return AimGuideChoicePrefix + std::to_string(value); }
inline constexpr const char* BtnReplayTutorial = "BtnReplayTutorial";
inline constexpr const char* BtnResetSave = "BtnResetSave";
inline constexpr const char* ResetConfirmPanel = "ResetConfirmPanel";
inline constexpr const char* BtnConfirmReset = "BtnConfirmReset";
inline constexpr const char* BtnCancelReset = "BtnCancelReset";

// ---- the bracket ----
inline constexpr const char* BtnStart = "BtnStart";  ///< its main button (Start, Continue, Exit, ...)

// ---- the coin packs ----
inline constexpr const char* CoinPackPrefix = "coinPack_";
/// The card of coin pack `number`, 1 to 3.
inline std::string coinPack(int number) { return CoinPackPrefix + std::to_string(number); }

// ---- a match: the buttons the pause manager answers ----
inline constexpr const char* PauseBtn = "PauseBtn";
inline constexpr const char* ResumeBtn = "ResumeBtn";
inline constexpr const char* RestartBtn = "RestartBtn";
inline constexpr const char* MenuBtn = "MenuBtn";
inline constexpr const char* ContinueTournamentBtn = "ContinueTournamentBtn";
inline constexpr const char* P1NewFormationButton = "P1-newFormationButton";
inline constexpr const char* P2NewFormationButton = "P2-newFormationButton";
inline constexpr const char* BtnDone = "BtnDone";  ///< closes the formation panel
inline constexpr const char* BallPathGuide = "BallPathGuide";  ///< the aim guide's dotted line
inline constexpr const char* TutorialController = "TutorialController";  ///< carries FirstMatchTutorial
inline constexpr const char* TutorialCard = "TutorialCard";    ///< the tutorial's card over the table
inline constexpr const char* GoalReplay = "GoalReplay";          ///< carries the goal replay
inline constexpr const char* GoalReplayMark = "GoalReplayMark";  ///< "REPLAY" while a goal replay runs
inline constexpr const char* TutorialGotIt = "TutorialGotIt";
inline constexpr const char* TutorialSkip = "TutorialSkip";
inline constexpr const char* FormationPlane = "formationPlane";  ///< the in-match formation panel
inline constexpr const char* GrayBorders = "grayBorders";        ///< the frame behind the pause and formation panels
inline constexpr const char* FormationButtonPrefix = "BtnFormation-0";
/// The formation panel's button `number`, 1 to 5, for formation number - 1.
inline std::string formationButton(int number) { return FormationButtonPrefix + std::to_string(number); }

}  // namespace fb::object
