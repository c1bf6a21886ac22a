#include "platform/render/FrameRecorder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/render/Texture.h"

namespace fb {
namespace {

uint64_t hashBytes(const void* data, size_t size, uint64_t seed) {
    const uint64_t h = std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
    return seed ^ (h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}
template <typename T> uint64_t hashValue(const T& v, uint64_t seed) { return hashBytes(&v, sizeof v, seed); }

// Rectangles as x0, y0, x1, y1 (exclusive); empty when x1 <= x0.
bool empty(const glm::ivec4& r) { return r.z <= r.x || r.w <= r.y; }
glm::ivec4 unite(const glm::ivec4& a, const glm::ivec4& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Past this share of the output, one whole repaint costs no more than the pieces.
constexpr float kWholeShare = 0.6f;
// Separate areas repainted at most; more are joined.
constexpr size_t kMostAreas = 8;
// Shapes may blend a pixel or two past their vertices (smoothed edges).
constexpr int kShapeMargin = 2;

}  // namespace

FrameRecorder::Command& FrameRecorder::next(Kind kind) {
    if (count_ == frame_.commands.size()) frame_.commands.emplace_back();
    Command& c = frame_.commands[count_++];
    c.kind = kind;
    c.boxKnown = false;
    c.texture = nullptr;
    c.textureKey = 0;
    c.settles = settling_;
    return c;
}

void FrameRecorder::beginFrame(const Color& clear) {
    count_ = 0;
    frame_.vertices.clear();
    frame_.indices.clear();
    frame_.clear = clear;
    frame_.size = target_->outputSize();
}

void FrameRecorder::setClip(const glm::ivec4& rect) {
    Command& c = next(Kind::Clip);
    c.clip = rect;
    c.hash = hashValue(rect, 1);
}

void FrameRecorder::drawTriangles(const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                                  const Texture* texture) {
    if (!vertices || vertexCount <= 0) return;
    Command& c = next(Kind::Triangles);
    c.firstVertex = frame_.vertices.size();
    c.firstIndex = frame_.indices.size();
    c.vertexCount = vertexCount;
    c.indexCount = indices && indexCount > 0 ? indexCount : 0;
    frame_.vertices.insert(frame_.vertices.end(), vertices, vertices + vertexCount);
    if (c.indexCount) frame_.indices.insert(frame_.indices.end(), indices, indices + c.indexCount);
    c.texture = texture;
    uint64_t h = hashBytes(vertices, sizeof(Vertex) * static_cast<size_t>(vertexCount), 2);
    if (c.indexCount) h = hashBytes(indices, sizeof(int) * static_cast<size_t>(c.indexCount), h);
    // An unmade picture is left for the backend to make when it draws it.
    if (texture) {
        c.textureKey = hashValue(texture->made() ? texture->version() : 0u, hashValue(texture->id(), 4));
        h = hashValue(c.textureKey, h);
    }
    c.hash = h;
    glm::vec2 lo = vertices[0].position, hi = lo;
    for (int i = 1; i < vertexCount; ++i) {
        lo = glm::min(lo, vertices[i].position);
        hi = glm::max(hi, vertices[i].position);
    }
    if (texture && texture->made() && vertexCount == 4) {
        // A whole picture on a quad touches no more than the circle round its texels that are not
        // clear: a turning ring's clear corners then reach over nothing.
        const Vertex* corner[2][2] = {};
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 uv = vertices[i].uv;
            if ((uv.x != 0.0f && uv.x != 1.0f) || (uv.y != 0.0f && uv.y != 1.0f)) break;
            corner[uv.x == 1.0f][uv.y == 1.0f] = &vertices[i];
        }
        if (corner[0][0] && corner[1][0] && corner[0][1] && corner[1][1] && texture->width() > 0 && texture->height() > 0) {
            const glm::vec2 o = corner[0][0]->position;
            const float perTexel = std::max(glm::length(corner[1][0]->position - o) / static_cast<float>(texture->width()),
                                            glm::length(corner[0][1]->position - o) / static_cast<float>(texture->height()));
            const glm::vec2 mid = (o + corner[1][1]->position) * 0.5f;
            const float r = texture->contentRadius() * perTexel;
            lo = glm::max(lo, mid - glm::vec2(r));
            hi = glm::min(hi, mid + glm::vec2(r));
        }
    }
    c.box = {static_cast<int>(std::floor(lo.x)) - kShapeMargin, static_cast<int>(std::floor(lo.y)) - kShapeMargin,
             static_cast<int>(std::ceil(hi.x)) + kShapeMargin, static_cast<int>(std::ceil(hi.y)) + kShapeMargin};
    c.boxKnown = true;
}

void FrameRecorder::drawText(const std::string& text, float pixelHeight, const Color& color, glm::vec2 anchor,
                             TextAlign align, float rotationDegrees) {
    if (text.empty()) return;
    drawStyledText(text, pixelHeight, color, TextStyle{}, anchor, align, rotationDegrees);
    frame_.commands[count_ - 1].kind = Kind::Text;
}

void FrameRecorder::drawStyledText(const std::string& text, float pixelHeight, const Color& color,
                                   const TextStyle& style, glm::vec2 anchor, TextAlign align, float rotationDegrees) {
    if (text.empty()) return;
    Command& c = next(Kind::StyledText);
    c.text.assign(text);
    c.pixelHeight = pixelHeight;
    c.color = color;
    c.anchor = anchor;
    c.align = align;
    c.rotation = rotationDegrees;
    c.style = style;
    uint64_t h = hashBytes(text.data(), text.size(), 3);
    h = hashValue(pixelHeight, h);
    h = hashValue(color, h);
    h = hashValue(anchor, h);
    h = hashValue(align, h);
    h = hashValue(rotationDegrees, h);
    h = hashValue(style.bold, h);
    h = hashValue(style.outline ? *style.outline : Color::clear(), h);
    h = hashValue(style.outlineWidth, h);
    h = hashValue(style.shadow ? *style.shadow : Color::clear(), h);
    c.hash = hashValue(style.shadowOffset, h);
}

glm::ivec4 FrameRecorder::boxOf(Command& c) {
    if (c.boxKnown) return c.box;
    c.boxKnown = true;
    if (c.kind == Kind::Clip) {
        c.box = {0, 0, 0, 0};
        return c.box;
    }
    // Measured generously: the bold face is wider, and fonts reach above and below their height.
    const glm::vec2 m = target_->measureText(c.text, c.pixelHeight);
    const float w = m.x * 1.15f + c.pixelHeight * 0.1f, h = std::max(m.y, c.pixelHeight) * 1.3f;
    const float pad = 2.0f + c.style.outlineWidth + std::max(std::abs(c.style.shadowOffset.x), std::abs(c.style.shadowOffset.y));
    glm::vec2 lo, hi;
    if (std::abs(c.rotation) < 0.01f) {
        const float left = c.align == TextAlign::Left ? 0.0f : c.align == TextAlign::Center ? w * 0.5f : w;
        lo = {c.anchor.x - left - pad, c.anchor.y - h * 0.5f - pad};
        hi = {c.anchor.x - left + w + pad, c.anchor.y + h * 0.5f + pad};
    } else {
        const float r = std::sqrt(w * w + h * h * 0.25f) + pad;  // the line turns about its anchor
        lo = c.anchor - glm::vec2(r);
        hi = c.anchor + glm::vec2(r);
    }
    c.box = {static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)), static_cast<int>(std::ceil(hi.x)),
             static_cast<int>(std::ceil(hi.y))};
    return c.box;
}

