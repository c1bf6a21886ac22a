#pragma once
// Reads SDL's event queue and turns it into input events in window pixels (bottom-left origin),
// scaled to the drawing surface so positions match what is drawn on high-density screens.
#include <SDL2/SDL.h>

#include "platform/input/Input.h"

namespace fb {

class SdlInputSource : public InputSource {
public:
    /// `renderer` gives the drawing surface size; SDL's own mouse events made from touches are dropped.
    SdlInputSource(SDL_Window* window, SDL_Renderer* renderer);
    void poll(std::vector<InputEvent>& out) override;

private:
    glm::vec2 fromWindow(int x, int y) const;
    glm::vec2 fromNormalized(float x, float y) const;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
};

}  // namespace fb
