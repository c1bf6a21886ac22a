// "Config-c#": both sides' team and formation, the match length, START and BACK.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "ads/BannerRoom.h"
#include "ai/CpuLevel.h"
#include "menus/ConfigController.h"
#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "pieces/FormationManager.h"
#include "pieces/TeamsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/ShopKit.h"
#include "scenes/art/Flags.h"
#include "scenes/art/Paint.h"
#include "scenes/art/Pictures.h"
#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {

const Color kBackdrop = Color::rgb8(20, 26, 34);
const Color kPanel = Color::rgb8(32, 40, 54), kPanelEdge = Color::rgb8(58, 70, 90);
const Color kGold = Color::rgb8(236, 192, 74), kGoldDark = Color::rgb8(150, 108, 30);
const Color kWood = Color::rgb8(122, 80, 44), kWoodDark = Color::rgb8(84, 52, 26);
const Color kText = Color::rgb8(240, 240, 236), kShadow = Color(0, 0, 0, 0.6f);
const Color kFirstSide = Color::rgb8(214, 62, 52), kOtherSide = Color::rgb8(48, 104, 214);

// The panel plates are 440 wide, so at 390 the right one spans 170 to 610. That keeps it inside
// the 640 half width of the canvas and leaves 340 units free for the middle column.
constexpr float kColumnX = 390.0f;
constexpr float kPictureY = 140.0f, kPictureSize = 150.0f;
constexpr float kFormationY = -160.0f;  // leaves room under the plate for a lock's BUY button

// ---- pictures painted at their on-screen size, so corners and borders stay crisp ----

using shopkit::plate;

// Panel-coloured square with a round hole and a gold rim: laid over a square flag it makes it round.
TexturePtr roundFrame(int size, const Color& surround) {
    // The surround colour is part of the key because it is painted into the texture: the same size
    // on another panel colour needs its own picture.
    static std::map<std::pair<int, uint32_t>, TexturePtr> cache;
    TexturePtr& tex = cache[{size, surround.argb()}];
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(size, size, "round frame", [=](Texture& t) {
        paint::Canvas c(t);
        const glm::vec2 centre = c.centre();
        const float r = size * 0.5f - 5.0f;
        // Negating the circle's distance swaps inside and outside, so this paints everything but
        // the disc and leaves the hole clear. At size 162 the hole's radius is 76, which hides the
        // corners of a 150-unit square picture but not the middle of its sides.
        c.shape([&](glm::vec2 p) { return -paint::circle(p, centre, r); }, surround);
        c.shape([&](glm::vec2 p) { return paint::ring(p, centre, r - 2.0f, 4.0f); }, kGold);
        c.shape([&](glm::vec2 p) { return paint::ring(p, centre, r + 2.5f, 1.2f); }, kGoldDark);
    });
    return tex;
}

// Round arrow button face: a gold disc with a dark chevron pointing right (dir 1) or left (-1).
TexturePtr arrowFace(int dir) {
    static TexturePtr faces[2];
    TexturePtr& tex = faces[dir > 0 ? 1 : 0];
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(64, 64, dir > 0 ? "arrow right" : "arrow left", [dir](Texture& t) {
        paint::Canvas c(t);
        const glm::vec2 o = c.centre();
        c.shape([&](glm::vec2 p) { return paint::circle(p, o + glm::vec2(0, 2), 29.0f); }, Color(0, 0, 0, 0.45f));
        c.shaded([&](glm::vec2 p) { return paint::circle(p, o, 29.0f); },
                 [&](glm::vec2 p) { return paint::lerp(Color::rgb8(250, 214, 110), kGoldDark, p.y / 64.0f); });
        c.shape([&](glm::vec2 p) { return paint::ring(p, o, 28.0f, 1.5f); }, kWoodDark);
        const float d = static_cast<float>(dir);
        // Multiplying by `d` mirrors the chevron about the centre. For 1 the tip is 11 pixels
        // right of the centre and the arms start 7 to its left; for -1 the two change sides.
        const glm::vec2 tip = o + glm::vec2(11.0f * d, 0), a = o + glm::vec2(-7.0f * d, -15), b = o + glm::vec2(-7.0f * d, 15);
        c.shape([&](glm::vec2 p) { return paint::unite(paint::segment(p, a, tip, 4.5f), paint::segment(p, b, tip, 4.5f)); },
                kWoodDark);
    });
    return tex;
}

