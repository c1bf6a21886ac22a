#pragma once
// The pieces of a match screen shared by "Game-c#" and "Penalty-c#": the table with its goals,
// the units, the ball and the aiming display, the match display, the end panel and the sounds.
// Everything is placed in the pitch frame of scenes/TableLayout.h.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Texture.h"

namespace fb {
class GlobalGameManager;
}
namespace fb::online {
class OnlineMatch;
}

namespace fb::matchkit {

/// The board, pitch and markings with a goal at each end; each goal gets one trigger box per tag.
void buildTable(const std::vector<std::string>& leftGoalTriggers, const std::vector<std::string>& rightGoalTriggers);
/// A human unit tagged `tag` ("Player" or "Player_2"), number `index`, with shot input and knock sound.
GameObject& humanUnit(const std::string& tag, int index, glm::vec2 at);
/// A computer unit (tag "Opponent") with its ring and knock sound.
GameObject& computerUnit(int index, glm::vec2 at);
/// The aiming display and the pointer helpers the shot input uses.
void aimingObjects();
/// The ball (tag "ball") with its rules; it starts at the kick-off spot.
GameObject& theBall();
/// One flag per team id of the team table.
std::vector<TexturePtr> allFlags();
/// The object tagged "GameController" with the match controller and its audio source; comes first
/// in a scene so the controller's setup runs before the other components wake.
GameObject& controller(bool debugGoalKeys, bool online = false);
/// The objects tagged "playerAI" and "opponentAI" that dress and move the sides.
void sides(const std::vector<TexturePtr>& flags);
/// Names, score and clock above the table; the two shot-clock bars when `shotClocks`.
void matchDisplay(GlobalGameManager& ggm, bool shotClocks);
/// The in-match buttons below the table (UIHolder): pause, and the formation buttons when asked.
void matchButtons(GlobalGameManager& ggm, bool formationButtons);
/// The goal banner template.
void goalBanner(GlobalGameManager& ggm);
/// The caption over the middle of the table (whose turn, time's up, penalties), hidden at first.
void caption(GlobalGameManager& ggm);
/// The end-of-match panel: result picture, summary and the end buttons.
void endPanel(GlobalGameManager& ggm, const std::vector<TexturePtr>& flags);
/// Whistles, goal sounds and crowd chants.
void matchSounds(GlobalGameManager& ggm);
/// An online match's screen widgets: the connection-lost panel, the leave confirm and the end
/// panel's note (a forfeit, a void match).
void onlinePanels(GlobalGameManager& ggm, online::OnlineMatch& match);

}  // namespace fb::matchkit
