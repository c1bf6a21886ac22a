/*
 * Turns the events an InputSource yields into one snapshot per frame, which the game queries
 * through static functions. beginFrame drops what lasted a single frame, applies the new events to
 * snap_ in the order they came, then copies the result to game_. Held keys, live touches and the
 * owner of the pointer carry over from frame to frame. The Input functions answer from game_ of
 * the current Engine, so they need a running engine and do not see events that wait for the next
 * beginFrame.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace fb {

InputSystem::InputSystem(std::unique_ptr<InputSource> source) : source_(std::move(source)) {}
InputSystem::~InputSystem() = default;

void InputSystem::beginFrame() {
    events_.clear();
    if (source_) source_->poll(events_);

    snap_.pointerDown = snap_.pointerUp = false;
    // clear() wipes every bucket even of an empty set; most frames have no key change.
    if (!snap_.keysDown.empty()) snap_.keysDown.clear();
    if (!snap_.keysUp.empty()) snap_.keysUp.clear();
    snap_.text.clear();
    snap_.quit = false;
    // An ended touch stays listed for the frame of its release, so the game can see it, and goes
    // here at the start of the next.
    std::erase_if(snap_.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : snap_.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }

    for (const InputEvent& e : events_) {
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                if (pointerTouchId_ >= 0) break;  // a touch drives the pointer
                mouseHeld_ = true;
                snap_.pointerDown = true;
                snap_.pointerPosition = e.position;
                break;
            case InputEvent::Type::PointerMove:
                if (pointerTouchId_ < 0) snap_.pointerPosition = e.position;
                break;
            case InputEvent::Type::PointerUp:
                // An up whose down was ignored, because a touch had the pointer, is ignored too.
                if (!mouseHeld_) break;
                mouseHeld_ = false;
                snap_.pointerUp = true;
                snap_.pointerPosition = e.position;
                break;
            case InputEvent::Type::TouchDown: {
                auto it = std::find_if(snap_.touches.begin(), snap_.touches.end(),
                                       [&](const Touch& t) { return t.fingerId == e.id; });
                if (it != snap_.touches.end()) break;  // already down
                snap_.touches.push_back({e.id, e.position, {0, 0}, TouchPhase::Began});
                // A later finger shows up in touches alone. It does not inherit the pointer when
                // the first one lifts; the next new touch takes it.
                if (pointerTouchId_ < 0 && !mouseHeld_) {
                    pointerTouchId_ = e.id;
                    snap_.pointerDown = true;
                    snap_.pointerPosition = e.position;
                }
                break;
            }
            case InputEvent::Type::TouchMove:
                for (Touch& t : snap_.touches) {
                    if (t.fingerId != e.id) continue;
                    // Deltas add up within a frame, so this comes before position is overwritten:
                    // x going 10, 14, 20 gives 4 + 6 = 10.
                    t.deltaPosition += e.position - t.position;
                    t.position = e.position;
                    // A touch that began this frame keeps Began even if it has moved since, so its
                    // start is not missed.
                    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                }
                if (e.id == pointerTouchId_) snap_.pointerPosition = e.position;
                break;
            case InputEvent::Type::TouchUp:
                for (Touch& t : snap_.touches) {
                    if (t.fingerId != e.id) continue;
                    t.deltaPosition += e.position - t.position;
                    t.position = e.position;
                    t.phase = TouchPhase::Ended;
                }
                if (e.id == pointerTouchId_) {
                    pointerTouchId_ = -1;
                    snap_.pointerUp = true;
                    snap_.pointerPosition = e.position;
                }
                break;
            case InputEvent::Type::KeyDown:
                // A repeated down for a held key inserts nothing, so keysDown reports the first
                // press alone.
                if (snap_.keysHeld.insert(e.id).second) snap_.keysDown.insert(e.id);
                break;
            case InputEvent::Type::KeyUp:
                if (snap_.keysHeld.erase(e.id)) snap_.keysUp.insert(e.id);
                break;
            case InputEvent::Type::Text: snap_.text += e.text; break;
            case InputEvent::Type::Quit: snap_.quit = true; break;
        }
    }
    // Worked out after all events: a press and release within one frame leaves pointerDown and
    // pointerUp set and pointerHeld false.
    snap_.pointerHeld = mouseHeld_ || pointerTouchId_ >= 0;
    game_ = snap_;
}

static const InputSnapshot& snap() { return Engine::current().input().gameSnapshot(); }

bool Input::getMouseButtonDown(int button) { return button == 0 && snap().pointerDown; }
bool Input::getMouseButton(int button) { return button == 0 && snap().pointerHeld; }
bool Input::getMouseButtonUp(int button) { return button == 0 && snap().pointerUp; }
glm::vec2 Input::mousePosition() { return snap().pointerPosition; }
int Input::touchCount() { return static_cast<int>(snap().touches.size()); }
Touch Input::getTouch(int index) {
    const auto& t = snap().touches;
    // An index out of range gives a default Touch, whose phase reads Began, so go by touchCount
    // first.
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
bool Input::getKeyDown(int key) { return snap().keysDown.count(key) != 0; }
bool Input::getKeyUp(int key) { return snap().keysUp.count(key) != 0; }
bool Input::getKey(int key) { return snap().keysHeld.count(key) != 0; }
// The reference points into the snapshot, whose text the next beginFrame replaces; copy it to keep
// it.
const std::string& Input::inputString() { return snap().text; }

}  // namespace fb
