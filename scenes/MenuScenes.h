#pragma once

namespace fb {
/// The splash the game opens with: its name and a progress bar while the main menu loads.
void buildLoadingScene();
/// "Menu-c#": the main menu with the mode buttons and the wins and coins counters.
void buildMenuScene();
/// The menu's share and more-games buttons and its rating prompts (part of "Menu-c#").
void buildMenuPrompts();
/// "Config-c#": teams, formations and match length for both sides.
void buildConfigScene();
/// The pause panel, the in-match formation panel and the grey frame of "Game-c#".
void buildGamePanels();
}  // namespace fb
