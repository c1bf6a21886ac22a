#include "scenes/MatchHelp.h"

#include <string>
#include <vector>

#include "ai/CpuLevel.h"
#include "match/FirstMatchTutorial.h"
#include "match/GlobalGameManager.h"
#include "match/GoalReplay.h"
#include "names/ObjectNames.h"
#include "pieces/AimGuide.h"
#include "pieces/ScaleAnimator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/ShopKit.h"
#include "scenes/TableLayout.h"
#include "scenes/art/Paint.h"

namespace fb::matchkit {
namespace {
using glm::vec2;

// A gold arrow pointing up, with a dark rim so it reads on grass and on wood.
TexturePtr pointerArrow() {
    static TexturePtr tex;
    if (Texture::reuse(tex)) return tex;
    tex = Texture::painted(48, 64, "tutorial arrow", [](Texture& t) {
        paint::Canvas c(t);
        c.fill(Color::clear());
        const std::vector<vec2> head = {{24, 4}, {44, 30}, {4, 30}};
        auto arrow = [&](vec2 p, float grow) {
            return paint::unite(paint::polygon(p, head) - grow, paint::rect(p, {17 - grow, 28}, {31 + grow, 60 + grow}));
        };
        c.shape([&](vec2 p) { return arrow(p, 2.5f); }, Color::rgb8(70, 40, 0));
        c.shape([&](vec2 p) { return arrow(p, 0.0f); }, shopkit::kGold);
    });
    return tex;
}

GameObject& pointer(const char* name, vec2 at, float degrees) {
    auto& o = shopkit::node(name, at, nullptr);
    o.transform().setLocalEulerAngles({0, 0, degrees});
    shopkit::image(std::string(name) + " picture", {0, 0}, {36, 48}, pointerArrow(), &o);
    o.addComponent<ScaleAnimator>();
    return o;
}

}  // namespace

void aimGuide() {
    auto& o = GameObject::create(object::BallPathGuide);
    // Over the table, the shadows and the power circle; under the arrows and the pieces.
    o.transform().setPosition({0.0f, table::centreY, table::pieceZ + 0.04f});
    auto& guide = o.addComponent<AimGuide>();
    guide.material.color = Color(1.0f, 1.0f, 1.0f, 0.9f);
    // The level the computer plays this match at (a tournament's round included).
    guide.easyComputer = matchCpuLevel(Engine::current().settings()) == CpuLevel::Easy;
}

void tutorial() {
    using namespace shopkit;
    auto& o = GameObject::create(object::TutorialController);
    auto& t = o.addComponent<FirstMatchTutorial>();
    FirstMatchTutorial* tut = &t;

    // Along the foot of the table, under the lowest discs of every formation: the pointer passes
    // through the card to the table, only its buttons take it.
    auto& card = node(object::TutorialCard, {0, -252}, nullptr);
    image("TutorialCard plate", {0, 0}, {940, 104},
          plate({940, 104}, 18, kPanel.withAlpha(0.94f), kPanelDeep.withAlpha(0.94f), kGold, 3), &card);
    Label& counter = label("TutorialCard counter", {-405, 26}, {80, 26}, "1 / 6", 18, kGold, &card);
    Label& title = label("TutorialCard title", {-80, 26}, {560, 30}, "", 24, kText, &card);
    title.alignment = TextAlign::Left;
    Label& body = label("TutorialCard body", {-80, -16}, {560, 50}, "", 17, kText, &card);
    body.alignment = TextAlign::Left;
    body.bold = false;
    body.shadowColor.reset();
    counter.alignment = TextAlign::Left;
    auto& gotIt = textButton(object::TutorialGotIt, {350, 16}, {180, 46}, "GOT IT", 22, Color::rgb8(84, 186, 88),
                             Color::rgb8(30, 122, 52), [tut] { tut->GotIt(); }, &card);
    textButton(object::TutorialSkip, {350, -30}, {180, 32}, "SKIP TUTORIAL", 15, Color::rgb8(90, 102, 124),
               Color::rgb8(52, 60, 78), [tut] { tut->Skip(); }, &card);
    t.card = card;
    t.counter = &counter;
    t.title = &title;
    t.body = &body;
    t.gotIt = gotIt.gameObject();

    // Under the first side's shot-clock bar, and above the right-hand goal's mouth, pointing down.
    t.clockPointer = pointer("TutorialClockPointer", {-336, 272}, 0.0f);
    t.goalPointer = pointer("TutorialGoalPointer", {500, 156}, 180.0f);
}

void goalReplay(GlobalGameManager& ggm) {
    using namespace shopkit;
    auto& o = GameObject::create(object::GoalReplay);
    auto& replay = o.addComponent<GoalReplay>();
    ggm.goalReplay = o;
    // Top left of the table, under the names: a plate with a red dot, as a broadcast marks one.
    auto& mark = node(object::GoalReplayMark, {-500, 218}, nullptr);
    image("GoalReplayMark plate", {0, 0}, {210, 64},
          plate({210, 64}, 14, kPanel.withAlpha(0.9f), kPanelDeep.withAlpha(0.9f), kGold, 3), &mark);
    image("GoalReplayMark dot", {-70, 6}, {22, 22},
          plate({22, 22}, 11, Color::rgb8(235, 60, 50), Color::rgb8(170, 30, 24), Color::rgb8(255, 200, 190), 2), &mark);
    label("GoalReplayMark title", {18, 6}, {140, 34}, "REPLAY", 28, kText, &mark);
    Label& hint = label("GoalReplayMark hint", {0, -20}, {190, 18}, "TAP TO SKIP", 13, kGold, &mark);
    hint.shadowColor.reset();
    mark.setActive(false);
    replay.mark = mark;
}

}  // namespace fb::matchkit
