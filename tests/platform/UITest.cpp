/*
 * Runs the widgets inside a whole Engine and checks clicks, pointer and keyboard ownership,
 * geometry, drawing, sliders and text entry. Most tests queue scripted input events and then run a
 * frame, so nothing reaches a widget until frame() is called; a few hand a ready InputSnapshot
 * straight to handleInput() to look at one step alone. Drawing tests pass a recording backend to
 * draw() and compare the stored quads, texts and clips in pixels. Test positions are mostly canvas
 * units with the origin in the centre, which a 1280 x 720 window turns into pixels by adding (640,
 * 360).
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInputField.h"
#include "platform/ui/UISystem.h"

using namespace fb;

namespace {

// Keeps what the widgets asked to draw, to check order, placement and clipping.
class RecordingBackend : public RenderBackend {
public:
    // One drawTriangles call, with corners and uvs at matching indices. Just one colour is kept,
    // that of the first vertex, so a gradient across the vertices would not show up here.
    struct Quad {
        std::vector<glm::vec2> corners;
        Color color;
        std::vector<glm::vec2> uvs;
    };
    struct Text {
        std::string text;
        float pixelHeight;
        Color color;
        glm::vec2 anchor;
        TextAlign align;
    };
    // The three lists keep growing until a test clears them, because beginFrame() does nothing. A
    // test that draws twice with one recorder must clear it or count both passes.
    std::vector<Quad> quads;
    std::vector<Text> texts;
    std::vector<glm::ivec4> clips;

    glm::ivec2 outputSize() const override { return {1280, 720}; }
    void beginFrame(const Color&) override {}
    void setClip(const glm::ivec4& r) override { clips.push_back(r); }
    // Reads v[0] before looking at n, so a call needs at least one vertex. Indices and texture are
    // dropped: corners are the raw vertices, not the triangles built from them.
    void drawTriangles(const Vertex* v, int n, const int*, int, const Texture*) override {
        Quad q{{}, v[0].color, {}};
        for (int i = 0; i < n; ++i) {
            q.corners.push_back(v[i].position);
            q.uvs.push_back(v[i].uv);
        }
        quads.push_back(q);
    }
    void drawText(const std::string& t, float px, const Color& c, glm::vec2 anchor, TextAlign a, float) override {
        texts.push_back({t, px, c, anchor, a});
    }
    // A made-up font in which each byte is half the pixel height wide, so expected positions can
    // be worked out by hand: 40 letters at 28 px give 40 * 14 = 560 px. A multi-byte character
    // counts once per byte.
    glm::vec2 measureText(const std::string& t, float px) override { return {0.5f * px * t.size(), px}; }
    void endFrame() override {}
    bool saveScreenshot(const std::string&) override { return false; }
    // Counts what is in the lists, so it is a total since they were last cleared rather than a
    // figure for one frame.
    int drawCallsLastFrame() const override { return static_cast<int>(quads.size() + texts.size()); }
};

// Starts from the first corner instead of zero, so a quad that lies wholly at positive coordinates
// still gives its true minimum. The quad must have a corner.
glm::vec2 quadMin(const RecordingBackend::Quad& q) {
    glm::vec2 m = q.corners[0];
    for (auto& c : q.corners) m = glm::min(m, c);
    return m;
}
glm::vec2 quadMax(const RecordingBackend::Quad& q) {
    glm::vec2 m = q.corners[0];
    for (auto& c : q.corners) m = glm::max(m, c);
    return m;
}

// Builds the input for a direct handleInput() call, with no engine frame in between. The three
// flags are independent: a press in progress is down and held together, and a press and release
// within one frame is down and up without held.
InputSnapshot pointer(bool down, bool held, bool up, glm::vec2 canvas) {
    InputSnapshot s;
    s.pointerDown = down;
    s.pointerHeld = held;
    s.pointerUp = up;
    s.pointerPosition = canvas + glm::vec2(640.0f, 360.0f);  // 1280 x 720 window, no letterbox
    return s;
}

class UITest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so widgets, focus and captured pointers do not
    // carry over from one test to the next.
    Engine engine{};

    UISystem& ui() { return engine.ui(); }
    // The cast is unchecked. It relies on a default Engine reading from a ScriptedInputSource;
    // with another kind of source it would be undefined behaviour.
    ScriptedInputSource& script() { return static_cast<ScriptedInputSource&>(engine.input().source()); }
    // Window pixels (bottom-left origin) of a canvas point on the 1280 x 720 null backend.
    static glm::vec2 window(glm::vec2 canvas) { return canvas + glm::vec2(640.0f, 360.0f); }

    // Valid for the 1280 x 720 output only. A test that resizes the backend has to work out its
    // own window position.
    void push(InputEvent::Type type, glm::vec2 canvas) { script().push(InputEvent{type, 0, window(canvas), {}}); }
    // Press and release land in the same frame. A test that needs a key held across frames must
    // push the two events itself.
    void key(int code) {
        script().push(InputEvent{InputEvent::Type::KeyDown, code, {}, {}});
        script().push(InputEvent{InputEvent::Type::KeyUp, code, {}, {}});
    }
    // Text travels as its own event, separate from key presses, so typing a letter this way
    // presses no key.
    void type(const std::string& s) { script().push(InputEvent{InputEvent::Type::Text, 0, {}, s}); }
    void frame() { engine.frame(1.0 / 60.0); }
    // Press in one frame, release in the next, as a finger tap is seen.
    void tap(glm::vec2 canvas) {
        push(InputEvent::Type::PointerDown, canvas);
        frame();
        push(InputEvent::Type::PointerUp, canvas);
        frame();
    }

    // The position is set after parenting, so pos is relative to the parent when there is one and
    // a canvas position otherwise.
    GameObject& object(const std::string& name, glm::vec2 pos, GameObject* parent = nullptr) {
        GameObject& o = GameObject::create(name);
        if (parent) o.transform().setParent(&parent->transform(), false);
        o.transform().setLocalPosition({pos, 0.0f});
        return o;
    }
    // Spans 100 units to each side of its centre and 40 up and down; the hit positions in the
    // tests rest on these numbers. The callback keeps a reference to clicks, so the counter must
    // outlive the last click the button can get.
    Button& button(const std::string& name, glm::vec2 pos, int& clicks, GameObject* parent = nullptr) {
        Button& b = object(name, pos, parent).addComponent<Button>();
        b.size = {200.0f, 80.0f};
        b.addOnClick([&clicks] { ++clicks; });
        return b;
    }
};

// ---- buttons ----

TEST_F(UITest, ButtonClickNeedsPressAndReleaseOnItWhileInteractable) {
    struct Case {
        const char* name;
        bool interactableAtDown, interactableAtUp;
        glm::vec2 releaseAt;
        int clicks;
    };
    // The button covers -100..100 by -40..40, so a release at (100, 40) is exactly on the corner
    // and counts as inside, while (400, 200) is well clear.
    const std::vector<Case> cases = {
        {"tap", true, true, {30, -10}, 1},
        {"released elsewhere", true, true, {400, 200}, 0},
        {"released on its edge", true, true, {100, 40}, 1},
        {"not interactable", false, false, {0, 0}, 0},
        {"made interactable while held", false, true, {0, 0}, 0},
        {"made non-interactable while held", true, false, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        Button& b = button(c.name, {0, 0}, clicks);
        b.interactable = c.interactableAtDown;
        push(InputEvent::Type::PointerDown, {0, 0});
        frame();
        b.interactable = c.interactableAtUp;
        push(InputEvent::Type::PointerMove, c.releaseAt);
        frame();
        push(InputEvent::Type::PointerUp, c.releaseAt);
        frame();
        // One more frame with no events, to catch a click that comes late or is repeated.
        frame();
        EXPECT_EQ(clicks, c.clicks);
        // The buttons of all cases share the same place, so each is hidden before the next is
        // made. Its callback also refers to this round's clicks, which goes out of scope here.
        b.gameObject().setActive(false);
    }
}

TEST_F(UITest, DraggingOffAndBackOnStillClicks) {
    int clicks = 0;
    button("b", {0, 0}, clicks);
    push(InputEvent::Type::PointerDown, {0, 0});
    frame();
    // Leaving the button does not cancel the press: it stays armed, and the place of the release
    // decides. The return and the release then arrive in a single frame.
    push(InputEvent::Type::PointerMove, {500, 300});
    frame();
    push(InputEvent::Type::PointerMove, {10, 10});
    push(InputEvent::Type::PointerUp, {10, 10});
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, PressAndReleaseInOneFrameClicksOnce) {
    int clicks = 0;
    button("b", {0, 0}, clicks);
    push(InputEvent::Type::PointerDown, {0, 0});
    push(InputEvent::Type::PointerUp, {0, 0});
    frame();
    // With both edges in one snapshot the click must come out of the first frame; the empty second
    // frame shows that it is not counted again.
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, ReleaseOnAnotherButtonClicksNeither) {
    int a = 0, b = 0;
    button("a", {-300, 0}, a);
    button("b", {300, 0}, b);
    // The press belongs to the first button, so the release over the second cannot click it, and
    // the first gets no click because the release missed it.
    push(InputEvent::Type::PointerDown, {-300, 0});
    frame();
    push(InputEvent::Type::PointerUp, {300, 0});
    frame();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(UITest, TopMostOfOverlappingWidgetsFollowsHierarchyOrder) {
    // c is created last but sits inside a, so b (a later root) stays on top of it.
    int a = 0, b = 0, c = 0;
    // Spans on x: a is -100..100, b is 50..250, and c, whose -20 is relative to a, is -120..80. So
    // x = 60 hits all three, -20 hits a and c, and 90 hits a and b.
    Button& ba = button("a", {0, 0}, a);
    Button& bb = button("b", {150, 0}, b);
    Button& bc = button("c", {-20, 0}, c, &ba.gameObject());
    EXPECT_EQ(ui().drawOrder(), (std::vector<Widget*>{&ba, &bc, &bb}));

    tap({60, 0});  // a, b and c overlap here
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 0}));
    // c takes the tap alone. Its parent a is a button too and lies under the same point, but the
    // click is not passed on to it.
    tap({-20, 0});  // a and c
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 1}));
    tap({90, 0});  // a and b
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 2, 1}));

    // Drawing follows the same order: the first quad belongs to a, the last to b.
    ui().handleInput(pointer(false, false, false, {600, 340}));  // no hover tint
    ba.color = Color{1, 0, 0};
    bc.color = Color{0, 1, 0};
    bb.color = Color{0, 0, 1};
    RecordingBackend rec;
    ui().draw(rec, {0, 0, 1280, 720});
    // Each button adds one quad, so the quad index can stand for the place in the drawing order.
    ASSERT_EQ(rec.quads.size(), 3u);
    EXPECT_EQ(rec.quads[0].color, (Color{1, 0, 0}));
    EXPECT_EQ(rec.quads[1].color, (Color{0, 1, 0}));
    EXPECT_EQ(rec.quads[2].color, (Color{0, 0, 1}));
}

// The order is kept between frames, so every way it can change must show at once: a sorting
// order, a new parent, a widget hidden, another added.
TEST_F(UITest, DrawingOrderFollowsSortingParentsAndWidgetsComingAndGoing) {
    // The counter is there only because button() needs one; nothing is clicked in this test.
    int n = 0;
    Button& a = button("a", {-300, 0}, n);
    Button& b = button("b", {0, 0}, n);
    Button& c = button("c", {300, 0}, n);
    using Order = std::vector<Widget*>;
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &b, &c}));
    // A higher sorting order beats the hierarchy, and setting it back to 0 restores hierarchy
    // order among equals.
    a.sortingOrder = 1;
    EXPECT_EQ(ui().drawOrder(), (Order{&b, &c, &a}));
    a.sortingOrder = 0;
    // As a child, c is visited right after a and so moves ahead of b, which is a later root.
    c.transform().setParent(&a.transform());
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &c, &b}));
    b.gameObject().setActive(false);
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &c}));
    Button& d = button("d", {0, 200}, n, &c.gameObject());
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &c, &d}));
    c.transform().setParent(nullptr);
    // The list looks the same as before because b is hidden. The move shows once b returns: as a
    // root again c comes after b, whereas under a the order would be a, c, d, b.
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &c, &d}));
    b.gameObject().setActive(true);
    EXPECT_EQ(ui().drawOrder(), (Order{&a, &b, &c, &d}));
}

TEST_F(UITest, HiddenButtonIgnoresClicksAndLetsThePointerThrough) {
    int clicks = 0, under = 0;
    button("under", {0, 0}, under);
    // The panel carries no widget of its own, so what is tested is the active state passed down to
    // a child.
    GameObject& panel = object("panel", {0, 0});
    button("b", {0, 0}, clicks, &panel);

    panel.setActive(false);  // hides the child button too
    tap({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(under, 1);

    panel.setActive(true);
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(under, 1);

    // The child goes with its parent, so the tap after this frame falls through and takes under
    // from 1 to 2.
    GameObject::destroy(&panel);
    frame();
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(under, 2);
}

TEST_F(UITest, PressOnAChildLabelReachesItsButton) {
    int clicks = 0;
    Button& b = button("b", {0, 0}, clicks);
    Label& text = object("text", {0, 0}, &b.gameObject()).addComponent<Label>();
    text.text = "PLAY";
    text.size = {180, 60};
    text.raycastTarget = true;
    // Makes sure the label is what the press hits. If the ray found the button directly, the click
    // below would say nothing about passing a press up to the parent.
    ASSERT_EQ(ui().raycast({0, 0}), &text);
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, CallbackMayHideItsOwnButton) {
    int clicks = 0;
    Button& b = button("b", {0, 0}, clicks);
    // Runs after the counting callback, in the middle of the click. The second tap must find no
    // button, and the press that hid it must not leave the pointer captured.
    b.addOnClick([&b] { b.gameObject().setActive(false); });
    tap({0, 0});
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui().pointerCaptured());
}

// ---- pointer ownership (what the engine uses to keep presses from colliders) ----

TEST_F(UITest, HandleInputClaimsThePointerOnlyForPressesThatStartOnAWidget) {
    int clicks = 0;
    Button& b = button("b", {0, 0}, clicks);
    b.interactable = false;  // still blocks the world
    Image& panel = object("panel", {0, 250}).addComponent<Image>();
    panel.size = {300, 100};
    Label& score = object("score", {-400, 0}).addComponent<Label>();
    score.text = "2 - 1";

    struct Step {
        InputSnapshot in;
        bool owned;
    };
    // One snapshot per step, and ownership carries over from one to the next, so the order
    // matters. The pointer stays owned through the frame of its release and is free in the one
    // after. Who owns a drag is settled where it starts: one begun on the label stays with the
    // world even when it crosses the button.
    const std::vector<Step> onButton = {
        {pointer(true, true, false, {0, 0}), true},       // press on a disabled button
        {pointer(false, true, false, {500, 300}), true},  // dragged off: still captured
        {pointer(false, false, true, {500, 300}), true},  // released off it
        {pointer(false, false, false, {0, 0}), false},    // hovering only
        {pointer(true, true, false, {0, 250}), true},     // press on a plain image
        {pointer(false, false, true, {0, 250}), true},
        {pointer(true, true, false, {-400, 0}), false},   // labels let presses through
        {pointer(false, true, false, {0, 0}), false},     // a world drag over the button
        {pointer(false, false, true, {0, 0}), false},     // ends over it without a click
        {pointer(true, false, true, {0, 0}), true},       // press and release in one frame
    };
    for (size_t i = 0; i < onButton.size(); ++i) EXPECT_EQ(ui().handleInput(onButton[i].in), onButton[i].owned) << "step " << i;
    EXPECT_EQ(clicks, 0);
}

// What the game reads through Input once the widgets on top have had their share.
TEST_F(UITest, TheGameReadsNoTapThatLandsOnAWidget) {
    int clicks = 0;
    button("b", {0, 0}, clicks);
    const glm::vec2 world{400, 200}, onButton{0, 0};
    // The second field of the event carries the finger id here; for key events the same field
    // carries the key code.
    auto touch = [&](InputEvent::Type type, int finger, glm::vec2 canvas) {
        script().push(InputEvent{type, finger, window(canvas), {}});
    };
    using T = InputEvent::Type;
    struct Step {
        const char* what;
        std::function<void()> events;
        bool down, held, up;
        int touches;
    };
    // Each step is one frame and goes on from the state the last one left. A release over the
    // button is withheld even when the press was the game's. With finger 5 on the button and 6 on
    // the world, one touch is counted but mouse button 0 stays up. A lifted finger still counts in
    // the frame it lifts, as the last step shows with a touch count of 1.
    const std::vector<Step> steps = {
        {"a press on the world", [&] { push(T::PointerDown, world); }, true, true, false, 0},
        {"and its release", [&] { push(T::PointerUp, world); }, false, false, true, 0},
        {"a press on the button", [&] { push(T::PointerDown, onButton); }, false, false, false, 0},
        {"dragged off it", [&] { push(T::PointerMove, world); }, false, false, false, 0},
        {"released on the world", [&] { push(T::PointerUp, world); }, false, false, false, 0},
        {"a world press", [&] { push(T::PointerDown, world); }, true, true, false, 0},
        {"released on the button", [&] { push(T::PointerUp, onButton); }, false, false, false, 0},
        {"a tap in one frame on the button", [&] { push(T::PointerDown, onButton); push(T::PointerUp, onButton); },
         false, false, false, 0},
        {"fingers on the button and on the world", [&] { touch(T::TouchDown, 5, onButton); touch(T::TouchDown, 6, world); },
         false, false, false, 1},
        {"the button's finger moves onto the world", [&] { touch(T::TouchMove, 5, world); }, false, false, false, 1},
        {"it lifts there; the other lifts over the button",
         [&] { touch(T::TouchUp, 5, world); touch(T::TouchUp, 6, onButton); }, false, false, false, 0},
        {"a finger tap on the world", [&] { touch(T::TouchDown, 7, world); }, true, true, false, 1},
        {"lifted", [&] { touch(T::TouchUp, 7, world); }, false, false, true, 1},
    };
    for (const Step& st : steps) {
        st.events();
        frame();
        EXPECT_EQ(Input::getMouseButtonDown(0), st.down) << st.what;
        EXPECT_EQ(Input::getMouseButton(0), st.held) << st.what;
        EXPECT_EQ(Input::getMouseButtonUp(0), st.up) << st.what;
        EXPECT_EQ(Input::touchCount(), st.touches) << st.what;
    }
    // The single click is the one-frame tap. The other presses on the button, by pointer and by
    // finger 5, were released on the world.
    EXPECT_EQ(clicks, 1) << "the widgets still get theirs";
}

TEST_F(UITest, KeysAreTheTextFieldsOrTheModalWidgetsWhileTheyHaveTheKeyboard) {
    auto& field = object("field", {0, -200}).addComponent<TextInputField>();
    field.size = {400, 60};
    // Separate press and release, unlike key(), because this test holds keys over several frames.
    auto down = [&](int k) { script().push(InputEvent{InputEvent::Type::KeyDown, k, {}, {}}); };
    auto up = [&](int k) { script().push(InputEvent{InputEvent::Type::KeyUp, k, {}, {}}); };

    // First shows that the game does get keys while nothing has the keyboard, so the later false
    // results mean something.
    down(Key::P);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::P));
    up(Key::P);
    frame();
    EXPECT_TRUE(Input::getKeyUp(Key::P));

    tap({0, -200});
    ASSERT_TRUE(field.isFocused());
    // A real space bar yields both a key press and text. The field takes the text, and the game
    // must see neither of them.
    down(Key::Space);
    type(" ");
    frame();
    EXPECT_EQ(field.text, " ");
    EXPECT_FALSE(Input::getKeyDown(Key::Space));
    EXPECT_FALSE(Input::getKey(Key::Space));
    EXPECT_EQ(Input::inputString(), "");
    // The field loses focus in this very frame, yet the press that caused it must stay hidden from
    // the game, or closing the keyboard would also trigger the game's own Escape action.
    down(Key::Escape);  // puts the keyboard away
    frame();
    EXPECT_FALSE(field.isFocused());
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    up(Key::Space);  // released after the edit: still the field's press
    up(Key::Escape);
    frame();
    EXPECT_FALSE(Input::getKeyUp(Key::Space));
    EXPECT_FALSE(Input::getKeyUp(Key::Escape));
    down(Key::Escape);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::Escape)) << "the game has the keys again";
    up(Key::Escape);
    frame();

    Image& advert = object("advert", {0, 0}).addComponent<Image>();
    advert.size = {1280, 720};
    advert.modal = true;
    down(Key::P);
    frame();
    EXPECT_FALSE(Input::getKeyDown(Key::P));
    // The key went down while the advert was modal, so its release is withheld even though the
    // advert is gone. Only a new press reaches the game.
    advert.gameObject().setActive(false);
    up(Key::P);
    frame();
    EXPECT_FALSE(Input::getKeyUp(Key::P));
    down(Key::P);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::P));
}

// ---- geometry ----

TEST_F(UITest, ContainsPointFollowsScaleAndRotation) {
    GameObject& parent = object("parent", {100, 50});
    Image& img = object("img", {0, 0}, &parent).addComponent<Image>();
    img.size = {200, 50};
    struct Case {
        const char* name;
        glm::vec3 parentScale;
        float angle;
        glm::vec2 point;
        bool inside;
    };
    // The image is centred on (100, 50) and reaches x = 200. Scaled by 1.1 it reaches 100 + 110 =
    // 210, which takes in 205; halved it ends at 150, short of 160. Turned by 90 degrees it covers
    // y -50..150 but only x 75..125.
    const std::vector<Case> cases = {
        {"centre", {1, 1, 1}, 0, {100, 50}, true},
        {"just past the right edge", {1, 1, 1}, 0, {205, 50}, false},
        {"press pulse grows it", {1.1f, 1.1f, 1}, 0, {205, 50}, true},
        {"half scale", {0.5f, 0.5f, 1}, 0, {160, 50}, false},
        {"turned upright: above", {1, 1, 1}, 90, {100, 140}, true},
        {"turned upright: beside", {1, 1, 1}, 90, {190, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both scale and angle are set on the parent in each case, so no case inherits from the
        // one before, and the image must take them from its parent.
        parent.transform().setLocalScale(c.parentScale);
        parent.transform().setLocalEulerAngles({0, 0, c.angle});
        EXPECT_EQ(img.containsCanvasPoint(c.point), c.inside);
    }
}

TEST_F(UITest, CanvasAndScreenMapThroughTheLetterboxedView) {
    auto& backend = static_cast<NullRenderBackend&>(engine.render().backend());
    struct Case {
        glm::ivec2 output;
        glm::vec2 canvas, screen;
    };
    // The view keeps its 1280 x 720 shape at the largest scale that fits. For 1000 x 1000 that is
    // 1000 / 1280 = 0.78125, so it is 562.5 high with bars of 218.75 and a top edge at 781.25. For
    // 2000 x 720 the scale is 1, with 360 px left over on each side.
    const std::vector<Case> cases = {
        {{1280, 720}, {0, 0}, {640, 360}},
        {{1280, 720}, {-640, -360}, {0, 0}},
        {{1000, 1000}, {0, 0}, {500, 500}},
        {{1000, 1000}, {640, 360}, {1000, 781.25f}},   // bars above and below
        {{1000, 1000}, {-640, -360}, {0, 218.75f}},
        {{2000, 720}, {-640, 0}, {360, 360}},           // bars left and right
        {{2000, 720}, {320, 180}, {1320, 540}},
        {{640, 360}, {640, 360}, {640, 360}},           // half size, same shape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output.x << "x" << c.output.y << " canvas " << c.canvas.x << "," << c.canvas.y);
        backend.setOutputSize(c.output);
        const glm::vec2 s = ui().canvasToScreen(c.canvas);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        const glm::vec2 back = ui().screenToCanvas(c.screen);
        EXPECT_NEAR(back.x, c.canvas.x, 1e-3f);
        EXPECT_NEAR(back.y, c.canvas.y, 1e-3f);
    }

    // Clicks go through the same mapping: on a square window the top-right button sits lower.
    backend.setOutputSize({1000, 1000});
    int clicks = 0;
    button("corner", {540, 310}, clicks);  // spans 440..640 x 270..350 on the canvas
    // Gives (968.75, 757.8). The events are pushed by hand because push() adds the offset for a
    // 1280 x 720 window.
    const glm::vec2 at = ui().canvasToScreen({600, 330});
    script().push(InputEvent{InputEvent::Type::PointerDown, 0, at, {}});
    frame();
    script().push(InputEvent{InputEvent::Type::PointerUp, 0, at, {}});
    frame();
    EXPECT_EQ(clicks, 1);
    // Mapping the window straight onto the canvas, ignoring the bars, would put it here: above the view.
    EXPECT_EQ(ui().raycast(ui().screenToCanvas({968.75f, 958.3f})), nullptr);
}

// ---- drawing ----

TEST_F(UITest, ImageFillShowsOnlyTheLeftPartAndMapsIntoTheViewport) {
    Image& bar = object("bar", {0, 0}).addComponent<Image>();
    bar.size = {400, 40};
    bar.fillAmount = 0.25f;
    RecordingBackend rec;
    // A 640 x 360 view placed 100 px down: canvas units are half a pixel.
    ui().draw(rec, {0, 100, 640, 360});
    ASSERT_EQ(rec.quads.size(), 1u);
    const glm::vec2 lo = quadMin(rec.quads[0]), hi = quadMax(rec.quads[0]);
    // The view centre is at x = 320 and 400 units are 200 px, so the full bar would run from 220
    // to 420. Its left edge stays in place while the fill shrinks.
    EXPECT_NEAR(lo.x, 220.0f, 1e-3f);  // left edge at canvas -200
    EXPECT_NEAR(hi.x, 270.0f, 1e-3f);  // a quarter of 400 units is 50 px
    EXPECT_NEAR(lo.y, 100.0f + 170.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 100.0f + 190.0f, 1e-3f);
    float maxU = 0;
    for (auto& uv : rec.quads[0].uvs) maxU = std::max(maxU, uv.x);
    EXPECT_NEAR(maxU, 0.25f, 1e-6f);  // the texture is cut, not squeezed

    // An empty bar must draw nothing at all, not a quad of zero width.
    bar.fillAmount = 0.0f;
    rec.quads.clear();
    ui().draw(rec, {0, 100, 640, 360});
    EXPECT_TRUE(rec.quads.empty());
}

TEST_F(UITest, LabelTextScalesWithTheViewAndSitsAtItsAlignedEdge) {
    Label& l = object("l", {100, 0}).addComponent<Label>();
    l.text = "GOAL";
    l.size = {300, 60};
    l.fontSize = 40;
    l.alignment = TextAlign::Left;
    l.shadowColor = Color::black();
    RecordingBackend rec;
    ui().draw(rec, {0, 0, 640, 360});
    ASSERT_EQ(rec.texts.size(), 2u);  // shadow first, then the text on top
    EXPECT_EQ(rec.texts[0].color, Color::black());
    const auto& t = rec.texts[1];
    EXPECT_EQ(t.text, "GOAL");
    // The font size follows the view scale: 40 units at half scale are 20 px.
    EXPECT_FLOAT_EQ(t.pixelHeight, 20.0f);
    EXPECT_EQ(t.align, TextAlign::Left);
    // For left alignment the anchor is the box's left edge, canvas 100 - 150 = -50, which is 295
    // px here. Vertically it is the middle of the box, not a baseline.
    EXPECT_NEAR(t.anchor.x, 320.0f + (100.0f - 150.0f) * 0.5f, 1e-3f);
    EXPECT_NEAR(t.anchor.y, 180.0f, 1e-3f);
}

TEST_F(UITest, ButtonLookFollowsItsState) {
    int clicks = 0;
    Button& b = button("b", {0, 0}, clicks);
    EXPECT_EQ(b.state(), Button::State::Normal);
    ui().handleInput(pointer(false, false, false, {0, 0}));
    EXPECT_EQ(b.state(), Button::State::Highlighted);
    ui().handleInput(pointer(true, true, false, {0, 0}));
    EXPECT_EQ(b.state(), Button::State::Pressed);
    // x = 400 is outside the button's 100 units, so the pressed look is dropped while the button
    // is still held.
    ui().handleInput(pointer(false, true, false, {400, 0}));
    EXPECT_EQ(b.state(), Button::State::Normal);  // held but dragged off
    ui().handleInput(pointer(false, false, true, {400, 0}));
    b.interactable = false;
    // No input is handled after the flag changes, so the state has to follow it at once.
    EXPECT_EQ(b.state(), Button::State::Disabled);
}

// ---- slider ----

TEST_F(UITest, SliderDragSetsRoundedValuesAndNotifiesOnChange) {
    Slider& s = object("power", {0, 0}).addComponent<Slider>();
    // The handle is as wide as the bar is high, which leaves 200 units of travel for 10 steps of
    // value: value = (x + 100) / 20. So x = 0 gives 5 and x = 37 gives 6.85.
    s.size = {220, 20};  // handle 20 wide: the value runs over x -100..100
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    std::vector<float> seen;
    s.addOnValueChanged([&seen](float v) { seen.push_back(v); });

    push(InputEvent::Type::PointerDown, {0, 5});
    frame();
    EXPECT_EQ(s.value(), 5.0f);
    push(InputEvent::Type::PointerMove, {37, 5});  // 6.85 rounds to 7
    frame();
    // Only x matters once the drag has begun, so leaving the bar upwards does not end it. The
    // rounded value is what is compared, which is why this move reports nothing.
    push(InputEvent::Type::PointerMove, {39, 200});  // 6.95: still 7, no call; off the bar vertically
    frame();
    push(InputEvent::Type::PointerMove, {900, 0});  // past the end
    frame();
    EXPECT_EQ(s.value(), 10.0f);
    // The position of the release still counts as part of the drag, so the value drops from 10 to
    // 0 in this frame.
    push(InputEvent::Type::PointerUp, {-95, 0});  // released at the left end: 0.25 rounds to 0
    frame();
    push(InputEvent::Type::PointerMove, {50, 0});  // no longer dragging
    frame();
    EXPECT_EQ(s.value(), 0.0f);
    EXPECT_EQ(seen, (std::vector<float>{5, 7, 10, 0}));

    s.interactable = false;
    tap({100, 0});
    EXPECT_EQ(s.value(), 0.0f);

    // Setting from code rounds, clamps and notifies just as dragging does, and works while the
    // slider is not interactable.
    s.setValue(3.4f);
    EXPECT_EQ(s.value(), 3.0f);
    s.setValue(42.0f);
    EXPECT_EQ(s.value(), 10.0f);
    EXPECT_EQ(seen, (std::vector<float>{5, 7, 10, 0, 3, 10}));
}

TEST_F(UITest, SliderHandleFillAndTrackFollowTheValue) {
    Slider& s = object("s", {0, 0}).addComponent<Slider>();
    s.size = {220, 20};
    s.setValueWithoutNotify(0.75f);
    RecordingBackend rec;
    ui().draw(rec, {0, 0, 1280, 720});
    ASSERT_EQ(rec.quads.size(), 3u);  // track, fill, handle
    // The track spans the full 220 units, but the handle centre travels only from -100 to 100, so
    // 0.75 puts it at -100 + 0.75 * 200 = 50. The fill must stop at the same x.
    EXPECT_NEAR(quadMin(rec.quads[0]).x, 640.0f - 110.0f, 1e-3f);
    EXPECT_NEAR(quadMax(rec.quads[0]).x, 640.0f + 110.0f, 1e-3f);
    EXPECT_NEAR(quadMax(rec.quads[1]).x, 640.0f + 50.0f, 1e-3f);  // fill ends at the handle centre
    EXPECT_NEAR((quadMin(rec.quads[2]).x + quadMax(rec.quads[2]).x) * 0.5f, 640.0f + 50.0f, 1e-3f);
}

// ---- text input ----

class TextInputTest : public UITest {
protected:
    // Points into the engine's scene, and the fixture does not delete it. SetUp() fills it before
    // each test body.
    TextInputField* field = nullptr;
    std::vector<std::string> changes, ends;

    // Runs a frame for each key, so each deletion is handled and reported on its own.
    void backspace() {
        key(Key::Backspace);
        frame();
    }

    void SetUp() override {
        field = &object("mail", {0, 0}).addComponent<TextInputField>();
        field->size = {400, 60};
        // The limit is in characters, not bytes: three letters, two é and an x make 6 characters
        // in 8 bytes.
        field->maxLength = 6;
        field->addOnValueChanged([this](const std::string& s) { changes.push_back(s); });
        field->addOnEndEdit([this](const std::string& s) { ends.push_back(s); });
    }
};

TEST_F(TextInputTest, TypingBackspaceLimitAndReturn) {
    type("ignored");
    frame();
    EXPECT_EQ(field->text, "");
    EXPECT_FALSE(ui().wantsTextInput());

    tap({0, 0});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(ui().wantsTextInput());

    type("ab");
    frame();
    type("c\td");  // the tab is dropped
    frame();
    EXPECT_EQ(field->text, "abcd");
    backspace();
    EXPECT_EQ(field->text, "abc");
    // The x after \xA9 ends the hex escape. A letter from a to f there would be read as part of
    // the number, so such text needs a split literal. Of xyz only x fits, as the field already
    // holds 5 of its 6 characters.
    type("\xC3\xA9\xC3\xA9xyz");  // two é, then more than fits
    frame();
    EXPECT_EQ(field->text, "abc\xC3\xA9\xC3\xA9x");
    backspace();
    backspace();
    EXPECT_EQ(field->text, "abc\xC3\xA9");  // a whole character at a time
    for (int i = 0; i < 5; ++i) backspace();  // the last one finds nothing: no change reported
    EXPECT_EQ(field->text, "");
    // One report per handled input, not per character: "c\td" shows up once, as "abcd".
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abcd", "abc", "abc\xC3\xA9\xC3\xA9x", "abc\xC3\xA9\xC3\xA9",
                                                 "abc\xC3\xA9", "abc", "ab", "a", ""}));

    // Text and Return share a frame, so the text must be taken in before Return ends the edit;
    // otherwise the end callback would miss "ok".
    type("ok");
    key(Key::Return);
    frame();
    EXPECT_EQ(ends, (std::vector<std::string>{"ok"}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(ui().wantsTextInput());
    type("late");
    frame();
    EXPECT_EQ(field->text, "ok");
}

// The field's own filter is handed whole code points, several bytes long or not.
TEST_F(TextInputTest, AcceptsDecidesPerCodePoint) {
    std::vector<char32_t> asked;
    field->accepts = [&](char32_t c) {
        asked.push_back(c);
        return c != U'x' && c != 0x85;  // 0x85: a control character in two bytes
    };
    tap({0, 0});
    type("a\xC2\x85x\xE6\x97\xA5\xF0\x9F\x98\x80");  // a, NEL, x, a CJK letter, an emoji
    frame();
    EXPECT_EQ(field->text, "a\xE6\x97\xA5\xF0\x9F\x98\x80");
    // The filter sees the refused characters as well, in typing order, and gets one decoded value
    // even for the four-byte emoji. Five characters stay under the limit of 6, so the limit plays
    // no part.
    EXPECT_EQ(asked, (std::vector<char32_t>{U'a', 0x85, U'x', 0x65E5, 0x1F600}));
}

TEST_F(TextInputTest, PressElsewhereEndsTheEditAndHidingDropsFocusQuietly) {
    int clicks = 0;
    button("send", {0, -200}, clicks);
    tap({0, 0});
    type("hi");
    frame();
    tap({0, -200});  // the edit ends before the button sees its press
    EXPECT_EQ(ends, (std::vector<std::string>{"hi"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui().wantsTextInput());

    tap({0, 0});
    tap({500, 300});  // a press on nothing (the world) ends it too
    // Focusing again without typing still counts as an edit, so the unchanged text is reported a
    // second time.
    EXPECT_EQ(ends, (std::vector<std::string>{"hi", "hi"}));

    tap({0, 0});
    // Hiding frees the keyboard without an end callback, so the count of ends stays at 2.
    field->gameObject().setActive(false);
    EXPECT_FALSE(ui().wantsTextInput());
    EXPECT_EQ(ends.size(), 2u);

    field->gameObject().setActive(true);
    field->interactable = false;
    tap({0, 0});
    EXPECT_FALSE(ui().wantsTextInput());
}

TEST_F(TextInputTest, CaretBlinksOnRealTimeAndLongTextKeepsItsEndInView) {
    engine.time().setTimeScale(0.0f);  // paused game: the caret still blinks
    tap({0, 0});
    auto caretShown = [this] {
        // A new recorder for each look, so the quads of earlier looks do not add up. The test for
        // 2 also needs the field to add no quads besides its background and the caret.
        RecordingBackend rec;
        ui().draw(rec, {0, 0, 1280, 720});
        return rec.quads.size() == 2;  // background and caret
    };
    EXPECT_TRUE(caretShown());
    for (int i = 0; i < 36; ++i) frame();  // 0.6 s
    EXPECT_FALSE(caretShown());
    for (int i = 0; i < 30; ++i) frame();  // 1.1 s
    EXPECT_TRUE(caretShown());

    field->maxLength = 0;
    field->text = std::string(40, 'w');  // 40 * 14 px is wider than the 380 px inside
    RecordingBackend rec;
    ui().draw(rec, {0, 0, 1280, 720});
    ASSERT_EQ(rec.texts.size(), 1u);
    // The right inner edge is 640 + 190 = 830 and the text is 560 px wide, so it starts at 270.
    // That is left of the clip's 450, which hides the start and keeps the last letters visible.
    EXPECT_NEAR(rec.texts[0].anchor.x, 640.0f + 190.0f - 40 * 14.0f, 1e-3f);
    // One clip to enter the field and one to leave it. Without the second, widgets drawn
    // afterwards would be cut to the field's box.
    ASSERT_EQ(rec.clips.size(), 2u);
    EXPECT_EQ(rec.clips[0], (glm::ivec4{450, 330, 380, 60}));
    EXPECT_EQ(rec.clips[1], (glm::ivec4{0, 0, 1280, 720}));  // the view's clip is put back
}

}  // namespace
