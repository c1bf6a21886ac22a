#pragma once
// Builders shared by the shop screens. Their camera shows 720 world units across the height, so
// world and canvas units agree: a tappable scene object (a collider, hit through the camera ray)
// carries widgets as children drawn exactly over it, and its press pulse scales them with it.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Color.h"
#include "platform/render/Texture.h"

namespace fb {
class Button;
class Image;
class Label;
}  // namespace fb

namespace fb::shopkit {

const Color kBackdrop = Color::rgb8(18, 24, 34);
const Color kPanel = Color::rgb8(32, 40, 54), kPanelDeep = Color::rgb8(22, 28, 40), kPanelEdge = Color::rgb8(64, 78, 100);
const Color kGold = Color::rgb8(244, 198, 72), kGoldDark = Color::rgb8(150, 100, 24);
const Color kText = Color::rgb8(242, 242, 236), kDim = Color(1, 1, 1, 0.65f), kInk = Color::rgb8(16, 22, 30);
const Color kShort = Color::rgb8(236, 112, 96);  // a price the balance does not cover
const Color kOwned = Color::rgb8(60, 178, 92);

/// Camera and backdrop of a shop screen, with its title across the top-left. While the advert
/// banner shows, the title is smaller and the subtitle reads `subtitleBesideBanner` (lines of at
/// most 255 units at 16; `subtitle` when empty) so both stay left of it.
void frame(const std::string& title, const std::string& subtitle, const std::string& subtitleBesideBanner = {});
/// Rounded plate with a top-to-bottom gradient and a border inside its edge, painted once per look.
TexturePtr plate(glm::ivec2 size, float radius, const Color& top, const Color& bottom, const Color& border,
                 float borderWidth);
/// A team's flag cut to its inscribed circle (the neutral flag for unknown ids).
TexturePtr roundFlag(int teamId);
/// 64x64 gold coin with a star.
TexturePtr coinIcon();

GameObject& node(const std::string& name, glm::vec2 at, GameObject* parent);
Image& image(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& tex, GameObject* parent,
             const Color& tint = Color::white());
Label& label(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
             const Color& color, GameObject* parent);
/// A widget button with a gold-rimmed plate and its text.
Button& textButton(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
                   const Color& top, const Color& bottom, std::function<void()> onClick, GameObject* parent = nullptr);
/// A scene object with a box collider of `size`, tapped through the camera ray.
GameObject& tapObject(const std::string& name, glm::vec2 at, glm::vec2 size, GameObject* parent = nullptr);
/// The balance in a dark pill at the top right: returns the label holding the number.
Label& balancePill(GameObject* parent = nullptr);
/// A tappable BACK plate named "Btn-Back" at the bottom centre.
GameObject& backPlate();
/// A gold coin and a number beside it, centred on `at`; returns the number's label.
Label& price(const std::string& name, glm::vec2 at, int coins, float fontSize, const Color& color, GameObject* parent);
/// Tick and "OWNED" on a green ribbon, hidden; shown while the item cannot be bought.
GameObject& ownedRibbon(const std::string& name, glm::vec2 at, float width, GameObject* parent);

}  // namespace fb::shopkit