// Dark backdrop with the faint stripes of a mown pitch and a darker rim.
TexturePtr backdrop() {
    static TexturePtr tex;
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(320, 180, "config backdrop", [](Texture& t) {
        paint::Canvas c(t);
        const Color darkGrass = Color::rgb8(22, 54, 34), lightGrass = Color::rgb8(26, 62, 38);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                Color g = (x / 32) % 2 ? darkGrass : lightGrass;
                const glm::vec2 d = (glm::vec2(x, y) - glm::vec2(160, 90)) / glm::vec2(160, 90);
                // `d` has length 1 at the middle of each edge and about 1.41 in the corners. The
                // stripes are therefore 80% faded at the edge middles, and the clamp makes the
                // corners plain kBackdrop, the camera's own colour.
                g = paint::lerp(g, kBackdrop, std::clamp(glm::length(d) * 0.8f, 0.0f, 1.0f));
                c.blend(x, y, g);
            }
    });
    return tex;
}

// A read-only bar in full colour (the stock slider greys itself out when not interactable).
class StatBar : public Slider {
public:
    FB_CLONEABLE(StatBar)

protected:
    // Draws track, fill and highlight in that order, each over the last. `end` is the right edge
    // of the fill: at a width of 244 and a value of 0.5 it is -122 + 122 = 0, the centre. At value
    // 0 it equals the left edge and only the track is drawn.
    void drawWidget(RenderBackend& backend, const CanvasView& view) const override {
        const glm::vec2 half = size * 0.5f;
        const float h = half.y * trackThickness;
        const float end = -half.x + normalizedValue() * size.x;
        drawLocalRect(backend, view, {-half.x, -h}, {half.x, h}, trackColor, nullptr);
        if (end > -half.x) drawLocalRect(backend, view, {-half.x, -h}, {end, h}, fillColor, nullptr);
        // A lighter top edge gives the fill some depth.
        if (end > -half.x)
            drawLocalRect(backend, view, {-half.x, h * 0.35f}, {end, h}, Color(1, 1, 1, 0.22f), nullptr);
    }
};

// ---- widget builders (positions in canvas units, relative to the parent) ----

GameObject& node(const std::string& name, glm::vec2 at, GameObject* parent) {
    auto& o = GameObject::create(name);
    o.setLayer(Layers::UI);
    if (parent) o.transform().setParent(&parent->transform(), false);
    // Set after the parent, so `at` counts from the parent's centre. With a null parent the object
    // stays at the top level and `at` is its canvas position.
    o.transform().setLocalPosition({at, 0.0f});
    return o;
}

Image& image(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& tex, const Color& color,
             GameObject* parent) {
    auto& img = node(name, at, parent).addComponent<Image>();
    img.size = size;
    img.texture = tex;
    img.color = color;
    // Widgets catch the pointer by default. Pictures here are mostly decoration, so they let it
    // through; a caller that wants a picture to block presses turns this back on, as lockMarker
    // does for its shade.
    img.raycastTarget = false;
    return img;
}

Label& label(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
             const Color& color, GameObject* parent, bool bold = false) {
    auto& l = node(name, at, parent).addComponent<Label>();
    l.size = size;
    l.text = text;
    l.fontSize = fontSize;
    l.color = color;
    l.bold = bold;
    l.shadowColor = kShadow;
    return l;
}

