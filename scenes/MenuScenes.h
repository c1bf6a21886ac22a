#pragma once

namespace fb {
/// The splash the game opens with: its name and a progress bar while the main menu loads.
void buildLoadingScene();
/// "Menu-c#": the main menu with the mode buttons and the wins and coins counters.
void buildMenuScene();
/// Starts painting the pictures a scene shows first on workers (Texture::makeAhead), so that
/// they are ready when it opens: the splash does it for the menu, the program for its first scene.
void prepareLoadingScene();
void prepareMenuScene();
/// The menu's share and more-games buttons and its rating prompts (part of "Menu-c#").
void buildMenuPrompts();
void prepareMenuPrompts();
/// "Config-c#": teams, formations and match length for both sides.
void buildConfigScene();
/// "Tournament-c#": the eight-team bracket, its main button and exit.
void buildTournamentScene();
/// The pause panel, the in-match formation panel (when `formationPanel`) and the grey frame of a
/// match screen, with the pause manager.
void buildGamePanels(bool formationPanel = true);
}  // namespace fb
