/*
 * Keeps unowned lists of cameras and renderers and turns them into one frame per draw() call. The
 * main camera's view becomes a top-left pixel rectangle, the world is drawn into it in sorted
 * order, and the UI goes on top. All drawing passes through recorder_, which sits in front of the
 * real backend and decides at finish() whether anything is presented. One shared context_ carries
 * the camera mapping for the frame and is refilled with each object's own mapping just before that
 * renderer draws.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UISystem.h"

namespace fb {
namespace {
constexpr float kViewAspect = 16.0f / 9.0f;

// The camera's letterbox when there is no camera, so widgets still get the 16:9 view.
glm::vec4 letterbox(glm::vec2 out, float aspect) {
    // Full width is tried first, then full height if that is too tall: 1000 x 1000 at 16:9 gives
    // 1000 x 562.5 at y 218.75, and 2000 x 720 gives 1280 x 720 at x 360.
    float w = out.x, h = out.x / aspect;
    if (h > out.y) {
        h = out.y;
        w = out.y * aspect;
    }
    return {(out.x - w) * 0.5f, (out.y - h) * 0.5f, w, h};
}

// Removing a pointer that is not listed does nothing. One erase is enough because the add methods
// refuse duplicates.
template <typename T> void eraseOne(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}
}  // namespace

// recorder_ is built from *backend_, so backend_ must stay declared before it in the class.
RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(std::move(backend)), recorder_(*backend_) {
    context_.backend_ = &recorder_;
}

RenderSystem::~RenderSystem() = default;

void RenderSystem::addCamera(Camera& c) {
    if (std::find(cameras_.begin(), cameras_.end(), &c) == cameras_.end()) cameras_.push_back(&c);
}
void RenderSystem::removeCamera(Camera& c) { eraseOne(cameras_, &c); }

Camera* RenderSystem::mainCamera() const {
    // Lowest id first, so the choice does not depend on the order cameras were re-enabled.
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : cameras_) {
        if (!c->isActiveAndEnabled()) continue;
        // The lowest id is tracked separately for all active cameras and for tagged ones, so a
        // tagged camera wins even over an untagged one with a lower id.
        if (!any || c->id() < any->id()) any = c;
        if (c->gameObject().compareTag(Camera::mainCameraTag) && (!tagged || c->id() < tagged->id())) tagged = c;
    }
    return tagged ? tagged : any;
}

void RenderSystem::addRenderer(Renderer& r) {
    if (std::find(renderers_.begin(), renderers_.end(), &r) == renderers_.end()) renderers_.push_back(&r);
}
void RenderSystem::removeRenderer(Renderer& r) { eraseOne(renderers_, &r); }

glm::vec4 RenderSystem::viewportPixelsTopLeft() const {
    const glm::vec2 out = glm::vec2(backend_->outputSize());
    const Camera* cam = mainCamera();
    const glm::vec4 r = cam ? cam->pixelRect() : letterbox(out, kViewAspect);
    // Camera rectangles measure y from the bottom. With an output 1000 high, a view 500 high
    // starting 100 up has its top at 1000 - 100 - 500 = 400.
    return {r.x, out.y - r.y - r.w, r.z, r.w};
}

void RenderSystem::draw() {
    if (!backend_->wantsFrames()) return;
    RenderBackend& b = recorder_;
    const glm::ivec2 out = b.outputSize();
    const Camera* cam = mainCamera();
    const glm::vec4 view = viewportPixelsTopLeft();
    // Edges are rounded, not the width: x 10.4 and width 100.2 give edges 10 and 111, so 101
    // pixels, where rounding the width alone would stop at 110.
    const int x0 = static_cast<int>(std::lround(view.x)), y0 = static_cast<int>(std::lround(view.y));
    const glm::ivec4 clip{x0, y0, static_cast<int>(std::lround(view.x + view.z)) - x0,
                          static_cast<int>(std::lround(view.y + view.w)) - y0};
    const bool fillsOutput = clip.x <= 0 && clip.y <= 0 && clip.x + clip.z >= out.x && clip.y + clip.w >= out.y;

    drawnLastFrame_ = 0;
    if (!cam) {
        b.beginFrame(Color::black());
    } else if (fillsOutput) {
        b.beginFrame(cam->backgroundColor);
        drawWorld(*cam, clip);
    } else {
        // Clearing ignores the clip, so the bars are cleared black and the view filled.
        b.beginFrame(Color::black());
        b.setClip(clip);
        const Color bg = cam->backgroundColor;
        const float l = static_cast<float>(clip.x), t = static_cast<float>(clip.y);
        const float r = l + static_cast<float>(clip.z), btm = t + static_cast<float>(clip.w);
        const Vertex quad[4] = {{{l, t}, bg, {0, 0}}, {{r, t}, bg, {1, 0}}, {{r, btm}, bg, {1, 1}}, {{l, btm}, bg, {0, 1}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        b.drawTriangles(quad, 4, idx, 6, nullptr);
        drawWorld(*cam, clip);
    }
    // Widgets may lag what they show by under a pixel; the world (a match) is drawn exactly.
    recorder_.setSettling(true);
    Engine::current().ui().draw(b, view);
    recorder_.setSettling(false);
    if (recorder_.finish()) ++framesPresented_;
}

void RenderSystem::drawWorld(const Camera& camera, const glm::ivec4& clip) {
    // The camera's mapping is affine: take it from three points once per frame.
    const float outH = static_cast<float>(backend_->outputSize().y);
    // Screen points have y up, hence the negated y terms. With eye (3, 2) shown at pixel (640,
    // 360) and 36 pixels per unit, the axes are (36, 0) and (0, -36), and the origin is (532,
    // 432).
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 s0 = camera.worldToScreenPoint(eye);
    const glm::vec3 sx = camera.worldToScreenPoint(eye + glm::vec3(1, 0, 0));
    const glm::vec3 sy = camera.worldToScreenPoint(eye + glm::vec3(0, 1, 0));
    PixelTransform& w = context_.world_;
    w.axisX = {sx.x - s0.x, -(sx.y - s0.y)};
    w.axisY = {sy.x - s0.x, -(sy.y - s0.y)};
    w.origin = glm::vec2(s0.x, outH - s0.y) - w.axisX * eye.x - w.axisY * eye.y;
    context_.pixelsPerUnit_ = glm::length(w.axisY);
    context_.visibleRect_ = glm::vec4(clip);

    drawList_.clear();
    for (Renderer* r : renderers_) {
        if (!r->isActiveAndEnabled()) continue;
        const Transform& t = r->transform();
        const glm::vec3 p = t.position();
        const glm::vec3 s = t.lossyScale();
        drawList_.push_back({p.z, r->sortingOrder, r->id(), r, p, t.eulerAngles().z, {s.x, s.y}});
    }
    // Larger z comes first, being farther away. The id settles full ties, so equal items cannot
    // swap places between frames.
    auto before = [](const DrawItem& a, const DrawItem& b) {
        if (a.z != b.z) return a.z > b.z;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.id < b.id;
    };
    // The list is built in last frame's order, so it is nearly sorted: insertion sort is linear then.
    for (size_t i = 1; i < drawList_.size(); ++i) {
        if (!before(drawList_[i], drawList_[i - 1])) continue;
        // Copied out because the shifting below overwrites its slot.
        DrawItem item = drawList_[i];
        size_t j = i;
        for (; j > 0 && before(item, drawList_[j - 1]); --j) drawList_[j] = drawList_[j - 1];
        drawList_[j] = item;
    }
    // Written back only when every renderer was listed. With one disabled, copying the shorter
    // list over the front could drop one pointer and duplicate another.
    if (drawList_.size() == renderers_.size())
        for (size_t i = 0; i < drawList_.size(); ++i) renderers_[i] = drawList_[i].renderer;

    for (const DrawItem& d : drawList_) {
        const float a = glm::radians(d.angleDegrees);
        const float c = std::cos(a), s = std::sin(a);
        PixelTransform& o = context_.object_;
        o.origin = w.apply({d.position.x, d.position.y});
        // The object's x axis is (cos, sin) in the world and its y axis (-sin, cos), each then
        // scaled. At 90 degrees, x scale 2 and 36 pixels per unit, local x becomes (0, -72),
        // straight up on screen.
        o.axisX = (w.axisX * c + w.axisY * s) * d.scale.x;
        o.axisY = (w.axisX * -s + w.axisY * c) * d.scale.y;
        context_.angleDegrees_ = d.angleDegrees;
        context_.scale_ = d.scale;
        d.renderer->draw(context_);
        ++drawnLastFrame_;
    }
}

int Screen::width() { return Engine::current().render().outputSize().x; }
int Screen::height() { return Engine::current().render().outputSize().y; }

}  // namespace fb