bool FrameRecorder::withinAPixel(Command& now, const Command& before) {
    if (!now.settles || !before.settles || now.kind != before.kind) return false;
    // Less than this of movement anywhere on the shape leaves it as shown.
    constexpr float kPixel = 1.0f;
    if (now.kind == Kind::Triangles) {
        if (now.vertexCount != before.vertexCount || now.indexCount != before.indexCount ||
            now.textureKey != before.textureKey)
            return false;
        const Vertex* a = &frame_.vertices[now.firstVertex];
        const Vertex* b = &shown_.vertices[before.firstVertex];
        for (int i = 0; i < now.vertexCount; ++i) {
            const glm::vec2 d = glm::abs(a[i].position - b[i].position);
            if (d.x >= kPixel || d.y >= kPixel || !(a[i].color == b[i].color) || a[i].uv != b[i].uv) return false;
        }
        const size_t n = static_cast<size_t>(now.indexCount);
        return n == 0 || std::equal(&frame_.indices[now.firstIndex], &frame_.indices[now.firstIndex] + n,
                                    &shown_.indices[before.firstIndex]);
    }
    if (now.kind != Kind::Text && now.kind != Kind::StyledText) return false;
    const TextStyle &a = now.style, &b = before.style;
    if (now.text != before.text || !(now.color == before.color) || now.align != before.align || a.bold != b.bold ||
        a.outline != b.outline || a.shadow != b.shadow)
        return false;
    // The farthest point of the line moves by the shift, plus its half diagonal times the growth and the turn;
    // a label's outline and shadow grow with it, and move its edge by their own change.
    const glm::ivec4 box = boxOf(now);
    const float reach = 0.5f * glm::length(glm::vec2(box.z - box.x, box.w - box.y));
    const float grow = before.pixelHeight > 0.0f ? std::abs(now.pixelHeight / before.pixelHeight - 1.0f) : 1.0f;
    const float turn = glm::radians(std::abs(now.rotation - before.rotation));
    const float dressing = std::abs(a.outlineWidth - b.outlineWidth) + glm::length(a.shadowOffset - b.shadowOffset);
    return glm::length(now.anchor - before.anchor) + reach * (grow + turn) + dressing < kPixel;
}

