#pragma once
// The game's scenes, by the names the scene registry knows them by. The text is more than a
// label: recordings name the scene they start in and players type these after --scene, so each
// stays as it is ("-c#" and all).
namespace fb::scene {

inline constexpr const char* Loading = "Loading";                ///< the splash every run opens with
inline constexpr const char* Menu = "Menu-c#";                   ///< the main menu
inline constexpr const char* Config = "Config-c#";               ///< teams, formations and match length
inline constexpr const char* Game = "Game-c#";                   ///< a match
inline constexpr const char* Penalty = "Penalty-c#";             ///< the penalty shoot-out
inline constexpr const char* Tournament = "Tournament-c#";       ///< the bracket
inline constexpr const char* Shop = "Shop-c#";                   ///< the shop hub
inline constexpr const char* ShopTeam = "ShopTeam-c#";           ///< teams for sale
inline constexpr const char* ShopFormation = "ShopFormation-c#"; ///< formations for sale
inline constexpr const char* BuyCoinPack = "BuyCoinPack-c#";     ///< the coin packs
inline constexpr const char* Settings = "Settings-c#";           ///< volumes, aim guide, name, tutorial, reset
inline constexpr const char* Online = "Online-c#";               ///< HOST and JOIN a match on another machine
inline constexpr const char* Sandbox = "Sandbox";                ///< the physics playground (development)

}  // namespace fb::scene
