/*
 * Enabling a renderer adds it to the current engine's render system, and disabling takes it out.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"

namespace fb {

void Renderer::onEnable() { Engine::current().render().addRenderer(*this); }
void Renderer::onDisable() { Engine::current().render().removeRenderer(*this); }

}  // namespace fb
