#pragma once

namespace fb {
/// "Shop-c#": the shop hub with the balance, the team and formation shops, and back.
void buildShopScene();
/// "ShopTeam-c#": every locked team for sale, with its flag, name, price and attributes.
void buildShopTeamScene();
/// "ShopFormation-c#": every locked formation for sale, with a diagram and its price.
void buildShopFormationScene();
/// "BuyCoinPack-c#": three coin packs, taken at a tap.
void buildBuyCoinPackScene();
/// "Settings-c#": the volumes, the aim guide, the player's name, the tutorial again and the reset.
void buildSettingsScene();
}  // namespace fb