void FrameRecorder::settle() {
    // Commands that moved under a pixel, and the boxes of those that changed for real.
    std::vector<size_t>& within = settlingNow_;
    std::vector<glm::ivec4>& changed = scratch_;
    within.clear();
    changed.clear();
    for (size_t i = 0; i < count_; ++i) {
        Command& now = frame_.commands[i];
        Command& before = shown_.commands[i];
        if (now.hash == before.hash) continue;
        if (withinAPixel(now, before)) {
            within.push_back(i);
        } else if (now.kind != Kind::Clip && before.kind != Kind::Clip) {
            changed.push_back(boxOf(now));
            changed.push_back(boxOf(before));
        }
    }
    auto repainted = [&](const glm::ivec4& b) {
        return std::any_of(changed.begin(), changed.end(),
                           [&](const glm::ivec4& c) { return b.x >= c.x && b.y >= c.y && b.z <= c.z && b.w <= c.w; });
    };
    for (size_t i : within) {
        Command& now = frame_.commands[i];
        Command& before = shown_.commands[i];
        // Lying wholly inside an area repainted anyway, it is drawn where it really is: a label
        // then keeps step with the pulsing plate under it instead of repainting on frames of its own.
        if (repainted(boxOf(now)) && repainted(boxOf(before))) continue;
        // Recorded as shown, so what is on screen stays the reference for the next frame.
        if (now.kind == Kind::Triangles) {
            std::copy_n(&shown_.vertices[before.firstVertex], now.vertexCount, &frame_.vertices[now.firstVertex]);
        } else {
            now.pixelHeight = before.pixelHeight;
            now.anchor = before.anchor;
            now.rotation = before.rotation;
            now.style = before.style;
        }
        now.box = before.box;
        now.boxKnown = before.boxKnown;
        now.hash = before.hash;
    }
}

