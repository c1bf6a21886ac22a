#pragma once
// The keys of the settings store. The text of each is what players' settings files already hold:
// a key spelt differently here is a value every saved game loses, so misspellings stay as they
// are stored. Integers unless marked as text.
#include <string>

namespace fb::key {

// ---- the match to play (the menu's mode buttons, the set-up screen, the bracket) ----
inline constexpr const char* GameMode = "GameMode";                    ///< 0 against the computer, 1 two people
inline constexpr const char* IsTournament = "IsTournament";            ///< 1 in the tournament
inline constexpr const char* IsPenalty = "IsPenalty";                  ///< 1 for the shoot-out from the menu
inline constexpr const char* PlayerFlag = "PlayerFlag";                ///< the first side's team
inline constexpr const char* Player2Flag = "Player2Flag";              ///< the second side's team
inline constexpr const char* OpponentFlag = "OpponentFlag";            ///< the team the computer's units show
inline constexpr const char* PlayerFormation = "PlayerFormation";      ///< the first side's formation
inline constexpr const char* Player2Formation = "Player2Formation";    ///< the second side's formation
inline constexpr const char* OpponentFormation = "OpponentFormation";  ///< the computer's starting formation
inline constexpr const char* GameTime = "GameTime";                    ///< 0 180 s, 1 300 s, 2 480 s, 3 60 s
inline constexpr const char* CpuLevel = "CpuLevel";                    ///< 0 EASY, 1 NORMAL, 2 HARD, or the name as text

// ---- results and rewards ----
inline constexpr const char* PlayerWins = "PlayerWins";    ///< matches won against the computer
inline constexpr const char* MustReward = "MustReward";    ///< 1: the win reward is due
inline constexpr const char* PlayerMoney = "PlayerMoney";  ///< the coin balance

// ---- the shop: 1 once bought ----
inline constexpr const char* ShopTeamPrefix = "shopTeam-";
inline constexpr const char* ShopFormationPrefix = "shopFormation-";
/// "shopTeam-" + the team's id. The shop's team cards carry this as their name.
inline std::string shopTeam(int team) { return ShopTeamPrefix + std::to_string(team); }
/// "shopFormation-" + the formation's id. The shop's formation cards carry this as their name.
inline std::string shopFormation(int formation) { return ShopFormationPrefix + std::to_string(formation); }

// ---- the tournament ----
inline constexpr const char* TournamentLevel = "TorunamentLevel";  // sic: stored so; matches played, 0 to 3
inline constexpr const char* TournamentMatchResult = "TorunamentMatchResult";  // sic: 1 the last match was won
inline constexpr const char* TournamentTeamsPrefix = "TournamentTeams";
inline constexpr const char* MatchResultsLevelAPrefix = "MatchResultsLevelA";
inline constexpr const char* WinnersLevelAPrefix = "WinnersLevelA";
inline constexpr const char* MatchResultsLevelBPrefix = "MatchResultsLevelB";
inline constexpr const char* WinnersLevelBPrefix = "WinnersLevelB";
/// The team in quarter-final slot `slot` (0 to 7).
inline std::string tournamentTeams(int slot) { return TournamentTeamsPrefix + std::to_string(slot); }
/// 1 when the upper team of quarter-final pair `pair` (0 to 3) won.
inline std::string matchResultsLevelA(int pair) { return MatchResultsLevelAPrefix + std::to_string(pair); }
/// The winner of quarter-final pair `pair` (0 to 3).
inline std::string winnersLevelA(int pair) { return WinnersLevelAPrefix + std::to_string(pair); }
/// 1 when the upper team of semi-final pair `pair` (0 or 1) won.
inline std::string matchResultsLevelB(int pair) { return MatchResultsLevelBPrefix + std::to_string(pair); }
/// The winner of semi-final pair `pair` (0 or 1).
inline std::string winnersLevelB(int pair) { return WinnersLevelBPrefix + std::to_string(pair); }

// ---- adverts ----
inline constexpr const char* MustShowInterAd = "MustShowInterAd";            ///< 1: an interstitial when the menu opens
inline constexpr const char* GameNewLoad = "GameNewLoad";                    ///< 1: the first-launch interstitial is due
inline constexpr const char* LastAdViewedDateTime = "LastAdViewedDateTime";  ///< text: when the last advert ended
inline constexpr const char* TimesRewarded = "TimesRewarded";                ///< rewarded videos paid
// The consent answer belongs to the engine's advert network: kAdsConsentKey in platform/ads/HouseAdNetworks.h.

// ---- the free gift ----
inline constexpr const char* LastPlayTime = "lastPlayTime";  ///< when the gift was last offered (32-bit seconds)

// ---- rating prompts and launch statistics ----
inline constexpr const char* TimesPlayedCount = "TimesPlayedCount";  ///< launch counter of the rate popup
inline constexpr const char* GameOpenCounter = "gameOpenCounter";    ///< openings of the menu
inline constexpr const char* RemindRating = "remindRating";          ///< the opening from which the stars ask
inline constexpr const char* IsAppRated = "isAppRated";              ///< 1 once the stars were answered
inline constexpr const char* LogTimesPlayed = "LogTimesPlayed";      ///< launch milestones sent
inline constexpr const char* FirstOpenDate = "First_Open_Date";      ///< text: the day of the first launch
inline constexpr const char* RetentionDay = "retentionDay";          ///< retention days sent

// ---- the player's own settings (the settings screen) ----
inline constexpr const char* MusicVolume = "MusicVolume";  ///< 0 to 100 (per cent); anything else reads as 100
inline constexpr const char* SoundVolume = "SoundVolume";  ///< 0 to 100 (per cent); anything else reads as 100
inline constexpr const char* AimGuide = "AimGuide";        ///< 0 never, 1 always, 2 against EASY only; anything else reads as 2
inline constexpr const char* PlayerName = "PlayerName";    ///< text: UTF-8, 1 to 16 characters, no control characters
/// 1: the next match against the computer opens with the tutorial (a fresh save, a reset, or
/// asked for again on the settings screen); 0 or absent: it has been shown.
inline constexpr const char* FirstMatchTutorial = "FirstMatchTutorial";

// ---- online play ----
inline constexpr const char* OnlineRejoin = "OnlineRejoin";          ///< text: "address code token host-name" of a match to rejoin
inline constexpr const char* OnlineRejoinTurn = "OnlineRejoinTurn";  ///< the last turn this player saw of it
inline constexpr const char* OnlineMatches = "OnlineMatches";        ///< online matches played
inline constexpr const char* OnlineWins = "OnlineWins";
inline constexpr const char* OnlineLosses = "OnlineLosses";
// The player's lobby identity: the token is a secret, never shown or logged.
inline constexpr const char* LobbyServer = "LobbyServer";      ///< the lobby the identity belongs to
inline constexpr const char* LobbyPlayerId = "LobbyPlayerId";
inline constexpr const char* LobbyToken = "LobbyToken";
inline constexpr const char* LobbyRating = "LobbyRating";      ///< the rating last heard, for the online screen

// ---- for this run only: the ONLINE screen and the set-up screen hand a match's side over ----
inline constexpr const char* OnlineSetup = "OnlineSetup";          ///< set by ONLINE: OnlineHosting or OnlineJoining
inline constexpr const char* OnlineSetupDone = "OnlineSetupDone";  ///< set by the set-up screen's start: the same
inline constexpr int OnlineHosting = 1, OnlineJoining = 2;

// ---- one-time clean-up markers of the store selector ----
inline constexpr const char* DataWasCleaned = "DataWasCleaned";
inline constexpr const char* DataWasCleaned1 = "DataWasCleaned1";
inline constexpr const char* DataWasCleaned2 = "DataWasCleaned2";

}  // namespace fb::key