Button& button(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& face, GameObject* parent,
               std::function<void()> onClick) {
    auto& b = node(name, at, parent).addComponent<Button>();
    b.size = size;
    b.texture = face;
    b.highlightedColor = Color(1.0f, 0.97f, 0.9f, 1.0f);
    b.pressedColor = Color(0.72f, 0.7f, 0.66f, 1.0f);
    b.addOnClick(std::move(onClick));
    return b;
}

Button& textButton(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
                   const Color& top, const Color& bottom, const Color& textColor, GameObject* parent,
                   std::function<void()> onClick, bool textShadow = true) {
    // The corner radius is 30% of the height but at most 18: a 38-high BUY button gets 11.4, while
    // the 90-high START button would get 27 and is held to 18.
    auto& b = button(name, at, size, plate(glm::ivec2(size), std::min(size.y * 0.3f, 18.0f), top, bottom, kGold, 3.0f),
                     parent, std::move(onClick));
    // The caption is a child of the button, so it moves and scales with it, and a press that picks
    // the caption is passed up to the button as its nearest ancestor that handles pointers.
    auto& l = label(name + " text", {0, 0}, size, text, fontSize, textColor, &b.gameObject(), true);
    // Dark text on a light plate reads better without a shadow.
    if (textShadow)
        l.shadowColor = Color(0, 0, 0, 0.45f);
    else
        l.shadowColor.reset();
    return b;
}

Slider& bar(const std::string& name, glm::vec2 at, const std::string& caption, const Color& fill, GameObject* parent) {
    label(name + " caption", at + glm::vec2(-150, 0), {100, 28}, caption, 20, Color(1, 1, 1, 0.8f), parent).alignment =
        TextAlign::Left;
    image(name + " groove", at + glm::vec2(45, 0), {254, 22}, plate({254, 22}, 10, Color::rgb8(14, 18, 24),
          Color::rgb8(24, 30, 40), kPanelEdge, 2), Color::white(), parent);
    // Created after the groove, so it is drawn over it. At 244 wide it leaves 5 units of the
    // 254-wide groove showing at either end, and its clear track lets the groove show through
    // where the bar is not filled.
    auto& s = node(name, at + glm::vec2(45, 0), parent).addComponent<StatBar>();
    s.size = {244, 20};
    s.interactable = false;  // shown only: the team decides the values
    s.raycastTarget = false;
    s.trackThickness = 0.6f;
    s.trackColor = Color::clear();
    s.fillColor = fill;
    return s;
}

// A lock marker over a chooser's display: a shade, the padlock and a BUY button beside it.
GameObject& lockMarker(const std::string& name, glm::vec2 at, glm::vec2 shade, const TexturePtr& shadeTex,
                       glm::vec2 lockAt, float lockSize, glm::vec2 buyAt, glm::vec2 buySize, GameObject* parent,
                       std::function<void()> buy) {
    // Shade, padlock and BUY button all hang under this one node, so switching it on or off shows
    // or hides the whole marker.
    auto& marker = node(name, at, parent);
    // The shade catches presses, so a locked display does not pass them to what lies under it. It
    // comes first so that the padlock and BUY stay above it.
    image(name + " shade", {0, 0}, shade, shadeTex, Color(0, 0, 0, 0.55f), &marker).raycastTarget = true;
    image(name + " icon", lockAt, {lockSize, lockSize}, lockIcon(), Color::white(), &marker);
    textButton(name + " buy", buyAt, buySize, "BUY", 21, Color::rgb8(250, 214, 110), kGoldDark, kWoodDark, &marker,
               std::move(buy), false);
    return marker;
}