namespace {
int64_t areaOf(const glm::ivec4& r) { return empty(r) ? 0 : int64_t(r.z - r.x) * (r.w - r.y); }

// Adds a box to a few rectangles: joined with one it overlaps or that grows least by it.
void addBox(std::vector<glm::ivec4>& rects, glm::ivec4 box, size_t most) {
    if (empty(box)) return;
    for (;;) {
        size_t best = rects.size();
        int64_t bestGrowth = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const int64_t growth = areaOf(unite(rects[i], box)) - areaOf(rects[i]) - areaOf(box);
            // Overlapping or nearly touching rectangles are cheaper as one.
            if (growth <= 0 || (rects.size() >= most && (best == rects.size() || growth < bestGrowth))) {
                best = i;
                bestGrowth = growth;
                if (growth <= 0) break;
            }
        }
        if (best == rects.size()) {
            rects.push_back(box);
            return;
        }
        box = unite(rects[best], box);
        rects.erase(rects.begin() + static_cast<long>(best));
    }
}
}  // namespace

const std::vector<glm::ivec4>& FrameRecorder::changedAreas() {
    areas_.clear();
    const glm::ivec2 size = frame_.size;
    const glm::ivec4 whole{0, 0, size.x, size.y};
    const bool comparable = shownValid_ && shown_.size == size && shown_.clear == frame_.clear && shownCount_ == count_;
    comparable_ = comparable;
    if (comparable) settle();
    if (!comparable || !target_->keepsPresentedFrame()) {
        // Unless nothing at all changed, the frame is drawn whole.
        bool same = comparable;
        for (size_t i = 0; same && i < count_; ++i) same = frame_.commands[i].hash == shown_.commands[i].hash;
        if (!same) areas_.push_back(whole);
        return areas_;
    }
    std::vector<glm::ivec4>& rects = scratch_;
    rects.clear();
    changedAt_.resize(count_, 0);
    for (size_t i = 0; i < count_; ++i) {
        Command& now = frame_.commands[i];
        Command& before = shown_.commands[i];
        if (now.hash == before.hash && now.kind == before.kind) {
            // The same line in the same place: measured once while it stays.
            if (!now.boxKnown && before.boxKnown) {
                now.box = before.box;
                now.boxKnown = true;
            }
            continue;
        }
        changedAt_[i] = frames_;
        if (now.kind == Kind::Clip || before.kind == Kind::Clip) {
            areas_.push_back(whole);
            return areas_;
        }
        auto inside = [&](glm::ivec4 r) {
            return glm::ivec4{std::max(r.x, 0), std::max(r.y, 0), std::min(r.z, size.x), std::min(r.w, size.y)};
        };
        addBox(rects, inside(boxOf(now)), kMostAreas);
        addBox(rects, inside(boxOf(before)), kMostAreas);
    }
    int64_t total = 0;
    for (const glm::ivec4& r : rects) total += areaOf(r);
    if (static_cast<float>(total) > kWholeShare * static_cast<float>(areaOf(whole))) {
        areas_.push_back(whole);
        return areas_;
    }
    for (const glm::ivec4& r : rects) areas_.push_back({r.x, r.y, r.z - r.x, r.w - r.y});
    return areas_;
}

void FrameRecorder::replay(const glm::ivec4& repaint, int slot, size_t from, size_t keepAt) {
    RenderBackend& t = *target_;
    t.setRepaintArea(repaint);
    t.beginFrame(frame_.clear);
    if (from > 0) {
        if (t.drawUnderlay(slot, repaint)) {
            ++underlaysDrawn_;
            // The clip in force where the kept picture ends.
            for (size_t i = from; i-- > 0;)
                if (frame_.commands[i].kind == Kind::Clip) {
                    t.setClip(frame_.commands[i].clip);
                    break;
                }
        } else {
            underlays_[slot].valid = false;
            from = 0;
            keepAt = 0;
        }
    }
    for (size_t i = from; i < count_; ++i) {
        if (keepAt > 0 && i == keepAt) {
            underlays_[slot].valid = t.keepUnderlay(slot, repaint);
            underlaysKept_ += underlays_[slot].valid;
        }
        Command& c = frame_.commands[i];
        // What lies wholly outside a repainted area would only be clipped away there.
        if (repaint.z > 0 && c.kind != Kind::Clip && !touches(c, repaint)) continue;
        switch (c.kind) {
            case Kind::Clip:
                t.setClip(c.clip);
                break;
            case Kind::Triangles:
                t.drawTriangles(&frame_.vertices[c.firstVertex], c.vertexCount,
                                c.indexCount ? &frame_.indices[c.firstIndex] : nullptr, c.indexCount, c.texture);
                break;
            case Kind::Text:
                t.drawText(c.text, c.pixelHeight, c.color, c.anchor, c.align, c.rotation);
                break;
            case Kind::StyledText:
                t.drawStyledText(c.text, c.pixelHeight, c.color, c.style, c.anchor, c.align, c.rotation);
                break;
        }
    }
    t.endFrame();
}

