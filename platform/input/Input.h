#pragma once
// One snapshot of input per frame: touches, the primary pointer (mouse button 0 or the
// first touch) and keys. Positions are window pixels with the origin at the bottom left.
#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

namespace fb {

/// Key codes are SDL key codes. Escape is also the device's back key.
namespace Key {
constexpr int Escape = SDLK_ESCAPE;
constexpr int Back = SDLK_AC_BACK;
constexpr int Return = SDLK_RETURN;
constexpr int Backspace = SDLK_BACKSPACE;
constexpr int Space = SDLK_SPACE;
constexpr int Left = SDLK_LEFT;
constexpr int Right = SDLK_RIGHT;
constexpr int Up = SDLK_UP;
constexpr int Down = SDLK_DOWN;
constexpr int A = SDLK_a, G = SDLK_g, H = SDLK_h, L = SDLK_l, P = SDLK_p, R = SDLK_r, S = SDLK_s, T = SDLK_t,
              W = SDLK_w;
}  // namespace Key

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

/// A raw input event, as read from SDL or from a script (also what a recording stores).
struct InputEvent {
    enum class Type : uint8_t { PointerDown, PointerMove, PointerUp, TouchDown, TouchMove, TouchUp, KeyDown, KeyUp, Text, Quit };
    Type type = Type::PointerMove;
    int id = 0;              // finger id for touches, key code for keys
    glm::vec2 position{0};   // window pixels, bottom-left origin
    std::string text;        // typed text for Text events
};

/// Where events come from: SDL's queue in the window, a script in tests, a recording in replays.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Appends the events that arrived since the previous call.
    virtual void poll(std::vector<InputEvent>& out) = 0;
};

/// A source fed by hand: queue events, they are delivered at the next frame.
class ScriptedInputSource : public InputSource {
public:
    void push(InputEvent e) { queue_.push_back(std::move(e)); }
    void poll(std::vector<InputEvent>& out) override {
        out.insert(out.end(), queue_.begin(), queue_.end());
        queue_.clear();
    }

private:
    std::vector<InputEvent> queue_;
};

struct InputSnapshot {
    std::vector<Touch> touches;
    bool pointerDown = false;  // went down this frame
    bool pointerHeld = false;  // is down now
    bool pointerUp = false;    // went up this frame
    glm::vec2 pointerPosition{0.0f};
    std::unordered_set<int> keysDown, keysUp, keysHeld;
    std::string text;  // text typed this frame
    bool quit = false; // the window was closed
};

class InputSystem {
public:
    explicit InputSystem(std::unique_ptr<InputSource> source);
    ~InputSystem();

    /// Reads the source and builds this frame's snapshot.
    void beginFrame();
    /// Everything that came in this frame: what the screen widgets are given.
    const InputSnapshot& snapshot() const { return snap_; }
    /// What the game reads through Input: the snapshot less what the screen widgets on top took
    /// this frame. A copy of snapshot() from beginFrame until the engine takes their share out.
    const InputSnapshot& gameSnapshot() const { return game_; }
    InputSnapshot& gameSnapshot() { return game_; }
    /// Events read this frame, in order (recordings store them).
    const std::vector<InputEvent>& frameEvents() const { return events_; }
    InputSource& source() { return *source_; }
    void setSource(std::unique_ptr<InputSource> s) { source_ = std::move(s); }

private:
    std::unique_ptr<InputSource> source_;
    std::vector<InputEvent> events_;
    InputSnapshot snap_;
    InputSnapshot game_;
    int pointerTouchId_ = -1;  // the touch that drives the pointer
    bool mouseHeld_ = false;
};

/// Facade over this frame's input as the game sees it: a press, a release or a touch on a
/// screen widget, and keys while the widgets have the keyboard, are not reported here (see
/// UISystem::withholdFromGame), so a tap always goes to the topmost thing under it.
class Input {
public:
    /// Button 0 is the primary pointer (left mouse button or the first touch).
    static bool getMouseButtonDown(int button = 0);
    static bool getMouseButton(int button = 0);
    static bool getMouseButtonUp(int button = 0);
    static glm::vec2 mousePosition();
    static int touchCount();
    static Touch getTouch(int index);
    static bool getKeyDown(int key);
    static bool getKeyUp(int key);
    static bool getKey(int key);
    static const std::string& inputString();
};

}  // namespace fb