// Shows the name of the team each side has chosen, says who picks the rival when the second
// side's choosers are hidden, and lets the START button breathe.
class ConfigDecor : public Component {
public:
    Ref<ConfigController> controller;
    Ref<Label> p1Name, p2Name;
    ObjectRef start, lockedHint, bracketNote;
    Ref<Label> bracketNoteText;

protected:
    void update() override {
        if (!controller) return;
        if (p1Name) p1Name->text = teamName(controller->p1TeamCounter);
        if (p2Name) p2Name->text = teamName(controller->p2TeamCounter);
        if (GameObject* note = bracketNote.get()) {
            // A missing chooser counts as hidden, so the note shows in that case as well.
            const bool chooserShown = controller->p2TeamSel && controller->p2TeamSel->activeSelf();
            // Equal flags mean the state is wrong, since exactly one of note and chooser should
            // show. With the chooser hidden and the note inactive both are false, and the note is
            // switched on. Testing first avoids calling setActive every frame.
            if (note->activeSelf() == chooserShown) note->setActive(!chooserShown);
            // Online the other side is the other player's own choice, on their machine.
            if (bracketNoteText)
                bracketNoteText->text = controller->onlineSetup != 0 ? "THE OTHER PLAYER\nPICKS THEIR SIDE"
                                                                     : "THE TOURNAMENT\nPICKS YOUR RIVAL";
        }
        if (GameObject* s = start.get()) {
            // The scale swings between 0.965 and 1.035, one breath taking 2 * pi / 4.5, about 1.4
            // seconds. It is written every frame, so another scale given to this object would not
            // last.
            const float k = 1.0f + 0.035f * std::sin(static_cast<float>(Time::time()) * 4.5f);
            s->transform().setLocalScale({k, k, 1.0f});
            // Keeps the hint the opposite of START. Both stand at the same place, so they must not
            // show together. The hint hangs under the root and not under START, or it could not
            // appear while START is inactive.
            if (GameObject* hint = lockedHint.get(); hint && hint->activeSelf() == s->activeSelf())
                hint->setActive(!s->activeSelf());
        }
    }
};

// What column() built for one side, handed back so that buildConfigScene can wire it to the
// controller, the note and the decor. The pointers own nothing: the objects belong to the scene,
// and the struct is gone once the scene is built.
struct Column {
    GameObject* panel;
    GameObject* teamSel;
    GameObject* formationSel;
    Image* picture;
    GameObject* teamLock;
    GameObject* formationLock;
    Slider* power;
    Slider* time;
    Label* formationLabel;
    Label* teamName;
};