bool FrameRecorder::touches(Command& c, const glm::ivec4& r) {
    const glm::ivec4 b = boxOf(c);
    return !empty(b) && b.x < r.x + r.z && b.z > r.x && b.y < r.y + r.w && b.w > r.y;
}

size_t FrameRecorder::firstChanged(const glm::ivec4& area) {
    for (size_t i = 0; i < count_; ++i) {
        Command& now = frame_.commands[i];
        Command& before = shown_.commands[i];
        if (now.hash == before.hash && now.kind == before.kind) continue;
        if (touches(now, area) || touches(before, area)) return i;
    }
    return count_;
}

uint64_t FrameRecorder::signature(const glm::ivec4& rect, size_t prefix) {
    uint64_t h = hashValue(frame_.size, hashValue(frame_.clear, 5));
    for (size_t i = 0; i < prefix && i < count_; ++i) {
        Command& c = frame_.commands[i];
        // Clips change how everything after them is drawn, wherever they are.
        if (c.kind == Kind::Clip || touches(c, rect)) h = hashValue(c.hash, hashValue(i, h));
    }
    return h;
}

// Repaints `area` (x, y, w, h): over a kept picture of what lies under it when one is still
// good, keeping one when the area's first changed command was also first a few frames ago (an
// animation), else from the start. Returns the area repainted.
glm::ivec4 FrameRecorder::repaintArea(const glm::ivec4& area) {
    // Frames an area's first changed command is remembered for, and the most kept pixels (a
    // share of the output), so one-off changes keep nothing and the pictures stay small.
    constexpr uint64_t kRecentFrames = 30;
    constexpr float kMostKeptShare = 0.5f;
    auto inside = [](const glm::ivec4& in, const glm::ivec4& out) {
        return in.x >= out.x && in.y >= out.y && in.x + in.z <= out.x + out.z && in.y + in.w <= out.y + out.w;
    };
    const size_t first = firstChanged(area);
    // The good picture that lies under most of the area's commands.
    int best = -1;
    for (int s = 0; s < kUnderlaySlots; ++s) {
        const UnderlayKey& u = underlays_[s];
        if (!u.valid || u.prefix > first || !inside(area, u.rect) || (best >= 0 && u.prefix <= underlays_[best].prefix))
            continue;
        if (signature(u.rect, u.prefix) == u.signature) best = s;
    }
    if (best >= 0) {
        underlays_[best].lastUsed = frames_;
        replay(area, best, underlays_[best].prefix);
        return area;
    }
    std::erase_if(recentFirsts_, [&](const auto& f) { return frames_ - f.second > kRecentFrames; });
    const bool recent = std::any_of(recentFirsts_.begin(), recentFirsts_.end(), [&](const auto& f) { return f.first == first; });
    if (!recent) recentFirsts_.emplace_back(first, frames_);
    if (!recent || first == 0 || first >= count_ || !target_->keepsUnderlays()) {
        replay(area);
        return area;
    }
    // A little larger, so a pulse that grows on stays inside it.
    constexpr int kMargin = 4;
    glm::ivec4 box{std::max(0, area.x - kMargin), std::max(0, area.y - kMargin),
                   std::min(frame_.size.x, area.x + area.z + kMargin), std::min(frame_.size.y, area.y + area.w + kMargin)};
    // Begins under any other animation reaching into the box, which would spoil it every frame;
    // joined to the picture kept for the same beginning (an animation soon has one covering all
    // its frames), which may reach into another again.
    size_t prefix = first;
    int slot = -1;
    for (int round = 0; round < 4; ++round) {
        size_t p = prefix;
        for (size_t i = 0; i < p; ++i)
            if (changedAt_[i] != 0 && frames_ - changedAt_[i] <= kRecentFrames &&
                touches(frame_.commands[i], {box.x, box.y, box.z - box.x, box.w - box.y})) {
                p = i;
                break;
            }
        int same = -1;
        for (int s = 0; s < kUnderlaySlots && same < 0; ++s)
            if (underlays_[s].prefix == p && underlays_[s].rect.z > 0) same = s;
        const bool settled = p == prefix && same == slot;
        prefix = p;
        slot = same;
        if (slot >= 0) {
            const glm::ivec4& r = underlays_[slot].rect;
            box = unite(box, {r.x, r.y, r.x + r.z, r.y + r.w});
        }
        if (settled) break;
    }
    if (prefix == 0) {  // nothing lies under it that stays
        replay(area);
        return area;
    }
    // Else a free one, else the oldest.
    for (int s = 0; s < kUnderlaySlots && slot < 0; ++s)
        if (!underlays_[s].valid) slot = s;
    if (slot < 0) {
        slot = 0;
        for (int s = 1; s < kUnderlaySlots; ++s)
            if (underlays_[s].lastUsed < underlays_[slot].lastUsed) slot = s;
    }
    UnderlayKey& u = underlays_[slot];
    const glm::ivec4 grown{box.x, box.y, box.z - box.x, box.w - box.y};
    int64_t kept = int64_t(grown.z) * grown.w;
    for (int s = 0; s < kUnderlaySlots; ++s)
        if (s != slot && underlays_[s].valid) kept += int64_t(underlays_[s].rect.z) * underlays_[s].rect.w;
    if (static_cast<float>(kept) > kMostKeptShare * static_cast<float>(frame_.size.x) * static_cast<float>(frame_.size.y)) {
        replay(area);
        return area;
    }
    u.valid = false;  // until the new picture is kept
    u.rect = grown;
    u.prefix = prefix;
    u.signature = signature(grown, prefix);
    u.lastUsed = frames_;
    replay(grown, slot, 0, prefix);
    return grown;
}

