/*
 * Showing writes both text meshes, raises the plate and sets a deadline on the level clock; update
 * lowers the plate once that passes, and the plate's active state alone tells whether the caption
 * is up.
 */
#include "match/MatchCaption.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/TextMesh.h"

namespace fb {
namespace {
TextMesh* meshOf(const ObjectRef& r) {
    GameObject* o = r.get();
    return o ? o->getComponent<TextMesh>() : nullptr;
}
}  // namespace

void MatchCaption::awake() { hide(); }

void MatchCaption::show(const std::string& text, const std::string& small, float seconds) {
    if (TextMesh* t = meshOf(title)) t->text = text;
    if (TextMesh* s = meshOf(subtitle)) s->text = small;
    // The large line sits in the middle of the plate alone, a little higher with a line under it.
    if (GameObject* t = title.get()) {
        glm::vec3 at = t->transform().localPosition();
        at.y = small.empty() ? 0.0f : 0.35f;
        t->transform().setLocalPosition(at);
    }
    if (GameObject* p = panel.get()) p->setActive(true);
    // A later call replaces the deadline: 4 seconds asked at 10 and again at 12 end at 16, not 14.
    hideAt_ = Time::timeSinceLevelLoad() + seconds;
}

void MatchCaption::hide() {
    if (GameObject* p = panel.get()) p->setActive(false);
}

// Also false while a parent of the panel is inactive.
bool MatchCaption::shown() const {
    GameObject* p = panel.get();
    return p && p->activeInHierarchy();
}

std::string MatchCaption::titleText() const {
    TextMesh* t = meshOf(title);
    return t ? t->text : std::string();
}

// Hiding leaves the mesh text alone, so this still answers afterwards; empty without a mesh.
std::string MatchCaption::subtitleText() const {
    TextMesh* s = meshOf(subtitle);
    return s ? s->text : std::string();
}

void MatchCaption::update() {
    if (shown() && Time::timeSinceLevelLoad() >= hideAt_) hide();
}

}  // namespace fb