Column column(int side, const std::string& title, ConfigController& cc, GameObject& root) {
    const bool first = side == 0;
    const std::string p = first ? "P1" : "P2";
    const float x = first ? -kColumnX : kColumnX;
    const Color sideColour = first ? kFirstSide : kOtherSide;
    // The click handlers run long after this function has returned, so they capture a copy of this
    // pointer. They do not keep the controller alive: it has to last as long as the buttons.
    ConfigController* ctl = &cc;
    Column col{};

    auto& panel = node(p + "Panel", {x, 0}, &root);
    col.panel = &panel;
    // Flat fill: the round frames around the flags are painted in the same colour.
    image(p + "Panel plate", {0, 22}, {440, 536}, plate({440, 536}, 22, kPanel, kPanel, kPanelEdge, 3), Color::white(),
          &panel);
    image(p + "Panel band", {0, 262}, {440, 56}, plate({440, 56}, 18, sideColour, sideColour * Color(0.7f, 0.7f, 0.7f),
          Color(0, 0, 0, 0), 0), Color::white(), &panel);
    label(p + "Title", {0, 262}, {400, 50}, title, 34, kText, &panel, true);

    // Team chooser.
    auto& teamSel = node(p + "TeamSel", {0, kPictureY}, &panel);
    // The picture, arrows, lock, name and both bars are all under this node, so hiding it removes
    // everything about the team at once.
    col.teamSel = &teamSel;
    col.picture = &image(p + "Team", {0, 0}, {kPictureSize, kPictureSize}, teamFlag(1), Color::white(), &teamSel);
    // A child of the picture, so it is drawn over the square flag and goes wherever the flag goes.
    // Its surround must stay kPanel like the plate behind, or the square corners would show.
    image(p + "Team frame", {0, 0}, {kPictureSize + 12, kPictureSize + 12}, roundFrame(162, kPanel), Color::white(),
          &col.picture->gameObject());
    button(p + "TeamLeft", {-150, 0}, {64, 64}, arrowFace(-1), &teamSel, [ctl, first] { first ? ctl->p1TBL() : ctl->p2TBL(); });
    button(p + "TeamRight", {150, 0}, {64, 64}, arrowFace(1), &teamSel, [ctl, first] { first ? ctl->p1TBR() : ctl->p2TBR(); });
    // The shade reaches 80 units from the centre and the arrows begin at 118, so a locked team
    // still leaves them free for moving on to another one.
    col.teamLock = &lockMarker(p + "TeamLock", {0, 0}, {kPictureSize + 10, kPictureSize + 10}, circleTexture(), {-30, 0},
                               52, {34, 0}, {80, 38}, &teamSel, [ctl] { ctl->OpenBuyTeamsScene(); });
    col.teamName = &label(p + "TeamName", {0, -98}, {320, 34}, teamName(1), 26, kGold, &teamSel, true);

    // What the team brings; hidden with the chooser when the bracket picks the team.
    col.power = &bar(p + "PowerBar", {0, -28 - kPictureY}, "POWER", Color::rgb8(236, 96, 60), &teamSel);
    col.time = &bar(p + "TimeBar", {0, -70 - kPictureY}, "TIME", Color::rgb8(96, 196, 110), &teamSel);

    // Formation chooser.
    auto& formationSel = node(p + "FormationSel", {0, kFormationY}, &panel);
    col.formationSel = &formationSel;
    label(p + "Formation caption", {0, 50}, {300, 28}, "FORMATION", 20, Color(1, 1, 1, 0.8f), &formationSel);
    image(p + "Formation plate", {0, 0}, {240, 58}, plate({240, 58}, 14, kWood, kWoodDark, kGold, 3), Color::white(),
          &formationSel);
    col.formationLabel = &label(p + "FormationLabel", {0, 0}, {230, 50}, "", 30, kText, &formationSel, true);
    button(p + "FormationLeft", {-160, 0}, {56, 56}, arrowFace(-1), &formationSel,
           [ctl, first] { first ? ctl->p1FBL() : ctl->p2FBL(); });
    button(p + "FormationRight", {160, 0}, {56, 56}, arrowFace(1), &formationSel,
           [ctl, first] { first ? ctl->p1FBR() : ctl->p2FBR(); });
    // The shade has the size and corner radius of the wooden plate, so it covers exactly that. BUY
    // goes underneath, from -33 to -67, just clear of the plate's lower edge at -29.
    col.formationLock = &lockMarker(p + "FormationLock", {0, 0}, {240, 58}, plate({240, 58}, 14, Color::white(),
                                    Color::white(), Color::clear(), 0), {-97, 0}, 40, {0, -50}, {96, 34},
                                    &formationSel,
                                    [ctl] { ctl->OpenBuyFormationScene(); });
    return col;
}

}  // namespace

