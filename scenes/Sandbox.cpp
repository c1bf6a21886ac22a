/*
 * Builds a small physics playground: a camera, a walled pitch, three red and three blue discs, a
 * ball and two text labels. The builder creates everything once; after that the components on the
 * objects do the work. A drag on a disc is measured from pointer to disc, shown as a bar, and
 * turned into an impulse on release. All six discs share one bar object, so it has to exist before
 * them.
 */
#include "scenes/Sandbox.h"

#include <cmath>
#include <cstdio>

#include "names/Tags.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/QuadRenderer.h"
#include "platform/render/RingRenderer.h"
#include "platform/ui/Label.h"

namespace fb {
namespace {

// Pitch frame: play area x -15.3..15.3, y -9.8..7.8, pieces rest at z = -0.5.
constexpr float kLeft = -15.3f, kRight = 15.3f, kBottom = -9.8f, kTop = 7.8f;
// Midpoint of kBottom and kTop, (-9.8 + 7.8) / 2; change it together with them.
constexpr float kCentreY = -1.0f;
constexpr float kPieceZ = -0.5f;

constexpr float kDiscRadius = 0.9f, kBallRadius = 0.45f;
// Distances are in world units, so a flick's impulse runs from 0.75 * 7 = 5.25 up to 4 * 7 = 28.
constexpr float kShortestDrag = 0.75f, kLongestDrag = 4.0f, kPowerPerUnit = 7.0f;

// Drag away from a disc and release: it is flung away from the pointer.
class SandboxFlick : public Component {
public:
    FB_CLONEABLE(SandboxFlick)
    ObjectRef aim;  // a bar under the disc showing direction and strength

protected:
    void onPointerDrag() override {
        const glm::vec2 stretch = this->stretch();
        GameObject* bar = aim.get();
        if (!bar) return;
        const float len = std::min(glm::length(stretch), kLongestDrag);
        // Too short a drag hides the bar, and the return below also keeps a zero vector away from
        // normalize.
        bar->setActive(len >= kShortestDrag);
        if (len < kShortestDrag) return;
        const glm::vec2 dir = glm::normalize(stretch);
        const glm::vec3 p = transform().position();
        // The bar is centred half its length ahead of the disc, so it starts at the disc's centre.
        // With the disc at x = -11 and the pointer at x = -14, the stretch is 3, the centre is
        // -9.5 and the bar covers -11 to -8.
        bar->transform().setPosition({p.x + dir.x * len * 0.5f, p.y + dir.y * len * 0.5f, kPieceZ + 0.05f});
        bar->transform().setEulerAngles({0, 0, glm::degrees(std::atan2(dir.y, dir.x))});
        bar->transform().setLocalScale({len, 0.25f, 1});
    }
    // Measures the drag afresh instead of relying on the bar, so a disc without one can still be
    // flicked. A release under kShortestDrag cancels the shot.
    void onPointerUp() override {
        if (GameObject* bar = aim.get()) bar->setActive(false);
        const glm::vec2 s = stretch();
        const float len = glm::length(s);
        if (len < kShortestDrag) return;
        // Direction and strength are split so that only the strength is capped: a drag of 3 gives
        // 21, a drag of 5 gives 28.
        const glm::vec2 impulse = glm::normalize(s) * std::min(len, kLongestDrag) * kPowerPerUnit;
        if (auto* rb = getComponent<RigidBody>()) rb->addForce({impulse, 0.0f}, ForceMode::Impulse);
    }

private:
    // Points from the pointer to the disc, which is the direction of flight. Without a main camera
    // it is zero, which both callers treat as too short a drag.
    glm::vec2 stretch() const {
        Camera* cam = Camera::main();
        if (!cam) return {0, 0};
        const glm::vec3 pointer = cam->screenToWorldPoint({Input::mousePosition(), 10.0f});
        return glm::vec2(transform().position()) - glm::vec2(pointer);
    }
};

// Shows frames per second, refreshed twice a second on real time.
class FpsCounter : public Component {
public:
    FB_CLONEABLE(FpsCounter)

protected:
    void update() override {
        frames_++;
        elapsed_ += Time::unscaledDeltaTime();
        // Averages over the whole window: 30 frames in 0.5 s read as 60. Waiting for the half
        // second also keeps the divisor above zero.
        if (elapsed_ < 0.5) return;
        char text[32];
        std::snprintf(text, sizeof text, "FPS %.0f", frames_ / elapsed_);
        if (auto* label = getComponent<Label>()) label->text = text;
        frames_ = 0;
        elapsed_ = 0;
    }

private:
    int frames_ = 0;
    double elapsed_ = 0;
};

GameObject& quad(const std::string& name, glm::vec3 pos, glm::vec2 size, Color color) {
    auto& o = GameObject::create(name);
    o.transform().setPosition(pos);
    auto& q = o.addComponent<QuadRenderer>();
    q.size = size;
    q.material.color = color;
    return o;
}

// The collider takes the same size as the drawn quad, so pieces bounce where the wall is seen.
void wall(const std::string& name, glm::vec2 centre, glm::vec2 size) {
    auto& o = quad(name, {centre, kPieceZ}, size, Color::rgb8(120, 78, 44));
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.material = {0.2f, 0.6f};
}

// `aim` also decides the kind of piece: with a bar it is a player disc that can be flicked, with
// null it is the ball, which moves only when struck.
void piece(const std::string& name, glm::vec2 at, float radius, Color fill, float mass, float drag, float bounce,
           GameObject* aim) {
    auto& o = GameObject::create(name);
    o.setTag(aim ? tag::Player : tag::Ball);
    o.transform().setPosition({at, kPieceZ});
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(mass);
    rb.setDrag(drag);
    rb.setAngularDrag(2.0f);
    // A hard flick can carry a piece far in one physics step; discrete checks could let it skip
    // through a thin wall.
    rb.setCollisionDetection(CollisionDetection::Continuous);
    auto& c = o.addComponent<CircleCollider>();
    c.radius = radius;
    c.material = {0.3f, bounce};
    auto& d = o.addComponent<DiscRenderer>();
    d.radius = radius;
    d.material.color = fill;
    auto& ring = o.addComponent<RingRenderer>();
    ring.innerRadius = radius * 0.78f;
    ring.outerRadius = radius;
    ring.material.color = Color(1, 1, 1, 0.85f);
    // Rim and fill lie at the same depth, so the order puts the rim on top.
    ring.sortingOrder = 1;
    if (aim) o.addComponent<SandboxFlick>().aim = aim;
}

}  // namespace

void buildSandbox() {
    auto& cam = GameObject::create("Main Camera");
    cam.setTag(Camera::mainCameraTag);
    cam.transform().setPosition({0, kCentreY, -10});
    auto& camera = cam.addComponent<Camera>();
    camera.orthographicSize = 10.9f;
    camera.backgroundColor = Color::rgb8(34, 40, 48);

    // The table: grass, stripes, markings.
    const float w = kRight - kLeft, h = kTop - kBottom;
    quad("pitch", {0, kCentreY, 1.0f}, {w, h}, Color::rgb8(46, 132, 64));
    // Paints bands 0, 2, 4 and 6 of eight; the pitch shows through as the others. Each is 30.6 / 8
    // = 3.825 wide.
    for (int i = 0; i < 8; i += 2)
        quad("stripe", {kLeft + w / 8 * (i + 0.5f), kCentreY, 0.9f}, {w / 8, h}, Color::rgb8(52, 142, 70));
    quad("halfway line", {0, kCentreY, 0.8f}, {0.12f, h}, Color(1, 1, 1, 0.8f));
    auto& circle = GameObject::create("centre circle");
    circle.transform().setPosition({0, kCentreY, 0.8f});
    auto& ringR = circle.addComponent<RingRenderer>();
    ringR.innerRadius = 2.9f;
    ringR.outerRadius = 3.02f;
    ringR.material.color = Color(1, 1, 1, 0.8f);

    const float t = 0.6f;  // wall thickness; walls stand just outside the play area
    // Inner faces stand 0.2 outside the play area: this wall covers y 8.0 to 8.6. Top and bottom
    // reach x = ±16.1, the outer faces of the side walls, which closes the corners.
    wall("wall top", {0, kTop + t / 2 + 0.2f}, {w + 2 * t + 0.4f, t});
    wall("wall bottom", {0, kBottom - t / 2 - 0.2f}, {w + 2 * t + 0.4f, t});
    wall("wall left", {kLeft - t / 2 - 0.2f, kCentreY}, {t, h + 0.4f});
    wall("wall right", {kRight + t / 2 + 0.2f, kCentreY}, {t, h + 0.4f});

    // Unit size, so the scale set during a drag is the bar's length and width directly.
    auto& aim = quad("aim", {0, 0, kPieceZ + 0.05f}, {1, 1}, Color(1, 0.85f, 0.2f, 0.9f));
    aim.setActive(false);

    const Color red = Color::rgb8(206, 48, 48), blue = Color::rgb8(40, 90, 210);
    const glm::vec2 spots[] = {{-11, kCentreY}, {-6, kCentreY + 4}, {-6, kCentreY - 4}};
    for (int i = 0; i < 3; ++i) {
        piece("red " + std::to_string(i + 1), spots[i], kDiscRadius, red, 1.0f, 1.2f, 0.5f, &aim);
        // Mirrors the red spot across the halfway line: (-6, 3) becomes (6, 3).
        piece("blue " + std::to_string(i + 1), {-spots[i].x, spots[i].y}, kDiscRadius, blue, 1.0f, 1.2f, 0.5f, &aim);
    }
    piece(tag::Ball, {0, kCentreY}, kBallRadius, Color::rgb8(245, 245, 240), 0.35f, 0.6f, 0.8f, nullptr);

    auto& fps = GameObject::create("fps");
    fps.transform().setPosition({-520, 340, 0});
    auto& label = fps.addComponent<Label>();
    label.size = {200, 40};
    label.text = "FPS --";
    label.fontSize = 26;
    label.alignment = TextAlign::Left;
    label.color = Color(1, 1, 1, 0.9f);
    label.raycastTarget = false;
    // Must share the object with the label, since it looks the label up there.
    fps.addComponent<FpsCounter>();

    auto& hint = GameObject::create("hint");
    hint.transform().setPosition({0, 340, 0});
    auto& hl = hint.addComponent<Label>();
    hl.size = {900, 40};
    hl.text = "Sandbox: drag a disc away and release to flick it";
    hl.fontSize = 24;
    hl.color = Color(1, 1, 1, 0.75f);
    hl.raycastTarget = false;
}

}  // namespace fb
