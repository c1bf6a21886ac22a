#pragma once
// The tags the game's objects carry and its code looks them up by. The three sides' names are
// also their units' tags, so the same constants name a side in the match code ("who shot").
// The camera's tag belongs to the engine: Camera::mainCameraTag in platform/render/Camera.h.
namespace fb::tag {

// ---- the sides (unit tags) ----
inline constexpr const char* Player = "Player";      ///< the first side, always a person
inline constexpr const char* Player2 = "Player_2";   ///< the second person of a two-player match
inline constexpr const char* Opponent = "Opponent";  ///< the computer's side

// ---- the table ----
inline constexpr const char* Ball = "ball";
inline constexpr const char* PlayerGoalTrigger = "playerGoalTrigger";      ///< behind the first side's goal line
inline constexpr const char* OpponentGoalTrigger = "opponentGoalTrigger";  ///< behind the other side's goal line
inline constexpr const char* PlayerBasketCenter = "PlayerBasketCenter";    ///< the middle of the first side's goal
inline constexpr const char* GoalNet = "goalNet";
inline constexpr const char* GatePost = "gatePost";

// ---- the match's controllers ----
inline constexpr const char* GameController = "GameController";  ///< carries GlobalGameManager
inline constexpr const char* PlayerAI = "playerAI";              ///< places the human sides' units
inline constexpr const char* OpponentAI = "opponentAI";          ///< the computer opponent

// ---- the aiming display ----
inline constexpr const char* MouseHelperBegin = "mouseHelperBegin";
inline constexpr const char* MouseHelperEnd = "mouseHelperEnd";
inline constexpr const char* HelperArrow = "helperArrow";
inline constexpr const char* AimPivot = "aimPivot";
inline constexpr const char* AimArrow = "aimArrow";
inline constexpr const char* AimArrowBody = "aimArrowBody";
inline constexpr const char* ShootCircle = "shootCircle";

}  // namespace fb::tag