// Builds the whole screen in code: the controller and its lists, the two columns, the middle
// column, then the helpers that shift and animate them. Creation order is also drawing order,
// because widgets of equal sorting order follow the hierarchy; a new widget has to be created
// after whatever it should cover.
void buildConfigScene() {
    kit::camera({0, 0, -10}, 5.0f, kBackdrop);
    SettingsStore& store = Engine::current().settings();

    // The controller comes first so its setup sees a finished screen and runs before the rest.
    auto& controllerObj = GameObject::create("ConfigController");
    auto& cc = controllerObj.addComponent<ConfigController>();
    controllerObj.addComponent<AudioSource>();
    cc.tapSfx = GameSounds::click();
    // Flags go in by index and ConfigDecor passes the controller's team counter straight to
    // teamName, so position i has to remain team i. Sorting or filtering this list would pair
    // flags with the wrong names.
    for (int i = 0; i < teamFlagCount; ++i) cc.availableTeams.push_back(teamFlag(i));
    for (int i = 0; i < FormationManager::formations; ++i)
        cc.availableFormations.push_back(FormationManager::getFormationString(i));
    // Not in order of length: 3 MIN is at index 0 and 1 MIN at index 3. Sorting the list would
    // move every entry to another index.
    cc.availableTimes = {"3 MIN", "5 MIN", "8 MIN", "1 MIN"};
    for (CpuLevel l : {CpuLevel::Easy, CpuLevel::Normal, CpuLevel::Hard}) cc.availableLevels.push_back(cpuLevelName(l));

    auto& root = node(object::Canvas, {0, 0}, nullptr);
    image("Backdrop", {0, 0}, {1280, 720}, backdrop(), Color::white(), &root);

    const Column p1 = column(0, "PLAYER 1", cc, root);
    // Only a stored mode of 1 names a second player; any other value, or none stored, reads CPU.
    // The title is chosen once, while the scene is built.
    const Column p2 = column(1, store.getInt(key::GameMode, 0) == 1 ? "PLAYER 2" : "CPU", cc, root);
    // From here the controller works on the widgets themselves, so each column's parts must go to
    // the fields of the same side. p2TeamSel has a second reader: ConfigDecor checks whether it is
    // active to decide about the note.
    cc.p1TeamSel = p1.teamSel;
    cc.p1FormationSel = p1.formationSel;
    cc.p1Team = p1.picture;
    cc.p1TeamLock = p1.teamLock;
    cc.p1FormationLock = p1.formationLock;
    cc.p1PowerBar = p1.power;
    cc.p1TimeBar = p1.time;
    cc.p1FormationLabel = p1.formationLabel;
    cc.p2TeamSel = p2.teamSel;
    cc.p2FormationSel = p2.formationSel;
    cc.p2Team = p2.picture;
    cc.p2TeamLock = p2.teamLock;
    cc.p2FormationLock = p2.formationLock;
    cc.p2PowerBar = p2.power;
    cc.p2TimeBar = p2.time;
    cc.p2FormationLabel = p2.formationLabel;

    // In a tournament the bracket picks the rival: a note stands where the second side's choosers were.
    auto& note = node("BracketNote", {0, kPictureY}, p2.panel);
    image("BracketNote flag", {0, 0}, {kPictureSize, kPictureSize}, neutralFlag(), Color::white(), &note);
    image("BracketNote frame", {0, 0}, {kPictureSize + 12, kPictureSize + 12}, roundFrame(162, kPanel), Color::white(),
          &note);
    label("BracketNote mark", {0, 0}, {100, 100}, "?", 80, kText, &note, true).outlineColor = kShadow;
    Label& noteText = label("BracketNote text", {0, -120}, {400, 70}, "THE TOURNAMENT\nPICKS YOUR RIVAL", 24, kGold, &note, true);
    // Starts hidden; ConfigDecor switches it on in its update if the second side's team chooser is
    // inactive.
    note.setActive(false);

    // Centre: title, match length, START and BACK.
    ConfigController* ctl = &cc;
    auto& title = label("Title", {0, 290}, {340, 60}, "MATCH SETUP", 40, kGold, &root, true);
    title.outlineColor = Color::rgb8(60, 40, 10);
    auto& subtitle = label("Subtitle", {0, 248}, {340, 30}, "pick your side", 20, Color(1, 1, 1, 0.6f), &root);

    auto& timeSel = node("TimeSel", {0, 140}, &root);
    // The controller gets the group's parent, so caption, plate, value and arrows can be shown or
    // hidden as one.
    cc.timeSel = timeSel;
    label("Time caption", {0, 62}, {300, 28}, "MATCH LENGTH", 20, Color(1, 1, 1, 0.8f), &timeSel);
    image("Time plate", {0, 0}, {150, 66}, plate({150, 66}, 16, kWood, kWoodDark, kGold, 3), Color::white(), &timeSel);
    auto& timeLabel = label("GameTimeLabel", {0, 0}, {150, 60}, "", 32, kText, &timeSel, true);
    cc.gameTimeLabel = &timeLabel;
    button("TimeLeft", {-112, 0}, {56, 56}, arrowFace(-1), &timeSel, [ctl] { ctl->durationBtnLeft(); });
    button("TimeRight", {112, 0}, {56, 56}, arrowFace(1), &timeSel, [ctl] { ctl->durationBtnRight(); });

    // How well the computer plays.
    auto& levelSel = node("LevelSel", {0, 20}, &root);
    cc.levelSel = levelSel;
    label("Level caption", {0, 62}, {300, 28}, "CPU LEVEL", 20, Color(1, 1, 1, 0.8f), &levelSel);
    image("Level plate", {0, 0}, {150, 66}, plate({150, 66}, 16, kWood, kWoodDark, kGold, 3), Color::white(), &levelSel);
    cc.levelLabel = &label("LevelLabel", {0, 0}, {150, 60}, "", 28, kText, &levelSel, true);
    button("LevelLeft", {-112, 0}, {56, 56}, arrowFace(-1), &levelSel, [ctl] { ctl->levelBtnLeft(); });
    button("LevelRight", {112, 0}, {56, 56}, arrowFace(1), &levelSel, [ctl] { ctl->levelBtnRight(); });

    auto& start = textButton("StartBtn", {0, -115}, {270, 90}, "START", 46, Color::rgb8(86, 196, 104),
                             Color::rgb8(30, 120, 56), Color::white(), &root, [ctl] { ctl->BtnStart(); });
    cc.startButton = start.gameObject();
    // Shares START's centre because it takes that button's place when the choice is locked. Move
    // the two together.
    auto& hint = label("LockedHint", {0, -115}, {320, 80}, "LOCKED CHOICE\nbuy it or pick another", 22,
                       Color(1, 1, 1, 0.7f), &root);
    hint.gameObject().setActive(false);
    auto& back = textButton("BackBtn", {0, -250}, {190, 60}, "BACK", 28, Color::rgb8(84, 96, 116),
                            Color::rgb8(52, 60, 76), kText, &root, [ctl] { ctl->BtnBack(); });

    // The advert banner spans the top of the middle column and the inner corners of the panels:
    // while it shows the column moves down into the room under BACK, the panels a little.
    auto& room = root.addComponent<BannerRoom>();
    // START and its hint are both listed so that they still coincide after the shift. BACK's lower
    // edge goes from -280 to -316, still inside the canvas, which ends at -360. A widget added to
    // the middle column belongs in this list too, or it stays behind when the rest moves.
    for (GameObject* o : {&title.gameObject(), &subtitle.gameObject(), &timeSel, &levelSel, &start.gameObject(),
                          &hint.gameObject(), &back.gameObject()})
        room.shift(*o, {0, -36});
    // Everything in a column, the rival note included, is a child of its panel and moves with it.
    for (GameObject* panel : {p1.panel, p2.panel}) room.shift(*panel, {0, -8});

    // Added last, when all it refers to exists. Its update does nothing without the controller and
    // skips any other reference that is not set.
    auto& decor = root.addComponent<ConfigDecor>();
    decor.controller = &cc;
    decor.p1Name = p1.teamName;
    decor.p2Name = p2.teamName;
    decor.start = start.gameObject();
    decor.lockedHint = hint.gameObject();
    decor.bracketNote = note;
    decor.bracketNoteText = &noteText;
}

}  // namespace fb
