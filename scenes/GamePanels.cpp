// The pause panel and the in-match formation panel of "Game-c#", on their own grey frame,
// and the pause manager that opens and closes them. Both float in front of the end-of-match
// panel; their plates and the frame carry colliders so a tap never reaches the table behind.
#include <string>
#include <vector>

#include "ads/BannerRoom.h"
#include "match/PauseManager.h"
#include "names/ObjectNames.h"
#include "pieces/FormationDiagramView.h"
#include "pieces/FormationManager.h"
#include "pieces/IngameFormation.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/TableLayout.h"
#include "scenes/art/FormationDiagram.h"
#include "scenes/art/Paint.h"
#include "scenes/art/Pictures.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

// Depths: frame, formation panel, its buttons (the tick floats 1 unit in front of them), then the
// pause panel in front of the tick.
constexpr float frameZ = -3.6f;
constexpr float formationZ = -3.7f, formationItemZ = -3.75f, formationButtonZ = -3.8f;
constexpr float pauseZ = -4.9f, pauseItemZ = -5.0f, pauseButtonZ = -5.1f;

const Color kPanelEdge = Color::rgb8(220, 190, 90);
const Color kGold = Color::rgb8(255, 214, 102);
const Color kGreen = Color::rgb8(46, 150, 84), kBlue = Color::rgb8(52, 104, 170), kGrey = Color::rgb8(70, 80, 96);

// A thin collider that takes taps for the object it sits on.
void blockTaps(GameObject& o, vec2 size) {
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.depth = 0.05f;
}

GameObject& plate(const std::string& name, const glm::vec3& at, vec2 size) {
    auto& p = kit::panel(name, at, size + vec2(0.3f));
    blockTaps(p, size);
    return p;
}

// The menus' bold type with its drop shadow, so it reads on any plate.
GameObject& title(const std::string& name, const glm::vec3& at, const std::string& content, float height,
                  const Color& colour, Transform* parent) {
    return kit::boldText(name, at, content, height, colour, TextAlign::Center, parent);
}

// The mark over the chosen formation: a gold frame round the button with a tick badge at its
// top-right corner, clear in the middle so the drawing shows through.
TexturePtr paintSelectionMark() {
    constexpr int W = 132, H = 176;
    TexturePtr t = Texture::create(W, H, "formation selection");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 mid{W * 0.5f, H * 0.5f};
    const vec2 half{W * 0.5f - 5, H * 0.5f - 5};
    c.shape([&](vec2 p) { return std::fabs(roundBox(p, mid, half, 10)) - 3.5f; }, kGold);
    const vec2 badge{W - 19.0f, 19.0f};
    c.shape([&](vec2 p) { return circle(p, badge, 17); }, Color::white());
    c.shape([&](vec2 p) { return circle(p, badge, 14); }, Color::rgb8(34, 168, 70));
    auto tick = [&](vec2 p) {
        return unite(segment(p, badge + vec2(-8, 0), badge + vec2(-2, 6), 2.6f),
                     segment(p, badge + vec2(-2, 6), badge + vec2(8, -6), 2.6f));
    };
    c.shape(tick, Color::white());
    return t;
}

TexturePtr selectionMark() {
    static const TexturePtr t = Texture::deferred(paintSelectionMark);
    return t;
}

GameObject& buildPausePanel() {
    const float cy = table::centreY + 0.3f;
    auto& panel = plate("pausePlane", {0, cy, pauseZ}, {14.0f, 13.0f});
    Transform* p = &panel.transform();
    title("pause title", {0, cy + 4.6f, pauseItemZ}, "PAUSED", 1.7f, kGold, p);
    kit::quad("pause rule", {0, cy + 3.3f, pauseItemZ}, {9.0f, 0.08f}, kPanelEdge.withAlpha(0.7f), nullptr, p);
    kit::button(object::ResumeBtn, {0, cy + 1.5f, pauseButtonZ}, {9.0f, 1.9f}, "RESUME", kGreen, p);
    kit::button(object::RestartBtn, {0, cy - 1.0f, pauseButtonZ}, {9.0f, 1.9f}, "RESTART", kBlue, p);
    kit::button(object::MenuBtn, {0, cy - 3.5f, pauseButtonZ}, {9.0f, 1.9f}, "MENU", kGrey, p);
    kit::boldText("pause hint", {0, cy - 5.5f, pauseItemZ}, "P OR ESC TO RESUME", 0.5f, Color(1, 1, 1, 0.6f),
                  TextAlign::Center, p);
    return panel;
}

