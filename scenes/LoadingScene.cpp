// "Loading": the game's name, a spinning ball and a progress bar while the main menu loads.
// It also creates the music and click players and the advert manager, which live on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "menus/LoadingScene.h"
#include "pieces/BallRotate.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Paint.h"
#include "scenes/art/Pictures.h"
#include "scenes/sound/GameSounds.h"
#include "services/MusicManager.h"
#include "services/SoundController.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

const Color kNight = Color::rgb8(14, 22, 34);
const Color kGold = Color::rgb8(255, 204, 64);

// Night sky fading into the grass; stretched over the whole canvas.
TexturePtr drawSky() {
    // The colour changes only with height, so four columns are enough. The 180 rows stretch by
    // four to fill the 720-high canvas.
    TexturePtr t = Texture::create(4, 180, "splash-sky");
    Canvas c(*t);
    const Color top = Color::rgb8(16, 26, 44), middle = Color::rgb8(22, 52, 58), bottom = Color::rgb8(24, 86, 46);
    for (int y = 0; y < c.height(); ++y) {
        const float v = (y + 0.5f) / c.height();
        // The middle colour sits at 60% of the height, and both halves reach it, so there is no
        // step. Row 107 gives v = 0.597 and is almost the middle colour; row 108 gives 0.603 and
        // has just started towards the grass.
        const Color col = v < 0.6f ? lerp(top, middle, v / 0.6f) : lerp(middle, bottom, (v - 0.6f) / 0.4f);
        for (int x = 0; x < c.width(); ++x) c.blend(x, y, col);
    }
    return t;
}

// A classic football: a black pentagon in the middle, five more round the edge, seams between.
TexturePtr drawBall() {
    TexturePtr t = Texture::create(160, 160, "splash-ball");
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const vec2 mid = c.centre();
    const float r = 74.0f;
    const float tau = 6.2831853f;
    // A five-pointed star whose inner radius is 0.809 (the cosine of 36 degrees) of the outer one:
    // its inner points fall on the middles of a pentagon's edges, so the sides come out straight.
    auto pentagon = [](vec2 at, float radius, float turn) { return starPoints(at, radius, radius * 0.809f, 5, turn); };

    // Painted first and 3 pixels larger than the ball, so only a thin dark rim remains. Its radius
    // of 77 still fits the 80 from the centre to the picture's edge.
    c.shape([&](vec2 p) { return circle(p, mid, r + 3); }, Color::rgb8(30, 34, 40));
    c.shaded([&](vec2 p) { return circle(p, mid, r); },
             [&](vec2 p) {
                 // Lit from the top left.
                 const float d = glm::length(p - (mid + vec2(-22, -26))) / (2.0f * r);
                 return lerp(Color::white(), Color::rgb8(176, 184, 196), std::clamp(d, 0.0f, 1.0f));
             });
    const Color patch = Color::rgb8(28, 30, 36), seam = Color::rgb8(110, 116, 128);
    const std::vector<vec2> centre = pentagon(mid, 22, 0.0f);
    // Outer pentagons sit off the centre one's corners, each with a corner pointing back at it.
    std::vector<std::vector<vec2>> outer;
    for (int i = 0; i < 5; ++i) {
        const float a = i * tau / 5.0f;
        // Distances are chosen to meet: a centre at 58 less a radius of 21 puts the inward corner
        // at 37, where the first seam ends. The far side reaches past the ball's radius of 74 and
        // is clipped when painted. The half step of 36 degrees in the turn is what aims a corner
        // inwards.
        outer.push_back(pentagon(mid + vec2(std::sin(a), -std::cos(a)) * 58.0f, 21, a + tau / 10.0f));
    }
    // Looks at every second point only, since the ones between are edge middles and a seam has to
    // end on a real corner.
    auto nearestTip = [](const std::vector<vec2>& pts, vec2 to) {
        vec2 best = pts[0];
        for (size_t k = 0; k < pts.size(); k += 2)
            if (glm::length(pts[k] - to) < glm::length(best - to)) best = pts[k];
        return best;
    };
    auto seamLine = [&](vec2 a, vec2 b) {
        c.shapeIn(around(std::vector<vec2>{a, b}, 1.4f), [&](vec2 p) { return intersect(segment(p, a, b, 1.4f), circle(p, mid, r)); }, seam);
    };
    for (int i = 0; i < 5; ++i) {
        const float a = i * tau / 5.0f;
        const vec2 dir(std::sin(a), -std::cos(a));
        // From the centre pentagon's corner at 22 to the outer one's corner at 37.
        seamLine(mid + dir * 22.0f, mid + dir * 37.0f);
        // Between two outer pentagons: a seam from each to a joint, and one on to the edge.
        const float b = a + tau / 10.0f;
        const vec2 joint = mid + vec2(std::sin(b), -std::cos(b)) * 66.0f;
        seamLine(joint, nearestTip(outer[i], joint));
        // The modulo joins the last pentagon back to the first, closing the ring.
        seamLine(joint, nearestTip(outer[(i + 1) % 5], joint));
        // Aims for 80, beyond the ball's edge at 74, so that the clip in seamLine ends it exactly
        // on the edge.
        seamLine(joint, mid + vec2(std::sin(b), -std::cos(b)) * 80.0f);
    }
    // The patches go on after the seams and cover the seam ends.
    for (const auto& o : outer)
        c.shapeIn(around(o, 0.0f), [&](vec2 p) { return intersect(polygon(p, o), circle(p, mid, r)); }, patch);
    c.shapeIn(around(centre, 0.0f), [&](vec2 p) { return polygon(p, centre); }, patch);
    // A soft edge reaches half its softness past the shape.
    c.shapeIn(around(mid + vec2(-26, -30), 16 + 5), [&](vec2 p) { return intersect(circle(p, mid + vec2(-26, -30), 16), circle(p, mid, r)); },
              Color(1, 1, 1, 0.35f), 10.0f);
    return t;
}

