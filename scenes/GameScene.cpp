#include "scenes/GameScene.h"
#include "scenes/MatchKit.h"
#include "scenes/MatchHelp.h"

#include <string>
#include <vector>

#include "ads/BannerRoom.h"
#include "ai/OpponentAI.h"
#include "match/DebugGoalKeys.h"
#include "match/GameSummaryManager.h"
#include "match/GlobalGameManager.h"
#include "match/MatchCaption.h"
#include "names/ObjectNames.h"
#include "names/Tags.h"
#include "online/Online.h"
#include "online/OnlineMatch.h"
#include "pieces/BallManager.h"
#include "pieces/OpponentUnitController.h"
#include "pieces/PlayerAI.h"
#include "pieces/TeamsManager.h"
#include "pieces/mouseFollow.h"
#include "pieces/playerColliderManager.h"
#include "pieces/playerController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/PaintedQuadRenderer.h"
#include "platform/render/QuadRenderer.h"
#include "platform/render/RingRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/TableLayout.h"
#include "scenes/art/Flags.h"
#include "scenes/art/Pictures.h"
#include "scenes/art/Pieces.h"
#include "scenes/art/Table.h"
#include "scenes/sound/GameSounds.h"

namespace fb {
namespace {
using namespace table;

const Color kBackground = Color::rgb8(26, 32, 40);
const Color kFirstSide = sideColour(0), kOtherSide = sideColour(1);

// A soft shadow on the table under a piece, down and to the right of it (light from the top left).
void shadow(GameObject& piece, float radius) {
    auto& s = GameObject::create(piece.name() + " shadow");
    s.transform().setParent(&piece.transform(), false);
    // Behind every piece and its turn ring, whatever the piece's own depth.
    const glm::vec3 at = piece.transform().position();
    s.transform().setPosition({at.x + radius * 0.14f, at.y - radius * 0.2f, pieceZ + 0.1f});
    auto& q = s.addComponent<QuadRenderer>();
    q.size = glm::vec2(radius * 2.5f);
    q.material.color = Color(1, 1, 1, 0.55f);
    q.material.mainTexture = softShadow();
}

// A wall piece collides; the table's picture shows it.
GameObject& wall(TableArt& art, const std::string& name, glm::vec2 centre, glm::vec2 size,
                 float bounciness = wallBounciness) {
    auto& o = GameObject::create(name);
    o.transform().setPosition({centre, pieceZ});
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.material = {wallFriction, bounciness};
    art.walls.push_back({centre - size * 0.5f, centre + size * 0.5f});
    return o;
}

// The goal at one end: side -1 is the first side's (negative x), +1 the other side's. Each tag
// gets its own trigger box behind the line.
void goal(TableArt& art, int side, const std::vector<std::string>& triggerTags) {
    const float lineX = side < 0 ? left : right;
    const float mouth = mouthHigh - mouthLow, midY = (mouthHigh + mouthLow) * 0.5f;
    const float backX = lineX + side * (goalDepth + wallGap + wallThickness * 0.5f);
    // Back and sides of the goal box.
    // The net gives: the ball (tag "goalNet") loses its pace on it instead of bouncing back out.
    wall(art, side < 0 ? "goal back left" : "goal back right", {backX, midY}, {wallThickness, mouth + 2 * wallThickness},
         netBounciness).setTag(tag::GoalNet);
    for (float y : {mouthLow - wallThickness * 0.5f, mouthHigh + wallThickness * 0.5f})
        wall(art, "goal side", {lineX + side * (goalDepth + wallGap) * 0.5f, y}, {goalDepth + wallGap, wallThickness},
             netBounciness).setTag(tag::GoalNet);
    // Posts at the mouth.
    for (float y : {mouthLow, mouthHigh}) {
        auto& post = GameObject::create(tag::GatePost);
        post.setTag(tag::GatePost);
        post.transform().setPosition({lineX, y, pieceZ});
        auto& c = post.addComponent<CircleCollider>();
        c.radius = postRadius;
        c.material = {0.1f, postBounciness};
    }
    // The trigger sits behind the line: the whole ball must cross it. The ball touches it once its
    // front is a diameter past the line (plus the physics engine's skin around boxes), so its back has
    // left the line. The object stays where it was; the shots-on-goal distances are measured to it.
    const float nearEdge = 2.0f * ball.radius + kBoxSkin, farEdge = ball.radius + goalDepth;
    for (const std::string& tag : triggerTags) {
        auto& trig = GameObject::create(tag);
        trig.setTag(tag);
        trig.setLayer(Layers::IgnoreRaycast);
        trig.transform().setPosition({lineX + side * (ball.radius + goalDepth * 0.5f), midY, pieceZ});
        auto& box = trig.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {farEdge - nearEdge, mouth};
        box.center = {side * ((nearEdge + farEdge) * 0.5f - (ball.radius + goalDepth * 0.5f)), 0.0f};
    }
}

}  // namespace

namespace matchkit {

// The walls, posts and goal triggers, and one picture of the whole table (board, grass,
// markings, goals) painted at the size it is shown.
void buildTable(const std::vector<std::string>& leftGoalTriggers, const std::vector<std::string>& rightGoalTriggers) {
    TableArt art;
    art.background = kBackground;
    const float w = right - left;
    // The board's walls, open at the goal mouths.
    const float outer = wallGap + wallThickness * 0.5f;
    wall(art, "wall top", {0, top + outer}, {w + 2 * (wallGap + wallThickness), wallThickness});
    wall(art, "wall bottom", {0, bottom - outer}, {w + 2 * (wallGap + wallThickness), wallThickness});
    for (int side : {-1, 1}) {
        const float x = (side < 0 ? left : right) + side * outer;
        const float upperLen = top + wallGap - mouthHigh, lowerLen = mouthLow - (bottom - wallGap);
        wall(art, "wall end", {x, mouthHigh + upperLen * 0.5f}, {wallThickness, upperLen});
        wall(art, "wall end", {x, mouthLow - lowerLen * 0.5f}, {wallThickness, lowerLen});
    }
    goal(art, -1, leftGoalTriggers);
    goal(art, +1, rightGoalTriggers);
    auto& basket = GameObject::create(tag::PlayerBasketCenter);
    basket.setTag(tag::PlayerBasketCenter);
    basket.transform().setPosition({left - goalDepth * 0.5f, (mouthHigh + mouthLow) * 0.5f, pieceZ});

    const float reachX = right + goalDepth + wallGap + wallThickness, reachY = wallGap + wallThickness;
    art.centre = {0.0f, (top + bottom) * 0.5f};
    art.size = {2.0f * reachX + 0.2f, (top - bottom) + 2.0f * reachY + 0.2f};
    auto& pitch = GameObject::create("pitch");
    pitch.transform().setPosition({art.centre, 1.0f});
    auto& picture = pitch.addComponent<PaintedQuadRenderer>();
    picture.size = art.size;
    picture.painter = [art](Texture& t, float pixelsPerUnit) { paintTable(t, pixelsPerUnit, art); };
}

namespace {
// A unit: the flag disc (its first renderer), a rim in the side's colour, a body, a collider, a
// sound source and the selection ring. Units lie flat like a coin: turned 90 degrees about x,
// so their right axis is +x and their forward axis -y, which the aiming display relies on.
GameObject& unit(const std::string& tag, int index, glm::vec2 at, int side) {
    auto& o = GameObject::create(tag + "-" + std::to_string(index));
    o.setTag(tag);
    o.transform().setPosition({at, pieceZ});
    o.transform().setEulerAngles({90, 0, 0});
    // The face shows the flag the side's controller sets, inside a band that marks the side.
    auto& face = o.addComponent<DiscRenderer>();
    face.radius = disc.radius;
    face.face = [side](const TexturePtr& flag, int pixels) { return unitFace(flag, side, pixels); };
    shadow(o, disc.radius);
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(disc.mass);
    rb.setDrag(disc.drag);
    rb.setAngularDrag(disc.angularDrag);
    rb.setFreezeRotation(true);
    rb.setCollisionDetection(CollisionDetection::Continuous);
    auto& c = o.addComponent<CircleCollider>();
    c.radius = disc.radius;
    c.material = {disc.friction, disc.bounciness};
    o.addComponent<AudioSource>();
    return o;
}

GameObject& selectionRing(GameObject& unit) {
    auto& ring = GameObject::create("selectionCircle");
    ring.transform().setParent(&unit.transform(), false);
    ring.transform().setPosition(unit.transform().position() + glm::vec3(0, 0, 0.06f));
    auto& r = ring.addComponent<RingRenderer>();
    r.innerRadius = disc.radius + 0.08f;
    r.outerRadius = disc.radius + 0.3f;
    r.material.color = Color(1.0f, 0.86f, 0.25f, 0.9f);
    return ring;
}
}  // namespace

GameObject& humanUnit(const std::string& tag, int index, glm::vec2 at) {
    auto& u = unit(tag, index, at, tag == tag::Player ? 0 : 1);
    auto& pc = u.addComponent<playerController>();
    pc.selectionCircle = selectionRing(u);
    u.addComponent<playerColliderManager>().unitsBallHit = GameSounds::ballHit();
    return u;
}

GameObject& computerUnit(int index, glm::vec2 at) {
    auto& cpu = unit(tag::Opponent, index, at, 1);
    auto& oc = cpu.addComponent<OpponentUnitController>();
    oc.selectionCircle = selectionRing(cpu);
    oc.unitsBallHit = GameSounds::ballHit();
    return cpu;
}

namespace {
void units() {
    // They start lined up along the touch lines and glide into formation at kick-off.
    for (int i = 0; i < 5; ++i) {
        const glm::vec2 home{-3.0f - 2.4f * i, bottom + 1.2f};
        humanUnit(tag::Player, i + 1, home);
        humanUnit(tag::Player2, i + 1, {-home.x, home.y});
        computerUnit(i + 1, {-home.x, home.y});
    }
}

// Arrow picture pointing -x: the power arrow shows the shot, which goes away from the finger.
// Flipped when first drawn, as the arrow itself is painted: a run that draws nothing makes neither.
TexturePtr backwardArrow() {
    static const TexturePtr flipped = Texture::deferred([] {
        const TexturePtr src = arrowTexture();
        TexturePtr t = Texture::create(src->width(), src->height(), "arrow backward");
        auto& px = t->editPixels();
        for (int y = 0; y < src->height(); ++y)
            for (int x = 0; x < src->width(); ++x)
                px[y * src->width() + x] = src->pixels()[y * src->width() + (src->width() - 1 - x)];
        return t;
    });
    return flipped;
}
}  // namespace

// The aiming display under the unit being dragged, and the two invisible helpers that follow the
// finger and its mirror image. The code shows, hides, turns and stretches these.
void aimingObjects() {
    auto& begin = GameObject::create(tag::MouseHelperBegin);
    begin.setTag(tag::MouseHelperBegin);
    begin.transform().setPosition({0, centreY, pieceZ});
    begin.addComponent<mouseFollow>();
    auto& end = GameObject::create(tag::MouseHelperEnd);
    end.setTag(tag::MouseHelperEnd);
    end.transform().setPosition({0, centreY, pieceZ});

    // Power arrow: centred on the unit, its head on the -x side; stretched by g (4 to 9.7).
    auto& arrow = kit::quad(tag::HelperArrow, {0, centreY, pieceZ + 0.03f}, {0.5f, 0.16f},
                            Color(1.0f, 0.82f, 0.2f, 0.95f), backwardArrow());
    arrow.setTag(tag::HelperArrow);
    // The direction arrow starts at the power arrow's head.
    auto& pivot = GameObject::create(tag::AimPivot);
    pivot.setTag(tag::AimPivot);
    pivot.transform().setParent(&arrow.transform(), false);
    pivot.transform().setLocalPosition({-0.25f, 0, 0});
    auto& aim = GameObject::create(tag::AimArrow);
    aim.setTag(tag::AimArrow);
    aim.transform().setPosition({0, centreY, pieceZ + 0.02f});
    // Drawn pointing +x; the negative scale the code gives the aim arrow turns it to point away.
    auto& body = kit::quad(tag::AimArrowBody, {0.3f, centreY, pieceZ + 0.02f}, {0.6f, 0.14f}, Color(1, 1, 1, 0.95f),
                           arrowTexture(), &aim.transform());
    body.setTag(tag::AimArrowBody);
    auto& circle = GameObject::create(tag::ShootCircle);
    circle.setTag(tag::ShootCircle);
    circle.transform().setPosition({0, centreY, pieceZ + 0.05f});
    auto& ring = circle.addComponent<RingRenderer>();
    ring.innerRadius = 0.27f;
    ring.outerRadius = 0.3f;
    ring.material.color = Color(1, 1, 1, 0.55f);
}

GameObject& theBall() {
    auto& o = GameObject::create(tag::Ball);
    o.setTag(tag::Ball);
    o.transform().setPosition({0.0f, -0.81f, -0.7f});
    auto& trail = o.addComponent<TrailRenderer>();
    trail.width = ball.radius * 1.6f;
    trail.material.color = Color(1, 1, 1, 0.45f);
    // Its patches turn with the body, so a spinning ball shows its spin.
    auto& d = o.addComponent<DiscRenderer>();
    d.radius = ball.radius;
    d.face = [](const TexturePtr&, int pixels) { return ballFace(pixels); };
    shadow(o, ball.radius);
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(ball.mass);
    rb.setDrag(ball.drag);
    rb.setAngularDrag(ball.angularDrag);
    rb.setCollisionDetection(CollisionDetection::Continuous);
    auto& c = o.addComponent<CircleCollider>();
    c.radius = ball.radius;
    c.material = {ball.friction, ball.bounciness};
    o.addComponent<AudioSource>();
    o.addComponent<BallManager>().ballHitPost = GameSounds::postHit();
    return o;
}

namespace {
// A shot-clock bar: the pivot object's x scale is the time left; the coloured strip hangs off
// the pivot towards the centre so it drains towards the side's own end.
GameObject& bar(const std::string& name, float pivotX, int towards, const Color& colour, BannerRoom& room) {
    const float length = 8.0f, thick = 0.35f;
    auto& track = kit::quad(name + " track", {pivotX + towards * length * 0.5f, top + 1.55f, hudZ + 0.02f},
                            {length, thick}, Color(0, 0, 0, 0.45f));
    auto& pivot = GameObject::create(name);
    pivot.transform().setPosition({pivotX, top + 1.55f, hudZ});
    kit::quad(name + " strip", {pivotX + towards * length * 0.5f, top + 1.55f, hudZ}, {length, thick}, colour, nullptr,
              &pivot.transform());
    for (GameObject* o : {&track, &pivot}) room.shift(*o, {0, -bannerDisplayDrop});
    return pivot;
}

}  // namespace

std::vector<TexturePtr> allFlags() {
    std::vector<TexturePtr> flags;
    for (int i = 0; i < TeamsManager::tableSize; ++i) flags.push_back(teamFlag(i));
    return flags;
}

GameObject& controller(bool debugGoalKeys, bool online) {
    auto& o = GameObject::create(tag::GameController);
    o.setTag(tag::GameController);
    // The online match links in before the controller wakes, and reads the network before the
    // controller's clocks run each frame.
    if (online) o.addComponent<online::OnlineMatch>();
    o.addComponent<GlobalGameManager>();
    o.addComponent<AudioSource>();
    if (debugGoalKeys) o.addComponent<DebugGoalKeys>();
    return o;
}

void sides(const std::vector<TexturePtr>& flags) {
    auto& playerAI = GameObject::create("PlayerAI");
    playerAI.setTag(tag::PlayerAI);
    auto& pai = playerAI.addComponent<PlayerAI>();
    pai.availableFlags = flags;
    pai.neutralFlag = neutralFlag();
    auto& opponentAI = GameObject::create("OpponentAI");
    opponentAI.setTag(tag::OpponentAI);
    auto& oai = opponentAI.addComponent<OpponentAI>();
    oai.availableFlags = flags;
    oai.neutralFlag = neutralFlag();
}

void matchDisplay(GlobalGameManager& ggm, bool shotClocks) {
    // Match display above the table.
    const float hudY = top + 2.25f;
    auto& p1Name = kit::text("playerOneName", {-15.0f, hudY, hudZ}, "Player_1", 0.8f, Color::white(), TextAlign::Left);
    auto& p2Name = kit::text("playerTwoName", {15.0f, hudY, hudZ}, "CPU", 0.8f, Color::white(), TextAlign::Right);
    auto& plate = kit::quad("score plate", {0, hudY - 0.05f, hudZ + 0.05f}, {9.0f, 1.5f}, Color(0, 0, 0, 0.45f));
    auto& p1Goals = kit::text("playerGoalsText", {-3.2f, hudY - 0.05f, hudZ}, "0", 1.4f, Color::white());
    auto& p2Goals = kit::text("opponentGoalsText", {3.2f, hudY - 0.05f, hudZ}, "0", 1.4f, Color::white());
    auto& time = kit::text("timeText", {0, hudY - 0.05f, hudZ}, "03 : 00", 0.95f, Color::rgb8(255, 230, 120));
    ggm.playerOneName = p1Name;
    ggm.playerTwoName = p2Name;
    ggm.playerGoalsText = p1Goals;
    ggm.opponentGoalsText = p2Goals;
    ggm.timeText = time;
    // The advert banner covers the score and the clock while it shows: the whole display moves under it.
    auto& room = GameObject::create("MatchDisplay room").addComponent<BannerRoom>();
    for (GameObject* o : {&p1Name, &p2Name, &plate, &p1Goals, &p2Goals, &time}) room.shift(*o, {0, -bannerDisplayDrop});
    if (!shotClocks) {
        // A shoot-out has no clock (the controller hides it): the plate says what is played instead.
        auto& word = kit::text("shootOutWord", {0, hudY - 0.05f, hudZ}, "PENALTIES", 0.6f, Color::rgb8(255, 230, 120));
        room.shift(word, {0, -bannerDisplayDrop});
        return;
    }
    ggm.p1TimeBar = bar("p1TimeBar", -15.0f, +1, kFirstSide, room);
    ggm.p2TimeBar = bar("p2TimeBar", 15.0f, -1, kOtherSide, room);
}

void matchButtons(GlobalGameManager& ggm, bool formationButtons) {
    // In-match buttons below the table.
    auto& ui = GameObject::create("UIHolder");
    const float buttonsY = bottom - 1.9f;
    kit::button(object::PauseBtn, {0, buttonsY, buttonZ}, {3.6f, 1.2f}, "PAUSE", Color::rgb8(70, 80, 96),
                &ui.transform());
    ggm.UIHolder = ui;
    if (!formationButtons) return;
    kit::button(object::P1NewFormationButton, {-11.0f, buttonsY, buttonZ}, {5.4f, 1.2f}, "FORMATION", kFirstSide,
                &ui.transform());
    ggm.p2FormationButton = kit::button(object::P2NewFormationButton, {11.0f, buttonsY, buttonZ}, {5.4f, 1.2f},
                                        "FORMATION", kOtherSide, &ui.transform());
}

void goalBanner(GlobalGameManager& ggm) {
    // Goal banner template, copied in after each goal.
    auto& banner = kit::quad("GoalPlane", {30, 0, bannerZ}, {22.0f, 5.5f}, Color::white(), fb::goalBanner());
    banner.setActive(false);
    ggm.goalPlane = banner;
}

void caption(GlobalGameManager& ggm) {
    // Over the upper middle of the table, clear of the ball's spot; in front of the pieces and the
    // goal banner's path, behind the grey frame and the panels.
    const float y = 4.4f, z = bannerZ + 0.3f;
    auto& holder = GameObject::create("MatchCaption");
    auto& c = holder.addComponent<MatchCaption>();
    auto& plate = kit::quad("caption plate", {0, y, z}, {13.0f, 2.9f}, Color(0.05f, 0.07f, 0.11f, 0.88f), nullptr,
                            &holder.transform());
    kit::quad("caption edge", {0, y, z + 0.01f}, {13.2f, 3.1f}, Color::rgb8(220, 190, 90), nullptr, &plate.transform());
    c.panel = plate;
    c.title = kit::text("captionTitle", {0, y, z - 0.01f}, "", 1.25f, Color::white(), TextAlign::Center,
                        &plate.transform());
    c.subtitle = kit::text("captionSubtitle", {0, y - 0.75f, z - 0.01f}, "", 0.6f, Color::rgb8(255, 230, 120),
                           TextAlign::Center, &plate.transform());
    ggm.caption = holder;
}

void endPanel(GlobalGameManager& ggm, const std::vector<TexturePtr>& flags) {
    // End of match: a grey frame over the table and the result panel.
    auto& shade = kit::quad("grayBordersPlanes", {0, centreY, shadeZ}, {44, 26}, Color(0.05f, 0.06f, 0.08f, 0.72f));
    ggm.grayBordersPlanes = shade;
    auto& panel = kit::panel("gameStatusPlane", {0, centreY + 0.2f, panelZ}, {20.3f, 17.3f});
    ggm.gameStatusPlane = panel;
    const float px = 0, py = centreY + 0.2f;
    ggm.statusTextureObject =
        kit::quad("statusTextureObject", {px, py + 6.0f, panelItemZ}, {13.0f, 3.25f}, Color::white(), nullptr, &panel.transform());
    for (int i = 0; i < 5; ++i) ggm.statusModes.push_back(resultPicture(i));

    auto& summary = panel.addComponent<GameSummaryManager>();
    summary.availableFlags = flags;
    summary.neutralFlag = neutralFlag();
    summary.uiP1Flag = kit::disc("uiP1Flag", {px - 6.0f, py + 2.6f, panelItemZ}, 1.3f, Color::white(), nullptr, &panel.transform());
    summary.uiP2Flag = kit::disc("uiP2Flag", {px + 6.0f, py + 2.6f, panelItemZ}, 1.3f, Color::white(), nullptr, &panel.transform());
    // Rimmed in the side's colour, as on the table.
    summary.uiP1Flag->getComponent<RingRenderer>()->material.color = kFirstSide;
    summary.uiP2Flag->getComponent<RingRenderer>()->material.color = kOtherSide;
    kit::boldText("vs", {px, py + 2.6f, panelItemZ}, "VS", 1.0f, Color(1, 1, 1, 0.7f), TextAlign::Center,
                  &panel.transform());
    const char* rows[] = {"GOALS", "SHOTS", "PASSES", "SHOTS ON GOAL"};
    ObjectRef* left[] = {&summary.uiP1Goals, &summary.uiP1Shoots, &summary.uiP1Pass, &summary.uiP1ShootsToGate};
    ObjectRef* right[] = {&summary.uiP2Goals, &summary.uiP2Shoots, &summary.uiP2Pass, &summary.uiP2ShootsToGate};
    const char* leftNames[] = {"uiP1Goals", "uiP1Shoots", "uiP1Pass", "uiP1ShootsToGate"};
    const char* rightNames[] = {"uiP2Goals", "uiP2Shoots", "uiP2Pass", "uiP2ShootsToGate"};
    for (int i = 0; i < 4; ++i) {
        const float y = py + 0.4f - i * 1.25f;
        if (i % 2 == 0)
            kit::quad("row", {px, y, panelItemZ + 0.05f}, {16.0f, 1.2f}, Color(1, 1, 1, 0.06f), nullptr, &panel.transform());
        kit::boldText("row label", {px, y, panelItemZ}, rows[i], 0.62f, Color(1, 1, 1, 0.8f), TextAlign::Center,
                      &panel.transform());
        *left[i] = kit::boldText(leftNames[i], {px - 6.0f, y, panelItemZ}, "0", 0.8f, Color::white(), TextAlign::Center,
                                 &panel.transform());
        *right[i] = kit::boldText(rightNames[i], {px + 6.0f, y, panelItemZ}, "0", 0.8f, Color::white(),
                                  TextAlign::Center, &panel.transform());
    }
    // A tournament shoot-out's result: the drawn match's score and the penalties.
    ggm.scoreLine = kit::boldText("scoreLine", {px, py - 4.45f, panelItemZ}, "", 0.75f, Color::rgb8(255, 230, 120),
                                  TextAlign::Center, &panel.transform());
    ggm.menuBtn = kit::button(object::MenuBtn, {px - 4.5f, py - 6.2f, buttonZ}, {7.0f, 1.8f}, "MENU",
                              Color::rgb8(70, 80, 96), &panel.transform());
    ggm.restartBtn = kit::button(object::RestartBtn, {px + 4.5f, py - 6.2f, buttonZ}, {7.0f, 1.8f}, "RESTART",
                                 Color::rgb8(46, 150, 84), &panel.transform());
    ggm.continueTournamentBtn = kit::button(object::ContinueTournamentBtn, {px, py - 6.2f, buttonZ}, {10.0f, 1.8f},
                                            "CONTINUE", Color::rgb8(46, 150, 84), &panel.transform());
    // The panel is shown with the banner: it stands lower, below the match display moved under the strip.
    GameObject::create("gameStatusPlane room").addComponent<BannerRoom>().shift(panel, {0, -bannerPanelDrop});
}

void matchSounds(GlobalGameManager& ggm) {
    ggm.startWistle = GameSounds::startWhistle();
    ggm.finishWistle = GameSounds::finishWhistle();
    ggm.goalSfx = GameSounds::goalSounds();
    ggm.goalHappenedSfx = GameSounds::goalCheers();
    ggm.crowdChants = GameSounds::crowdChants();
}

}  // namespace matchkit

void buildGameScene() {
    using namespace matchkit;
    kit::camera(cameraPosition, cameraSize, kBackground);

    // Played online once a session has begun its match: then without the goal keys, which
    // would change the table on this machine alone.
    const online::OnlineSession* session = online::Online::session();
    const bool online = session && session->begun();
    // The controller comes first, so its setup runs before the other components wake.
    GameObject& gc = controller(!online, online);
    auto& ggm = *gc.getComponent<GlobalGameManager>();

    buildTable({tag::PlayerGoalTrigger}, {tag::OpponentGoalTrigger});
    units();
    theBall();
    aimingObjects();
    aimGuide();

    const std::vector<TexturePtr> flags = allFlags();
    sides(flags);
    matchDisplay(ggm, true);
    matchButtons(ggm, !online);  // online the formation stays as set up: the other machine could not follow
    goalBanner(ggm);
    caption(ggm);
    endPanel(ggm, flags);
    buildGamePanels(true);
    matchSounds(ggm);
    if (online) onlinePanels(ggm, *gc.getComponent<online::OnlineMatch>());
    tutorial();
    if (!online) goalReplay(ggm);
}

}  // namespace fb