GameObject& buildFormationPanel() {
    const float cy = table::centreY + 0.3f;
    auto& panel = plate(object::FormationPlane, {0, cy, formationZ}, {31.0f, 17.0f});
    Transform* p = &panel.transform();
    auto& formation = panel.addComponent<IngameFormation>();
    title("formation title", {0, cy + 6.7f, formationItemZ}, "FORMATION", 1.5f, kGold, p);
    formation.requestByLabel = title("requestByLabel", {0, cy + 5.2f, formationItemZ}, "(Player 1)", 0.8f,
                                     Color::white(), p);

    const vec2 size{5.2f, 7.2f};
    for (int i = 0; i < FormationManager::formations; ++i) {
        const glm::vec3 at{(i - 2) * 5.9f, cy + 0.2f, formationButtonZ};
        auto& b = kit::button(object::formationButton(i + 1), at, size, "", Color::rgb8(58, 70, 90), p);
        const TexturePtr first = formationDiagram(i);
        auto& diagram = kit::quad("formation diagram", at + glm::vec3(0, 0.75f, -0.02f), {4.0f, 4.6f},
                                  Color::white(), first, &b.transform());
        auto& view = diagram.addComponent<FormationDiagramView>();
        view.firstSide = first;
        view.secondSide = mirroredFormationDiagram(i);
        kit::boldText("formation name", at + glm::vec3(0, -2.45f, -0.02f), FormationManager::getFormationString(i),
                      0.75f, Color::white(), TextAlign::Center, &b.transform());
        formation.availableFormationButtons.emplace_back(b);
        // The set-up screen's padlock over a shade; the button under it stays (the tap is refused).
        auto& lock = kit::buttonShade("formation lock", at + glm::vec3(0, 0, -0.05f), size, Color(0, 0, 0, 0.55f),
                                      &b.transform());
        kit::quad("formation lock icon", at + glm::vec3(0, 0.75f, -0.07f), {1.6f, 1.6f}, Color::white(), lockIcon(),
                  &lock.transform());
        lock.setActive(false);
        formation.lockMarkers.emplace_back(lock);
    }
    // The tick starts hidden; the panel places it over the side's formation when it opens.
    auto& tick = kit::quad("tickGo", {0, cy + 0.2f, formationButtonZ - 1.0f}, size + vec2(0.5f, 0.6f), Color::white(),
                           selectionMark(), p);
    tick.getComponent<Renderer>()->setEnabled(false);
    formation.tickGo = tick;

    kit::button(object::BtnDone, {0, cy - 6.3f, formationButtonZ}, {7.0f, 1.7f}, "DONE", kGreen, p);
    // Paused with the panel open, the banner shows and the match display comes down under it.
    GameObject::create("formationPlane room").addComponent<BannerRoom>().shift(panel, {0, -table::bannerPanelDrop});
    return panel;
}

}  // namespace

void buildGamePanels(bool withFormationPanel) {
    auto& frame =
        kit::quad(object::GrayBorders, {0, table::centreY, frameZ}, {44, 26}, Color(0.05f, 0.06f, 0.08f, 0.72f));
    blockTaps(frame, {44, 26});

    GameObject& pausePanel = buildPausePanel();
    auto& holder = GameObject::create("PauseManager");
    auto& pm = holder.addComponent<PauseManager>();
    pm.pausePlane = pausePanel;
    pm.grayBorders = frame;
    if (!withFormationPanel) return;
    GameObject& formationPanel = buildFormationPanel();
    // Built hidden: the formation panel reads the saved formations each time it opens.
    formationPanel.setActive(false);
    pm.formationPlane = formationPanel;
}

}  // namespace fb