bool FrameRecorder::finish() {
    if (target_->takeShownFrameLost()) shownValid_ = false;
    ++frames_;
    const std::vector<glm::ivec4>& areas = changedAreas();
    lastRepaint_.clear();
    if (!areas.empty()) {
        // The lines new since the frame shown, so the target can make them together before drawing.
        textLines_.clear();
        for (size_t i = 0; i < count_; ++i) {
            const Command& c = frame_.commands[i];
            if (comparable_ && c.hash == shown_.commands[i].hash && c.kind == shown_.commands[i].kind) continue;
            if (c.kind == Kind::Text || c.kind == Kind::StyledText)
                textLines_.push_back({c.text, c.pixelHeight, c.color, c.kind == Kind::StyledText ? &c.style : nullptr});
        }
        target_->prepareText(textLines_);
    }
    for (const glm::ivec4& a : areas) {
        const bool whole = a.x == 0 && a.y == 0 && a.z == frame_.size.x && a.w == frame_.size.y;
        if (whole) {
            replay(glm::ivec4(0));
            lastRepaint_.push_back(a);
        } else {
            lastRepaint_.push_back(repaintArea(a));
        }
    }
    if (!areas.empty()) target_->endPreparedText();
    if (areas.empty()) target_->idleFrame();
    else target_->presentAreas();
    // This frame is what is shown now; the one before keeps its storage for the next frame.
    std::swap(frame_, shown_);
    shownCount_ = count_;
    count_ = 0;
    shownValid_ = true;
    return !areas.empty();
}

}  // namespace fb
