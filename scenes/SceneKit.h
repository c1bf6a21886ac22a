#pragma once
// Small builders shared by the scene files: camera, plain and textured quads, world text,
// and buttons that are scene objects with colliders (tapped through a camera ray).
#include <string>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Color.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/Texture.h"

namespace fb {
class Label;
}

namespace fb::kit {

GameObject& camera(const glm::vec3& position, float halfHeight, const Color& background);
/// A flat rectangle at `position` (its centre), `size` world units, coloured and optionally textured.
GameObject& quad(const std::string& name, const glm::vec3& position, const glm::vec2& size, const Color& color,
                 const TexturePtr& texture = nullptr, Transform* parent = nullptr);
/// One line of world text, `height` world units tall.
GameObject& text(const std::string& name, const glm::vec3& position, const std::string& content, float height,
                 const Color& color, TextAlign align = TextAlign::Center, Transform* parent = nullptr);
/// A button: a rounded plate with a label and a box collider the size of the plate.
GameObject& button(const std::string& name, const glm::vec3& position, const glm::vec2& size, const std::string& label,
                   const Color& plate, Transform* parent = nullptr);
/// A panel in the menus' look: a rounded plate shaded dark from top to bottom, with a gold rim
/// and a soft shadow, painted at the size it is shown. `size` includes the rim.
GameObject& panel(const std::string& name, const glm::vec3& position, const glm::vec2& size,
                  Transform* parent = nullptr);
/// A shade of `color` over exactly the body of a button of `size` (a locked choice).
GameObject& buttonShade(const std::string& name, const glm::vec3& position, const glm::vec2& size, const Color& color,
                        Transform* parent = nullptr);
/// World text in the menus' type: bold, over a soft drop shadow.
GameObject& boldText(const std::string& name, const glm::vec3& position, const std::string& content, float height,
                     const Color& color, TextAlign align = TextAlign::Center, Transform* parent = nullptr);
/// A disc with a rim, as used for flags shown on panels.
GameObject& disc(const std::string& name, const glm::vec3& position, float radius, const Color& color,
                 const TexturePtr& texture = nullptr, Transform* parent = nullptr);

// Screen widgets (canvas units: 1280 x 720, origin at the centre, y up).
/// A picture that lets the pointer through.
GameObject& image(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& texture,
                  const Color& tint = Color::white(), Transform* parent = nullptr);
/// A bold label with a soft shadow, readable over pictures.
Label& label(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
             const Color& colour, Transform* parent = nullptr);

/// The music and click players, the advert manager and the store selector, which outlive their
/// scene. Every screen registered in SceneList makes them first, so any screen can be the first;
/// the copies met later remove themselves.
void singleInstances();

}  // namespace fb::kit
