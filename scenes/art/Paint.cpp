/*
 * Works out distances to the longer shapes and builds star outlines, with no state between calls;
 * the corners from starPoints can be passed straight to polygon.
 */
#include "scenes/art/Paint.h"

#include <numbers>

namespace fb::paint {

float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth) {
    const glm::vec2 pa = p - a, ba = b - a;
    // Clamping to the ends gives round caps; a and b must differ, or this divides by zero.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfWidth;
}

float band(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth) {
    const glm::vec2 dir = glm::normalize(b - a);
    const glm::vec2 d = p - a;
    return std::fabs(d.x * dir.y - d.y * dir.x) - halfWidth;
}

float polygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
    const size_t n = v.size();
    // Too few corners enclose nothing, so a huge distance leaves the picture untouched.
    if (n < 3) return 1e9f;
    // Kept squared until the return, so one square root does for the whole outline.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const glm::vec2 e = v[j] - v[i];
        const glm::vec2 w = p - v[i];
        const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Crossing count decides inside or outside.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<glm::vec2> starPoints(glm::vec2 c, float outer, float inner, int points, float rotation) {
    std::vector<glm::vec2> pts;
    pts.reserve(static_cast<size_t>(points) * 2);
    for (int i = 0; i < points * 2; ++i) {
        const float a = rotation + static_cast<float>(i) * std::numbers::pi_v<float> / static_cast<float>(points);
        const float r = (i % 2 == 0) ? outer : inner;
        // Minus cosine points up, as rows grow downwards.
        pts.push_back(c + glm::vec2(std::sin(a), -std::cos(a)) * r);
    }
    return pts;
}

}  // namespace fb::paint