// The bar's groove and its gold fill.
TexturePtr drawTrack() {
    TexturePtr t = Texture::create(568, 36, "splash-track");
    Canvas c(*t);
    c.fill(Color(0, 0, 0, 0));
    // The light shape is 3 pixels larger on every side than the dark one painted over it, which
    // leaves an outline around the groove.
    c.shape([](vec2 p) { return roundBox(p, {284, 18}, {282, 16}, 16); }, Color(1, 1, 1, 0.35f));
    c.shape([](vec2 p) { return roundBox(p, {284, 18}, {279, 13}, 13); }, Color::rgb8(10, 16, 24));
    return t;
}

TexturePtr drawFill() {
    // Smaller than the track by 16 pixels each way; centred on it, the fill leaves 8 pixels of
    // groove showing all round.
    TexturePtr t = Texture::create(552, 20, "splash-fill");
    Canvas c(*t);
    c.fill(Color(0, 0, 0, 0));
    c.shaded([](vec2 p) { return roundBox(p, {276, 10}, {275, 9}, 9); },
             [](vec2 p) { return lerp(Color::rgb8(255, 232, 120), Color::rgb8(226, 150, 22), std::clamp(p.y / 20.0f, 0.0f, 1.0f)); });
    c.shape([](vec2 p) { return roundBox(p, {276, 6}, {268, 2}, 2); }, Color(1, 1, 1, 0.35f), 2.0f);
    return t;
}

struct Pictures {
    TexturePtr sky, ball, track, bar;
};
const Pictures& pictures() {
    // Built once, on the first call, so preparing and building the scene share the same textures.
    // The values follow the order of the fields in Pictures; all four have the same type, so a
    // swap would still compile.
    static const Pictures p{Texture::deferred(drawSky), Texture::deferred(drawBall), Texture::deferred(drawTrack),
                            Texture::deferred(drawFill)};
    return p;
}

}  // namespace

void prepareLoadingScene() {
    const Pictures& art = pictures();
    // Pointers let the loop reach the shared textures themselves without copying their handles.
    for (const TexturePtr* t : {&art.sky, &art.ball, &art.track, &art.bar}) (*t)->makeAhead();
    // The spotlight and the ball's shadow both use this one.
    circleTexture()->makeAhead();
}

void buildLoadingScene() {
    const Pictures& art = pictures();
    const TexturePtr &sky = art.sky, &ballPicture = art.ball, &track = art.track, &bar = art.bar;
    // The menu comes next: its pictures are painted behind the splash.
    prepareMenuScene();
    kit::camera({0, 0, -10}, 5.0f, kNight);

    kit::image("background", {0, 0}, {1280, 720}, sky);
    kit::image("spotlight", {0, -40}, {520, 520}, circleTexture(), Color(1, 1, 0.85f, 0.07f));

    Label& title = kit::label("title", {0, 200}, {1000, 140}, "FLICKBALL", 120, kGold);
    title.outlineColor = Color::rgb8(70, 36, 0);
    title.outlineWidth = 4.0f;
    title.shadowColor = Color(0, 0, 0, 0.6f);
    title.shadowOffset = {6.0f, -7.0f};
    kit::label("subtitle", {0, 112}, {700, 40}, "TABLE FOOTBALL", 28, Color(1, 1, 1, 0.85f)).outlineColor =
        Color(0, 0, 0, 0.4f);

    kit::image("ballShadow", {0, -122}, {120, 22}, circleTexture(), Color(0, 0, 0, 0.45f));
    auto& ball = kit::image("ball", {0, -40}, {140, 140}, ballPicture);  // a picture, no tag (name-sweep: keep)

    kit::image("progressTrack", {0, -212}, {568, 36}, track);
    auto& fill = kit::image("progressBar", {0, -212}, {552, 20}, bar);
    fill.getComponent<Image>()->fillAmount = 0.0f;
    Label& caption = kit::label("progressText", {0, -254}, {400, 30}, "LOADING 0%", 22, Color(1, 1, 1, 0.9f));
    kit::label("hint", {0, -322}, {1000, 30}, "Flick your discs at the ball and beat the keeper", 20,
          Color(1, 1, 1, 0.6f));

    auto& controller = GameObject::create("LoadingScene");
    auto& loading = controller.addComponent<LoadingScene>();
    loading.progressBar = fill.getComponent<Image>();
    loading.progressText = &caption;
    controller.addComponent<BallRotate>().ball = ball;
}

}  // namespace fb
