/*
 * Drains SDL's queue completely on each poll and appends one event per accepted SDL event, in
 * arrival order, leaving what the caller's vector already holds. Mouse positions come in window
 * units and finger positions as fractions of the window, so each has its own conversion to the
 * same output pixels. Both conversions query the sizes on every call, so a resize needs no
 * notification.
 */
#include "platform/input/SdlInputSource.h"

namespace fb {

SdlInputSource::SdlInputSource(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
    // We drive the pointer from the first touch ourselves.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The opposite direction is off too, so a mouse click does not arrive a second time as a
    // finger event.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// SDL counts y downwards from the top. In a 1280x720 window with a 2560x1440 output, y = 100
// becomes 1440 - 200 = 1240.
glm::vec2 SdlInputSource::fromWindow(int x, int y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh); else { ow = ww; oh = wh; }
    const float sx = ww > 0 ? float(ow) / ww : 1.0f, sy = wh > 0 ? float(oh) / wh : 1.0f;
    return {x * sx, oh - y * sy};
}

glm::vec2 SdlInputSource::fromNormalized(float x, float y) const {
    int ow = 1, oh = 1;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh); else SDL_GetWindowSize(window_, &ow, &oh);
    return {x * ow, oh - y * oh};
}

void SdlInputSource::poll(std::vector<InputEvent>& out) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        switch (ev.type) {
            case SDL_QUIT: e.type = InputEvent::Type::Quit; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Inside this switch, continue goes on to the next SDL event and skips the
                // push_back below.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) continue;
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
                e.position = fromWindow(ev.button.x, ev.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;
                e.type = InputEvent::Type::PointerMove;
                e.position = fromWindow(ev.motion.x, ev.motion.y);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                e.type = ev.type == SDL_FINGERDOWN   ? InputEvent::Type::TouchDown
                         : ev.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                                   : InputEvent::Type::TouchMove;
                // The mask keeps the low 31 bits, so the id fits an int and is never negative.
                e.id = static_cast<int>(ev.tfinger.fingerId & 0x7fffffff);
                e.position = fromNormalized(ev.tfinger.x, ev.tfinger.y);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (ev.key.repeat) continue;
                e.type = ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.id = ev.key.keysym.sym;
                break;
            case SDL_TEXTINPUT:
                e.type = InputEvent::Type::Text;
                e.text = ev.text.text;
                break;
            default: continue;
        }
        out.push_back(std::move(e));
    }
}

}  // namespace fb
