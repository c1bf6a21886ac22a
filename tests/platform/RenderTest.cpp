// Drawing checked on real pixels: an offscreen software renderer needs no display.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/FrameRecorder.h"
#include "platform/render/PaintedQuadRenderer.h"
#include "platform/render/QuadRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RingRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRaster.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/render/TextureLiveness.h"
#include "platform/render/backends/NullRenderBackend.h"
#include "platform/render/backends/SdlRenderBackend.h"
#include "platform/render/backends/SoftwareRaster.h"
#include "platform/services/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/support/EngineFixture.h"

namespace fb {
namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr uint32_t kBackground = 0x204060;

int sceneCounter = 0;

// Per channel within `tolerance` (SDL's own blending rounds down by one now and then).
bool closeTo(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// An engine drawing into a 320 x 240 offscreen surface: a 4:3 output, so the 16:9 view is
// 320 x 180 with 30-pixel bars above and below, 9 pixels per world unit, origin at (160, 120).
// Runs with our span rasterizer and with SDL_RenderGeometry, which must draw alike.
class RenderTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr glm::ivec2 kSize{320, 240};

    void SetUp() override { start(SdlRenderOptions{}); }

    void start(SdlRenderOptions options) {
        engine.reset();
        options.directRaster = GetParam();
        auto b = std::make_unique<SdlRenderBackend>(kSize, options);
        backend = b.get();
        ASSERT_TRUE(backend->ok());
        EngineConfig config;
        config.render = std::move(b);
        engine = std::make_unique<Engine>(std::move(config));
    }

    // Builds a scene with a camera at z = -10 plus whatever `build` adds, then draws one frame.
    void scene(const std::function<void()>& build) {
        const std::string name = "render-test-" + std::to_string(++sceneCounter);
        SceneRegistry::add(name, [build] {
            GameObject& cam = GameObject::create("cam");
            cam.transform().setPosition({0, 0, -10});
            cam.addComponent<Camera>().backgroundColor = Color::rgb8(0x20, 0x40, 0x60);
            build();
        });
        engine->loadSceneNow(name);
        step();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->frame(1.0 / 60.0);
    }

    // RGB of the last frame at a world point on the z = 0 plane.
    uint32_t at(glm::vec2 world) {
        const glm::ivec2 p{static_cast<int>(160 + 9 * world.x), static_cast<int>(120 - 9 * world.y)};
        return pixel(p.x, p.y);
    }
    uint32_t pixel(int x, int y) {
        std::vector<uint32_t> px;
        glm::ivec2 size;
        EXPECT_TRUE(backend->readPixels(px, size));
        EXPECT_EQ(size, kSize);
        return px.at(static_cast<size_t>(y) * size.x + x) & 0xFFFFFF;
    }
    // Pixels in [x0, x1) x [y0, y1) brighter than the background.
    int brightPixels(int x0, int y0, int x1, int y1) {
        std::vector<uint32_t> px;
        glm::ivec2 size;
        EXPECT_TRUE(backend->readPixels(px, size));
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (((px[static_cast<size_t>(y) * size.x + x] >> 8) & 0xFF) > 0xB0) ++n;
        return n;
    }

    static GameObject& object(const char* name, glm::vec3 pos) {
        GameObject& o = GameObject::create(name);
        o.transform().setPosition(pos);
        return o;
    }
    static QuadRenderer& quad(const char* name, glm::vec3 pos, glm::vec2 size, Color c) {
        QuadRenderer& q = object(name, pos).addComponent<QuadRenderer>();
        q.size = size;
        q.material.color = c;
        return q;
    }

    SdlRenderBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
};

// The blue disc is created first, so only depth can put it in front of the red quad.
TEST_P(RenderTest, NearerShapeWinsAndBarsStayBlack) {
    for (const auto& [discZ, atOverlap] : {std::pair{-1.0f, kBlue}, std::pair{0.0f, kRed}}) {
        SCOPED_TRACE(discZ);
        scene([&] {
            DiscRenderer& d = object("disc", {2, 0, discZ}).addComponent<DiscRenderer>();
            d.radius = 2;
            d.material.color = Color(0, 0, 1);
            quad("quad", {0, 0, -0.5f}, {6, 6}, Color(1, 0, 0));
        });
        EXPECT_EQ(backend->directRaster(), GetParam());
        EXPECT_EQ(at({2, 0}), atOverlap);
        EXPECT_EQ(at({-2, 0}), kRed);
        EXPECT_EQ(at({0, 2.5f}), kRed);
        EXPECT_EQ(at({10, 0}), kBackground);
        EXPECT_EQ(pixel(5, 120), kBackground);
        EXPECT_EQ(pixel(160, 31), kBackground);
        EXPECT_EQ(pixel(160, 208), kBackground);
        for (int y : {0, 29, 210, 239}) EXPECT_EQ(pixel(160, y), kBlack) << "bar row " << y;
    }
}

// Equal z: sortingOrder decides, then creation order (later on top).
TEST_P(RenderTest, EqualDepthOrdersBySortingOrderThenCreation) {
    struct Case {
        int firstOrder, secondOrder;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 0, kBlue}, Case{1, 0, kRed}, Case{0, -1, kRed}, Case{-1, 0, kBlue}}) {
        scene([&] {
            quad("first", {0, 0, 0}, {4, 4}, Color(1, 0, 0)).sortingOrder = c.firstOrder;
            quad("second", {0, 0, 0}, {4, 4}, Color(0, 0, 1)).sortingOrder = c.secondOrder;
        });
        EXPECT_EQ(at({0, 0}), c.expected) << c.firstOrder << " vs " << c.secondOrder;
    }
}

TEST_P(RenderTest, PoseFollowsWorldRotationScaleAndParents) {
    struct Case {
        const char* what;
        float angle;
        glm::vec2 scale;
        glm::vec2 size;
        bool parentTurned;  // the turn is on a parent instead of the quad
        glm::vec2 inside, outside;
    };
    const Case cases[] = {
        {"turned 90", 90, {1, 1}, {8, 1}, false, {0, 3}, {3, 0}},
        {"turned 45", 45, {1, 1}, {8, 0.5f}, false, {2, 2}, {2, -2}},
        {"stretched", 0, {1, 4}, {1, 1}, false, {0, 1.5f}, {1.5f, 0}},
        {"parent turned", 90, {1, 1}, {8, 1}, true, {0, -3}, {-3, 0}},
    };
    for (const Case& c : cases) {
        scene([&] {
            QuadRenderer& q = quad("q", {0, 0, 0}, c.size, Color(1, 0, 0));
            q.transform().setLocalScale({c.scale, 1});
            if (c.parentTurned) {
                GameObject& parent = object("parent", {0, 0, 0});
                parent.transform().setEulerAngles({0, 0, c.angle});
                q.transform().setParent(&parent.transform(), false);
            } else {
                q.transform().setEulerAngles({0, 0, c.angle});
            }
        });
        EXPECT_EQ(at(c.inside), kRed) << c.what;
        EXPECT_EQ(at(c.outside), kBackground) << c.what;
    }
}

TEST_P(RenderTest, CameraPositionMovesTheView) {
    scene([&] { quad("q", {5, 0, 0}, {2, 2}, Color(1, 0, 0)); });
    EXPECT_EQ(at({5, 0}), kRed);
    Camera::main()->transform().setPosition({5, 0, -10});
    step();
    EXPECT_EQ(at({0, 0}), kRed);
    EXPECT_EQ(at({5, 0}), kBackground);
}

// Row 0 of a texture is its top: the quad must show it the right way up and unmirrored.
TEST_P(RenderTest, TexturedShapesShowTheTextureUpright) {
    // 2 x 2 blocks per quadrant, so filtering cannot blend colours at the quadrant centres.
    TexturePtr tex = Texture::create(4, 4, "quadrants");
    const Color quadrants[2][2] = {{Color(1, 0, 0), Color(0, 1, 0)}, {Color(0, 0, 1), Color(1, 1, 1)}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->setPixel(x, y, quadrants[y / 2][x / 2]);
    TexturePtr flag = Texture::create(2, 1, "flag");
    flag->setPixel(0, 0, Color(1, 0, 0));
    flag->setPixel(1, 0, Color(0, 0, 1));
    scene([&] {
        quad("q", {-6, 0, 0}, {8, 8}, Color::white()).material.mainTexture = tex;
        DiscRenderer& d = object("disc", {6, 0, 0}).addComponent<DiscRenderer>();
        d.radius = 3;
        d.material.mainTexture = flag;
    });
    EXPECT_EQ(at({-8, 2}), kRed);
    EXPECT_EQ(at({-4, 2}), kGreen);
    EXPECT_EQ(at({-8, -2}), kBlue);
    EXPECT_EQ(at({-4, -2}), kWhite);
    EXPECT_EQ(at({4.5f, 0}), kRed);
    EXPECT_EQ(at({7.5f, 0}), kBlue);
    EXPECT_EQ(at({3.5f, 2.5f}), kBackground);  // outside the disc, inside its square

    // Turned a quarter counter-clockwise, the flag's left half ends up at the bottom.
    GameObject::find("disc")->transform().setEulerAngles({0, 0, 90});
    step();
    EXPECT_EQ(at({6, -1.5f}), kRed);
    EXPECT_EQ(at({6, 1.5f}), kBlue);
}

TEST_P(RenderTest, TransparentTexelsAndColoursBlendOverWhatIsBehind) {
    TexturePtr half = Texture::create(2, 1, "half");
    half->setPixel(0, 0, Color(1, 0, 0));
    half->setPixel(1, 0, Color(1, 0, 0, 0));
    scene([&] {
        quad("q", {-5, 0, 0}, {6, 4}, Color::white()).material.mainTexture = half;
        DiscRenderer& d = object("shadow", {5, 0, 0}).addComponent<DiscRenderer>();
        d.radius = 3;
        d.material.color = Color(0, 0, 0, 0.5f);
    });
    EXPECT_EQ(at({-6.5f, 0}), kRed);
    EXPECT_PRED3(closeTo, at({-3.5f, 0}), kBackground, 2);
    // Half black over 0x204060, the same everywhere: no darker seams where the disc's triangles meet.
    const uint32_t centre = at({5, 0});
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x30, 2);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 0x20, 2);
    for (float dx = -2.25f; dx <= 2.25f; dx += 0.25f)
        for (float dy = -1.0f; dy <= 1.0f; dy += 0.25f) ASSERT_EQ(at({5 + dx, dy}), centre) << dx << ", " << dy;
}

TEST_P(RenderTest, VertexColoursVaryAcrossTheShape) {
    scene([] {});
    // Drawn straight through the backend inside a frame of its own.
    SdlRenderBackend& b = *backend;
    b.beginFrame(Color::black());
    const Color red(1, 0, 0), blue(0, 0, 1);
    const Vertex quadVerts[4] = {{{100, 50}, red, {0, 0}}, {{200, 50}, blue, {1, 0}}, {{200, 100}, blue, {1, 1}},
                                 {{100, 100}, red, {0, 1}}};
    const int fan[6] = {0, 1, 2, 0, 2, 3};
    b.drawTriangles(quadVerts, 4, fan, 6, nullptr);
    // Loose triangles, no index list.
    const Vertex tri[3] = {{{100, 150}, red, {0, 0}}, {{200, 150}, red, {0, 0}}, {{100, 200}, red, {0, 0}}};
    b.drawTriangles(tri, 3, nullptr, 0, nullptr);
    b.endFrame();
    EXPECT_EQ(b.drawCallsLastFrame(), 2);
    const uint32_t left = pixel(102, 75), mid = pixel(150, 75), right = pixel(198, 75);
    EXPECT_GT(left >> 16, 0xF0u);
    EXPECT_LT(left & 0xFF, 0x10u);
    EXPECT_NEAR(static_cast<int>(mid >> 16), 0x80, 4);
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), 0x80, 4);
    EXPECT_GT(right & 0xFF, 0xF0u);
    EXPECT_EQ(pixel(110, 160), kRed);
    EXPECT_EQ(pixel(190, 190), kBlack);  // the other half of the triangle's box
}

TEST_P(RenderTest, WorldStaysInsideTheLetterboxedView) {
    scene([&] { quad("huge", {0, 0, 0}, {100, 100}, Color(0, 1, 0)); });
    EXPECT_EQ(pixel(160, 120), kGreen);
    EXPECT_EQ(pixel(0, 30), kGreen);
    EXPECT_EQ(pixel(319, 209), kGreen);
    EXPECT_EQ(pixel(0, 29), kBlack);
    EXPECT_EQ(pixel(319, 210), kBlack);
}

TEST_P(RenderTest, DeferredPictureIsPaintedWhenFirstDrawn) {
    int painted = 0;
    const TexturePtr tex = Texture::deferred([&] {
        ++painted;
        TexturePtr t = Texture::create(4, 4, "late");
        t->fill(Color(1, 0, 0));
        return t;
    });
    QuadRenderer* q = nullptr;
    scene([&] {
        q = &quad("q", {0, 0, 0}, {4, 4}, Color::white());
        q->material.mainTexture = tex;
        q->gameObject().setActive(false);
    });
    step(3);
    EXPECT_EQ(painted, 0);
    q->gameObject().setActive(true);
    step(2);
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(at({0, 0}), kRed);
    EXPECT_EQ(tex->width(), 4);
}

// Made ahead on a worker, a picture is painted once, before it is drawn, and shows the same;
// with making ahead off (a run that draws nothing) asking for it starts nothing.
TEST_P(RenderTest, PictureMadeAheadIsPaintedOnceOnAWorker) {
    std::atomic<int> painted{0};
    std::atomic<bool> onWorker{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    auto make = [&] {
        ++painted;
        onWorker = std::this_thread::get_id() != mainThread;
        TexturePtr t = Texture::create(4, 4, "ahead");
        t->fill(Color(1, 0, 0));
        return t;
    };
    const TexturePtr off = Texture::deferred(make);
    off->makeAhead();
    EXPECT_EQ(painted, 0);
    EXPECT_FALSE(off->made());

    Texture::setMakeAhead(true);
    const TexturePtr tex = Texture::deferred(make);
    tex->makeAhead();
    tex->makeAhead();
    Texture::setMakeAhead(false);
    QuadRenderer* q = nullptr;
    scene([&] {
        q = &quad("q", {0, 0, 0}, {4, 4}, Color::white());
        q->material.mainTexture = tex;
    });
    step(2);
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(tex->made());
    EXPECT_EQ(at({0, 0}), kRed);
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->name(), "ahead");
}

TEST_P(RenderTest, TexturesUploadOnceAndAgainOnlyWhenChanged) {
    TexturePtr tex = Texture::create(4, 4, "plain");
    tex->fill(Color(1, 0, 0));
    GameObject* holder = nullptr;
    scene([&] {
        QuadRenderer& q = quad("q", {0, 0, 0}, {4, 4}, Color::white());
        q.material.mainTexture = tex;
        holder = &q.gameObject();
    });
    step(10);
    EXPECT_EQ(backend->textureUploadsTotal(), 1u);
    EXPECT_EQ(at({0, 0}), kRed);

    tex->fill(Color(0, 1, 0));
    step(5);
    EXPECT_EQ(backend->textureUploadsTotal(), 2u);
    EXPECT_EQ(at({0, 0}), kGreen);

    // Once the texture is gone its upload is freed at the next sweep.
    const uint64_t id = tex->id();
    GameObject::destroy(holder);
    step();
    tex.reset();
    EXPECT_FALSE(textureAlive(id));
    step(61);
    EXPECT_EQ(backend->textureCacheSize(), 0u);
}

TEST_P(RenderTest, SpriteIsSizedFromItsPixelsAndTinted) {
    TexturePtr pic = Texture::create(100, 50, "pic");
    pic->fill(Color::white());
    scene([&] {
        SpriteRenderer& s = object("s", {0, 0, 0}).addComponent<SpriteRenderer>();
        s.sprite = pic;
        s.pixelsPerUnit = 10;  // 10 x 5 units
        s.color = Color(1, 0, 0);
    });
    EXPECT_EQ(at({4.5f, 0}), kRed);
    EXPECT_EQ(at({0, 2.2f}), kRed);
    EXPECT_EQ(at({5.5f, 0}), kBackground);
    EXPECT_EQ(at({0, 3}), kBackground);
}

TEST_P(RenderTest, RingLeavesItsMiddleOpen) {
    scene([&] {
        RingRenderer& r = object("ring", {0, 0, 0}).addComponent<RingRenderer>();
        r.innerRadius = 2;
        r.outerRadius = 3;
        r.material.color = Color(0, 1, 0);
    });
    EXPECT_EQ(at({0, 0}), kBackground);
    EXPECT_EQ(at({2.5f, 0}), kGreen);
    EXPECT_EQ(at({0, -2.5f}), kGreen);
    EXPECT_EQ(at({3.5f, 0}), kBackground);
}

TEST_P(RenderTest, AtRestNothingIsDrawnAndAMoveRepaintsOnlyItsArea) {
    QuadRenderer* mover = nullptr;
    scene([&] {
        quad("still", {-6, 0, 0}, {4, 4}, Color(1, 0, 0));
        mover = &quad("mover", {6, 3, 0}, {2, 2}, Color(0, 1, 0));
    });
    step(3);
    const uint64_t shown = engine->render().framesPresented();
    step(10);
    EXPECT_EQ(engine->render().framesPresented(), shown);
    EXPECT_TRUE(engine->render().lastRepaint().empty());

    mover->transform().setPosition({6, -3, 0});
    step();
    EXPECT_EQ(engine->render().framesPresented(), shown + 1);
    ASSERT_FALSE(engine->render().lastRepaint().empty());
    int repainted = 0;
    for (const glm::ivec4& r : engine->render().lastRepaint()) repainted += r.z * r.w;
    EXPECT_LT(repainted, 40 * 80);  // round the old and the new place, not the whole frame
    std::vector<uint32_t> partial, whole;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(partial, size));
    EXPECT_EQ(at({6, -3}), 0x00FF00u);
    EXPECT_EQ(at({6, 3}), 0x204060u);
    EXPECT_EQ(at({-6, 0}), 0xFF0000u);

    // The same frame drawn whole is the same picture.
    engine->render().redrawAll();
    step();
    ASSERT_TRUE(backend->readPixels(whole, size));
    EXPECT_EQ(engine->render().lastRepaint().at(0), glm::ivec4(0, 0, kSize.x, kSize.y));
    EXPECT_TRUE(partial == whole);
}

// A repaint of a small area draws only the commands that reach into it: the still quads and
// labels elsewhere are not drawn there at all, and the frame is the same as one drawn whole.
TEST_P(RenderTest, RepaintDrawsOnlyWhatReachesIntoItsArea) {
    QuadRenderer* mover = nullptr;
    scene([&] {
        for (int i = 0; i < 6; ++i) quad("still", {-14.0f + 2.5f * i, -6, 0}, {2, 2}, Color(1, 0, 0));
        for (int i = 0; i < 4; ++i) {
            Label& l = object("label", {-400.0f, 200.0f - 110.0f * i, 0}).addComponent<Label>();
            l.size = {400, 100};
            l.text = "STILL " + std::to_string(i);
            l.fontSize = 60;
            l.outlineColor = Color(0, 0, 0);
            l.outlineWidth = 4;
        }
        mover = &quad("mover", {12, 5, 0}, {2, 2}, Color(0, 1, 0));
    });
    step(3);
    mover->transform().setPosition({12, 4, 0});
    step();
    ASSERT_EQ(engine->render().lastRepaint().size(), 1u);
    EXPECT_EQ(backend->drawCallsLastFrame(), 2);  // the camera's background and the mover
    std::vector<uint32_t> partial, whole;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(partial, size));
    engine->render().redrawAll();
    step();
    EXPECT_EQ(backend->drawCallsLastFrame(), 12);
    ASSERT_TRUE(backend->readPixels(whole, size));
    EXPECT_TRUE(partial == whole);
}

// Only lines new since the frame shown are offered to the backend to make ahead: a frame where
// only a shape moved offers none, one where a label changed offers that one, and a frame drawn
// whole offers them all.
TEST(FrameRecorderTest, OffersOnlyNewLinesToMakeAhead) {
    struct Target : NullRenderBackend {
        std::vector<size_t> offered;
        void prepareText(const std::vector<TextLine>& lines) override { offered.push_back(lines.size()); }
        bool keepsPresentedFrame() const override { return true; }
    } target;
    FrameRecorder recorder(target);
    TextStyle dressed;
    dressed.outline = Color::black();
    dressed.outlineWidth = 2;
    auto frame = [&](float x, const std::string& third) {
        recorder.beginFrame(Color::black());
        recorder.drawText("ONE", 20, Color::white(), {100, 100}, TextAlign::Center, 0);
        recorder.drawStyledText("TWO", 20, Color::white(), dressed, {100, 200}, TextAlign::Center, 0);
        recorder.drawText(third, 20, Color::white(), {100, 300}, TextAlign::Center, 0);
        const Vertex v[4] = {{{x, 500}, Color::white(), {0, 0}}, {{x + 20, 500}, Color::white(), {1, 0}},
                             {{x + 20, 520}, Color::white(), {1, 1}}, {{x, 520}, Color::white(), {0, 1}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        recorder.drawTriangles(v, 4, idx, 6, nullptr);
        return recorder.finish();
    };
    EXPECT_TRUE(frame(600, "THREE"));
    EXPECT_TRUE(frame(640, "THREE"));
    EXPECT_FALSE(frame(640, "THREE"));
    EXPECT_TRUE(frame(640, "FOUR"));
    recorder.forgetShown();
    EXPECT_TRUE(frame(640, "FOUR"));
    EXPECT_EQ(target.offered, (std::vector<size_t>{3, 0, 1, 3}));
}

// Canvas units are a quarter pixel here (1280 x 720 onto 320 x 180).
TEST_P(RenderTest, WidgetsRepaintOncePerPixelTheyMoveAndTheWorldEveryMove) {
    GameObject* mover = nullptr;
    QuadRenderer* ball = nullptr;
    scene([&] {
        mover = &object("mover", {200, 0, 0});
        Image& img = mover->addComponent<Image>();
        img.size = {100, 100};
        img.color = Color(0, 1, 0);
        ball = &quad("ball", {-6, 0, 0}, {2, 2}, Color(1, 0, 0));
    });
    step(3);
    const uint64_t shown = engine->render().framesPresented();
    struct Move {
        float dx;              // canvas units
        uint64_t presented;    // frames presented since the start
    };
    // Half a pixel stays as shown; the next half makes a whole one from what is shown.
    for (const Move m : {Move{2, 0}, Move{2, 1}, Move{1, 1}, Move{-2, 1}, Move{5, 2}, Move{-0.5f, 2}}) {
        mover->transform().setPosition(mover->transform().position() + glm::vec3(m.dx, 0, 0));
        step();
        EXPECT_EQ(engine->render().framesPresented(), shown + m.presented) << "after a move of " << m.dx;
    }
    // Drawn last at x = 208, its left edge at pixel 160 + (208 - 50) / 4 = 199.5.
    EXPECT_EQ(pixel(201, 120), kGreen);
    EXPECT_EQ(pixel(197, 120), kBackground);
    // A redraw of the whole shows where it really is, a fraction further.
    engine->render().redrawAll();
    step();
    EXPECT_EQ(engine->render().framesPresented(), shown + 3);

    // The world is drawn as it is: half a pixel is repainted.
    const uint64_t before = engine->render().framesPresented();
    ball->transform().setPosition({-6.0f + 0.5f / 9.0f, 0, 0});
    step();
    EXPECT_EQ(engine->render().framesPresented(), before + 1);
}

// A button beating slowly: its plate and its outlined label (whose outline and shadow grow with
// it) repaint together, once per pixel the plate's corners move; frames between present nothing.
TEST_P(RenderTest, PulsingPlateAndItsDressedLabelRepaintTogether) {
    GameObject* button = nullptr;
    scene([&] {
        button = &object("button", {0, 0, 0});
        Image& plate = button->addComponent<Image>();
        plate.size = {800, 200};  // 200 x 50 pixels
        plate.color = Color(0, 0.6f, 0);
        GameObject& text = object("text", {0, 0, 0});
        text.transform().setParent(&button->transform());
        Label& l = text.addComponent<Label>();
        l.size = {800, 200};
        l.text = "PLAY";
        l.fontSize = 120;
        l.bold = true;
        l.outlineColor = Color(0, 0, 0, 0.5f);
        l.outlineWidth = 8;
        l.shadowColor = Color(0, 0, 0, 0.5f);
        l.shadowOffset = {6, -6};
    });
    step(3);
    const uint64_t shown = engine->render().framesPresented();
    // 0.3 % a frame: the plate's corners move 0.3 pixels, the label's farthest point less.
    for (int i = 1; i <= 30; ++i) {
        const uint64_t before = engine->render().framesPresented();
        button->transform().setLocalScale({1.0f + 0.003f * i, 1.0f + 0.003f * i, 1.0f});
        step();
        if (engine->render().framesPresented() == before) continue;
        int widest = 0;
        for (const glm::ivec4& r : engine->render().lastRepaint()) widest = std::max(widest, r.z);
        EXPECT_GE(widest, 200) << "frame " << i << " repainted the label without its plate";
    }
    const uint64_t presented = engine->render().framesPresented() - shown;
    EXPECT_GE(presented, 6u);  // 9 % of 100 pixels each side
    EXPECT_LE(presented, 10u);
}

// A picture turning in front of a half-clear panel: after the first frames the area under it is a
// kept picture copied back, the repaint covers only the circle its picture fills, and the frame
// equals the same frame drawn whole (but for a step of rounding where a turned picture's rows
// start at the area's edge; SDL's own filter differs more under a clip, so only our rasterizer,
// which partial frames use, is held to it).
TEST_P(RenderTest, AnimationRepaintsOverOneKeptPictureOfWhatLiesUnderIt) {
    TexturePtr backdrop = Texture::create(64, 36, "backdrop");
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) backdrop->setPixel(x, y, Color(x / 64.0f, y / 36.0f, 0.5f));
    // A disc, red on its left half, blue on its right, in a square with clear corners.
    TexturePtr disc = Texture::create(64, 64, "disc");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (glm::length(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(32)) < 30.0f)
                disc->setPixel(x, y, x < 32 ? Color(1, 0, 0) : Color(0, 0, 1));
    GameObject* turner = nullptr;
    Image* panel = nullptr;
    scene([&] {
        Image& back = object("backdrop", {0, 0, 0}).addComponent<Image>();
        back.size = {1280, 720};
        back.texture = backdrop;
        panel = &object("panel", {0, 0, 0}).addComponent<Image>();
        panel->size = {600, 400};
        panel->color = Color(0, 0, 0, 0.6f);
        turner = &object("turner", {0, 0, 0});
        Image& pic = turner->addComponent<Image>();
        pic.size = {160, 160};  // 40 pixels
        pic.texture = disc;
    });
    step(3);
    const uint64_t kept = engine->render().underlaysKept();
    for (int i = 1; i <= 30; ++i) {
        turner->transform().setEulerAngles({0, 0, 12.0f * i});
        step();
        ASSERT_EQ(engine->render().lastRepaint().size(), 1u);
        const glm::ivec4 r = engine->render().lastRepaint()[0];
        // The circle of 38 pixels and a few round it (more when a picture is kept); the turned
        // square's corners would reach 57.
        EXPECT_LE(std::max(r.z, r.w), 54) << "frame " << i;
    }
    if (GetParam()) {
        EXPECT_LE(engine->render().underlaysKept() - kept, 2u);
        EXPECT_GE(engine->render().underlaysDrawn(), 25u);
    }
    auto sameFrame = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!closeTo(a[i], b[i], 1)) return false;
        return true;
    };
    std::vector<uint32_t> partial, whole;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(partial, size));
    EXPECT_TRUE(closeTo(pixel(160 - 12, 120), kRed, 8));  // a whole turn: red on the left again
    EXPECT_TRUE(closeTo(pixel(160 + 12, 120), kBlue, 8));
    engine->render().redrawAll();
    step();
    ASSERT_TRUE(backend->readPixels(whole, size));
    EXPECT_TRUE(!GetParam() || sameFrame(partial, whole));

    // A change under it (the panel's tint) makes the kept picture stale: the next frames show the new one.
    panel->color = Color(0, 0, 0, 0.2f);
    for (int i = 31; i <= 34; ++i) {
        turner->transform().setEulerAngles({0, 0, 12.0f * i});
        step();
    }
    ASSERT_TRUE(backend->readPixels(partial, size));
    engine->render().redrawAll();
    step();
    ASSERT_TRUE(backend->readPixels(whole, size));
    EXPECT_TRUE(!GetParam() || sameFrame(partial, whole));
}

TEST_P(RenderTest, DressedLabelIsOnePictureMadeOnceAndCopiedOnce) {
    Label* label = nullptr;
    scene([&] {
        label = &object("label", {0, 0, 0}).addComponent<Label>();
        label->size = {1000, 200};
        label->text = "HH";
        label->fontSize = 160;  // 40 pixels in the 320 x 180 view
        label->bold = true;
        label->outlineColor = Color(1, 0, 0);
        label->outlineWidth = 12;  // 3 pixels
        label->shadowColor = Color(0, 0, 1);
        label->shadowOffset = {16, -16};
    });
    step(30);
    EXPECT_EQ(backend->textRendersTotal(), 1u);
    EXPECT_EQ(backend->drawCallsLastFrame(), 2);  // the camera's background, then the label in one copy
    // White letters, a red rim round them, the blue shadow showing below right.
    int white = 0, red = 0, blue = 0;
    std::vector<uint32_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(px, size));
    for (uint32_t p : px) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        white += r > 230 && g > 230 && b > 230;
        red += r > 200 && g < 40 && b < 40;
        blue += b > 200 && r < 40 && g < 40;
    }
    EXPECT_GT(white, 100);
    EXPECT_GT(red, 60);
    EXPECT_GT(blue, 10);

    label->text = "HI";
    step(3);
    EXPECT_EQ(backend->textRendersTotal(), 2u);
    EXPECT_EQ(backend->drawCallsLastFrame(), 2);
}

// A dressed line pulsing through sizes, at fractions of a pixel, cut by the area repainted or by
// the frame's edge, over another line: blended into the frame by hand it is the very picture SDL's
// copy gives, frame after frame; only a scaled line cut by the area is left to SDL, which stretches
// just its visible part.
// A face set down at one size serves the next size asked for, and its letters come out as from
// a font opened at that size (a second lease held at the same time gets one).
TEST(FontLeaseTest, OneFaceServesEverySizeAndDrawsAsOneOpenedAtIt) {
    for (int outline : {0, 3}) {
        SCOPED_TRACE(outline);
        { FontLease earlier(23, true, outline); ASSERT_NE(earlier.get(), nullptr); }  // idle at 23 points
        const int opened = FontLease::fontsOpened();
        const TextCoverage reused = rasterizeText("Flick 90:00 ÅÉ", 57, true, outline);
        EXPECT_EQ(FontLease::fontsOpened(), opened) << "the idle face took the new size";
        TextCoverage fresh;
        {
            FontLease busy(57, true, outline);  // holds the shared face
            fresh = rasterizeText("Flick 90:00 ÅÉ", 57, true, outline);
        }
        EXPECT_EQ(FontLease::fontsOpened(), opened + 1) << "a face of its own, opened at 57 points";
        ASSERT_GT(reused.size.x, 0);
        EXPECT_EQ(reused.size, fresh.size);
        EXPECT_EQ(reused.alpha, fresh.alpha);
    }
}

TEST(TextBlendTest, DressedLinesBlendedByHandEqualSdlsCopies) {
    SdlRenderOptions byHand, bySdl;
    bySdl.directRaster = false;  // then every line goes through SDL's copy
    SdlRenderBackend mine({320, 240}, byHand), sdl({320, 240}, bySdl);
    ASSERT_TRUE(mine.ok() && sdl.ok());
    TextStyle style;
    style.bold = true;
    style.outline = Color(0.1f, 0.1f, 0.3f, 0.8f);
    style.outlineWidth = 2;
    style.shadow = Color(0, 0, 0, 0.5f);
    style.shadowOffset = {2, 2};
    struct Case {
        float height;
        glm::vec2 at;
        glm::ivec4 area;  // repainted; w 0 for the whole frame
        bool byHand;
    };
    const Case cases[] = {
        {36.0f, {160.0f, 120.0f}, {0, 0, 0, 0}, true},        // at its made size
        {37.6f, {160.3f, 120.7f}, {0, 0, 0, 0}, true},        // growing: stretched
        {39.1f, {159.8f, 121.2f}, {40, 60, 240, 120}, true},  // inside the area repainted
        {41.7f, {160.5f, 119.5f}, {40, 60, 240, 120}, true},
        {36.0f, {160.0f, 120.0f}, {150, 100, 40, 30}, true},  // unscaled, cut by the area
        {38.3f, {160.2f, 120.4f}, {150, 100, 40, 30}, false}, // scaled and cut: SDL's
        {40.9f, {20.4f, 10.6f}, {0, 0, 0, 0}, true},          // past the frame's corner
        {40.9f, {20.4f, 10.6f}, {0, 0, 60, 40}, true},        // and cut by the area too
        {36.0f, {300.0f, 230.0f}, {0, 0, 0, 0}, true},
    };
    std::vector<uint32_t> a, b;
    glm::ivec2 size;
    for (const Case& c : cases) {
        const uint64_t blended = mine.textBlendsTotal();
        for (SdlRenderBackend* r : {&mine, &sdl}) {
            r->setRepaintArea(c.area);
            r->beginFrame(Color::rgb8(0x20, 0x40, 0x60));
            r->drawStyledText("PLAY", 50, Color(0.9f, 0.3f, 0.2f), style, {170, 110}, TextAlign::Center, 0);
            r->drawStyledText("MATCH", c.height, Color(1, 1, 1), style, c.at, TextAlign::Center, 0);
            r->endFrame();
        }
        ASSERT_TRUE(mine.readPixels(a, size));
        ASSERT_TRUE(sdl.readPixels(b, size));
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
        EXPECT_EQ(differ, 0u) << "height " << c.height << " at " << c.at.x << ", " << c.at.y;
        // Both lines when it is blended by hand, else the other line only (the area may miss it).
        EXPECT_EQ(mine.textBlendsTotal() - blended >= 2, c.byHand) << "height " << c.height;
        EXPECT_EQ(sdl.textBlendsTotal(), 0u);
    }
    EXPECT_TRUE(mine.directRaster());
}

// A screen of a dozen labels at one size, some dressed, some plain: shown one by one, the face
// is opened once for the letters and once with the outline, however many labels use them;
// shown all at once (a new screen), their pictures are made together, each once, and the
// frame is the same to the pixel.
TEST_P(RenderTest, LabelsOfOneSizeShareTheirFontsAndAreMadeTogetherAlike) {
    std::vector<Label*> labels;
    auto build = [&](bool allShown) {
        labels.clear();
        scene([&] {
            for (int i = 0; i < 12; ++i) {
                Label& l = object("label", {-400.0f + 400.0f * (i % 3), 240.0f - 120.0f * (i / 3), 0}).addComponent<Label>();
                l.size = {400, 100};
                l.text = "Line " + std::string(1, static_cast<char>('A' + i)) + std::to_string(i * 7);
                l.fontSize = GetParam() ? 92 : 100;  // 23 or 25 pixels: sizes no other test draws
                l.bold = true;
                if (i % 4 != 3) {
                    l.outlineColor = Color(0.1f, 0.1f, 0.1f);
                    l.outlineWidth = 8;
                    l.shadowColor = Color(0, 0, 0, 0.5f);
                }
                l.gameObject().setActive(allShown);
                labels.push_back(&l);
            }
        });
    };
    auto frame = [&] {
        std::vector<uint32_t> px;
        glm::ivec2 size;
        EXPECT_TRUE(backend->readPixels(px, size));
        return px;
    };

    const int openedBefore = FontLease::fontsOpened();
    build(false);
    for (Label* l : labels) {
        l->gameObject().setActive(true);
        step();
    }
    EXPECT_EQ(FontLease::fontsOpened() - openedBefore, 2);  // the letters, the outlined letters
    EXPECT_EQ(backend->textRendersTotal(), 12u);
    const std::vector<uint32_t> oneByOne = frame();
    EXPECT_GT(brightPixels(0, 30, 320, 210), 200);

    start(SdlRenderOptions{});
    const int openedBetween = FontLease::fontsOpened();
    build(true);
    step();
    EXPECT_EQ(backend->textRendersTotal(), 12u);
    EXPECT_EQ(frame(), oneByOne);
    // Threads made them side by side, each with fonts of its own at most.
    EXPECT_LE(FontLease::fontsOpened() - openedBetween, 2 * 8);
    step(5);
    EXPECT_EQ(backend->textRendersTotal(), 12u);

    // Shown together well after the screen's first frame, they are made side by side again;
    // of the fonts the workers opened for them, one of each stays open.
    start(SdlRenderOptions{});
    build(false);
    step(3);
    const int openBefore = FontLease::fontsOpen();
    for (Label* l : labels) l->gameObject().setActive(true);
    step();
    EXPECT_EQ(backend->textRendersTotal(), 12u);
    EXPECT_EQ(frame(), oneByOne);
    EXPECT_LE(FontLease::fontsOpen() - openBefore, 2);
}

// A scene left gives back what it alone drew (its picture's pixels, its labels, its fonts) once
// the next scene has drawn; shown again, it is painted the same, pixel for pixel.
TEST_P(RenderTest, LeftScenesPictureAndLabelComeBackTheSame) {
    int painted = 0;
    const TexturePtr art = Texture::deferred([&] {
        ++painted;
        TexturePtr t = Texture::create(64, 48, "left scene's art");
        std::vector<uint32_t>& px = t->editPixels();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                px[static_cast<size_t>(y) * 64 + x] = (x + y) % 5 == 0 ? 0u : 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x40u;
        return t;
    });
    auto shown = [&] {
        scene([&] {
            quad("art", {-5, 0, 0}, {16, 12}, Color::white()).material.mainTexture = art;
            Label& l = object("label", {200, -300, 0}).addComponent<Label>();
            l.size = {500, 120};
            l.text = "Back again 42";
            l.fontSize = GetParam() ? 84 : 76;  // sizes no other test draws
            l.bold = true;
            l.outlineColor = Color(0.1f, 0.1f, 0.1f);
            l.outlineWidth = 6;
        });
        step(4);
        std::vector<uint32_t> px;
        glm::ivec2 size;
        EXPECT_TRUE(backend->readPixels(px, size));
        return px;
    };
    const std::vector<uint32_t> first = shown();
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(art->holdsPixels()) << "kept while its scene shows it";
    const int fontsShown = FontLease::fontsOpen();
    const size_t measuringFonts = backend->fontsKept();
    const uint64_t labelsMade = backend->textRendersTotal();

    scene([&] { quad("other", {0, 0, 0}, {4, 4}, Color(0, 1, 0)); });
    step(4);
    EXPECT_FALSE(art->holdsPixels());
    EXPECT_LT(FontLease::fontsOpen(), fontsShown) << "the label's fonts are closed";
    EXPECT_LT(backend->fontsKept(), measuringFonts) << "and so is the font it was measured with";
    EXPECT_EQ(art->width(), 64) << "its size stays";

    EXPECT_EQ(shown(), first);
    EXPECT_EQ(painted, 2);
    EXPECT_GT(backend->textRendersTotal(), labelsMade) << "the label was made again";
}

// A row of the last frame, x0..x1 at pixel row y, as green values (the test shapes are green on black).
std::vector<int> greens(const std::vector<uint32_t>& px, int width, int y, int x0, int x1) {
    std::vector<int> g;
    for (int x = x0; x < x1; ++x) g.push_back(static_cast<int>((px[static_cast<size_t>(y) * width + x] >> 8) & 0xFF));
    return g;
}

// Edges fade across about a pixel: along a line out of the shape the values fall from full to
// none through a step or two between, on both backends.
TEST_P(RenderTest, DiscAndRingEdgesAreAntiAliased) {
    scene([&] {
        GameObject& cam = *GameObject::find("cam");
        cam.getComponent<Camera>()->backgroundColor = Color::black();
        DiscRenderer& d = object("disc", {-8, 0, 0}).addComponent<DiscRenderer>();
        d.radius = 4.3f;
        d.material.color = Color(0, 1, 0);
        RingRenderer& r = object("ring", {8, 0, 0}).addComponent<RingRenderer>();
        r.innerRadius = 2.4f;
        r.outerRadius = 4.3f;
        r.material.color = Color(0, 1, 0);
    });
    std::vector<uint32_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(px, size));
    // Rows through the centres and at slants, so the edge crosses pixels at many offsets.
    for (int y : {120, 110, 100, 130, 140}) {
        int partial = 0;
        for (int g : greens(px, size.x, y, 0, size.x)) partial += g > 8 && g < 247;
        // Each row crosses six edges (disc 2, ring 4); a fade is a pixel or two, not a blur.
        EXPECT_GE(partial, 4) << y;
        EXPECT_LE(partial, 6 * 3) << y;
    }
    EXPECT_EQ(at({-8, 0}), kGreen);
    EXPECT_EQ(at({8, 0}), kBlack);
    EXPECT_EQ(at({8 + 3.3f, 0}), kGreen);
}

// Our rasterizer samples turned pictures between texels, so a turned picture's hard edge
// (here the splash ball spinning) is smooth, and shows a scaled one from a copy made at the
// size it is drawn: a fine checker shrunk to a third averages to grey instead of aliasing.
TEST_P(RenderTest, TurnedAndScaledPicturesAreFiltered) {
    if (!GetParam()) GTEST_SKIP() << "SDL's own renderer filters as it does";
    TexturePtr halves = Texture::create(64, 64, "halves");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) halves->setPixel(x, y, x < 32 ? Color(0, 1, 0) : Color::black());
    TexturePtr checker = Texture::create(96, 96, "checker");
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) checker->setPixel(x, y, (x + y) % 2 ? Color(0, 1, 0) : Color::black());
    scene([&] {
        QuadRenderer& q = quad("turned", {-8, 0, 0}, {8, 8}, Color::white());
        q.material.mainTexture = halves;
        q.transform().setEulerAngles({0, 0, 30});
        quad("shrunk", {8, 0, 0}, {32.0f / 9.0f, 32.0f / 9.0f}, Color::white()).material.mainTexture = checker;
    });
    std::vector<uint32_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(px, size));
    int partial = 0;
    for (int y = 105; y < 135; ++y)
        for (int g : greens(px, size.x, y, 60, 100)) partial += g > 20 && g < 235;
    EXPECT_GE(partial, 25);  // about one per row where the slanted edge crosses
    for (int y = 105; y < 135; y += 3)
        for (int x = 60; x < 100; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * size.x + x];
            ASSERT_LE(p >> 16 & 0xFF, 2u);  // only green and black mixed, no stray colour
        }
    // The shrunk checker: 32 x 32 pixels of one even grey, made once.
    for (int y = 106; y < 134; y += 4)
        for (int g : greens(px, size.x, y, 220, 244)) ASSERT_NEAR(g, 128, 12) << y;
    const uint64_t copies = backend->scaledCopiesTotal();
    EXPECT_GE(copies, 1u);
    step(5);
    EXPECT_EQ(backend->scaledCopiesTotal(), copies);
}

// A disc with a face painter shows the painted face texel for pixel, and asks for a new face
// only when its main texture or its size on screen changes.
TEST_P(RenderTest, DiscFaceIsPaintedOncePerTextureAndSize) {
    int calls = 0;
    TexturePtr flagA = Texture::create(2, 2, "a"), flagB = Texture::create(2, 2, "b");
    DiscRenderer* disc = nullptr;
    scene([&] {
        disc = &object("disc", {0, 0, 0}).addComponent<DiscRenderer>();
        disc->radius = 2;  // 36 pixels across
        disc->material.mainTexture = flagA;
        disc->face = [&](const TexturePtr& main, int pixels) {
            ++calls;
            EXPECT_EQ(pixels, 36);
            TexturePtr t = Texture::create(pixels, pixels, "face");
            const uint32_t c = main == flagA ? 0xFF00FF00u : 0xFF0000FFu;
            // Rows alternate a colour and black: scaling would merge or double them.
            std::vector<uint32_t>& px = t->editPixels();
            for (int y = 0; y < pixels; ++y)
                for (int x = 0; x < pixels; ++x) px[static_cast<size_t>(y) * pixels + x] = y % 2 ? 0xFF000000u : c;
            return t;
        };
    });
    step(3);
    EXPECT_EQ(calls, 1);
    for (int y = 120 - 16; y < 120 + 16; ++y) ASSERT_EQ(pixel(160, y), (y - 102) % 2 ? kBlack : kGreen) << y;
    disc->material.mainTexture = flagB;
    step(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(pixel(160, 120), (120 - 102) % 2 ? kBlack : kBlue);
}

TEST_P(RenderTest, TextIsRenderedOnceWhileItStaysTheSame) {
    TextMesh* mesh = nullptr;
    scene([&] {
        mesh = &object("label", {0, 0, 0}).addComponent<TextMesh>();
        mesh->text = "HHHH";
        mesh->characterSize = 2;  // 18 pixels
    });
    step(30);
    EXPECT_EQ(backend->textRendersTotal(), 1u);
    EXPECT_EQ(backend->textCacheSize(), 1u);
    EXPECT_GT(brightPixels(130, 110, 190, 130), 40);
    EXPECT_EQ(brightPixels(0, 30, 320, 100), 0);

    // A new colour only tints the cached texture.
    mesh->color = Color(1, 1, 0);
    step(5);
    EXPECT_EQ(backend->textRendersTotal(), 1u);

    mesh->text = "HHHHH";
    step(5);
    EXPECT_EQ(backend->textRendersTotal(), 2u);
    EXPECT_EQ(backend->textCacheSize(), 2u);

    // Unused strings are freed after a while of drawn frames (here something moves).
    mesh->gameObject().setActive(false);
    QuadRenderer* mover = nullptr;
    scene([&] { mover = &quad("mover", {0, 0, 0}, {1, 1}, Color::white()); });
    for (int i = 0; i < static_cast<int>(SdlRenderBackend::kTextIdleFrames) + 61; ++i) {
        mover->transform().setPosition({static_cast<float>(i % 7), 0, 0});
        step();
    }
    EXPECT_EQ(backend->textCacheSize(), 0u);
}

// A still label ages by the frames shown, however many areas each frame repaints round it: two
// things moving in far corners repaint two areas a frame, and the label is still kept once two
// thirds of its idle frames have passed (counting areas, it was dropped and made again).
TEST_P(RenderTest, StillLabelAgesByFramesNotByAreasRepainted) {
    QuadRenderer *left = nullptr, *right = nullptr;
    scene([&] {
        TextMesh& mesh = object("label", {0, 0, 0}).addComponent<TextMesh>();
        mesh.text = "HHHH";
        mesh.characterSize = 2;
        left = &quad("left", {-14, 8, 0}, {1, 1}, Color::white());
        right = &quad("right", {14, -8, 0}, {1, 1}, Color::white());
    });
    step(3);
    const uint64_t made = backend->textRendersTotal();
    for (int i = 0; i < static_cast<int>(SdlRenderBackend::kTextIdleFrames) * 2 / 3; ++i) {
        left->transform().setPosition({-14.0f + static_cast<float>(i % 3), 8, 0});
        right->transform().setPosition({14.0f - static_cast<float>(i % 3), -8, 0});
        step();
        if (i == 10) ASSERT_EQ(engine->render().lastRepaint().size(), 2u);
    }
    engine->render().redrawAll();
    step();
    EXPECT_EQ(backend->textRendersTotal(), made);
    EXPECT_GT(brightPixels(130, 110, 190, 130), 40);
}

TEST_P(RenderTest, TextTurnsCounterClockwiseAboutItsAnchor) {
    TextMesh* mesh = nullptr;
    scene([&] {
        mesh = &object("label", {0, 0, 0}).addComponent<TextMesh>();
        mesh->text = "HHHHHH";
        mesh->characterSize = 2;
        mesh->alignment = TextAlign::Left;  // the line starts at the anchor and runs along +x
    });
    EXPECT_GT(brightPixels(170, 112, 230, 128), 40);
    EXPECT_EQ(brightPixels(90, 112, 150, 128), 0);

    mesh->transform().setEulerAngles({0, 0, 90});
    step();
    EXPECT_GT(brightPixels(152, 50, 168, 110), 40);  // now runs up the screen
    EXPECT_EQ(brightPixels(152, 130, 168, 190), 0);
    EXPECT_EQ(brightPixels(170, 112, 230, 128), 0);
}

TEST_P(RenderTest, MeasureTextGrowsWithLengthAndHeight) {
    const glm::vec2 short18 = backend->measureText("Hi", 18);
    const glm::vec2 long18 = backend->measureText("Hi there", 18);
    const glm::vec2 long36 = backend->measureText("Hi there", 36);
    EXPECT_NEAR(short18.y, 18, 1);
    EXPECT_NEAR(long36.y, 36, 2);
    EXPECT_GT(long18.x, short18.x * 2);
    EXPECT_NEAR(long36.x, long18.x * 2, long18.x * 0.15f);
    EXPECT_EQ(backend->measureText("", 18).x, 0);
}

TEST_P(RenderTest, MissingFontDisablesTextWithOneLogLine) {
    LogCapture log;
    Log::setEcho(false);
    SdlRenderOptions options;
    options.fontDir = "/nonexistent-font-dir";
    start(options);
    scene([&] { object("label", {0, 0, 0}).addComponent<TextMesh>().text = "HHHH"; });
    step(5);
    Log::setEcho(true);
    EXPECT_FALSE(backend->textAvailable());
    EXPECT_EQ(backend->textRendersTotal(), 0u);
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_NEAR(backend->measureText("abcd", 20).x, 44, 0.01);  // layout still gets a width
    EXPECT_EQ(brightPixels(0, 30, 320, 210), 0);
}

TEST_P(RenderTest, ScreenshotWritesTheLastFrameAsPng) {
    const std::string dir = ::testing::TempDir();
    // Both backends run this at once under ctest: each process needs its own file.
    const std::string path = dir + "/render-test-shot-" + std::to_string(::getpid()) + ".png";
    std::remove(path.c_str());
    {
        LogCapture log;
        Log::setEcho(false);
        EXPECT_FALSE(engine->render().saveScreenshot(path));  // no frame yet
        Log::setEcho(true);
        EXPECT_EQ(log.warnings(), 1u);
    }
    scene([&] { quad("q", {0, 0, 0}, {4, 4}, Color(1, 0, 0)); });
    ASSERT_TRUE(engine->render().saveScreenshot(path));
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, kSize.x);
    EXPECT_EQ(rgba->h, kSize.y);
    auto readback = [&](int x, int y) {
        return static_cast<const uint32_t*>(rgba->pixels)[y * (rgba->pitch / 4) + x] & 0xFFFFFF;
    };
    EXPECT_EQ(readback(160, 120), kRed);
    EXPECT_EQ(readback(160, 5), kBlack);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);

    LogCapture log;
    Log::setEcho(false);
    EXPECT_FALSE(engine->render().saveScreenshot("/nonexistent-dir/shot.png"));
    Log::setEcho(true);
    EXPECT_EQ(log.warnings(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Raster, RenderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Direct" : "Sdl"; });

// ---- a window: SDL's dummy video driver gives it a framebuffer without a display ----------

class WindowRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // a hint, so child processes are unaffected
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        window = SDL_CreateWindow("render test", 0, 0, 320, 180, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SdlRenderOptions options;
        options.software = true;
        options.vsync = false;
        auto b = std::make_unique<SdlRenderBackend>(window, options);
        backend = b.get();
        ASSERT_TRUE(backend->ok());
        EngineConfig config;
        config.render = std::move(b);
        engine = std::make_unique<Engine>(std::move(config));
        SceneRegistry::add("window-test", [] {
            GameObject& cam = GameObject::create("cam");
            cam.transform().setPosition({0, 0, -10});
            cam.addComponent<Camera>();
            GameObject& q = GameObject::create("q");
            auto& r = q.addComponent<QuadRenderer>();
            r.size = {4, 4};
            r.material.color = Color(1, 0, 0);
        });
        engine->loadSceneNow("window-test");
    }
    void TearDown() override {
        engine.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }

    SDL_Window* window = nullptr;
    SdlRenderBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
};

TEST_F(WindowRenderTest, ScreenshotIsTakenBeforeTheFrameIsPresented) {
    const std::string path = ::testing::TempDir() + "/render-test-window.png";
    std::filesystem::remove(path);
    engine->frame(1.0 / 60.0);
    EXPECT_EQ(backend->outputSize(), glm::ivec2(320, 180));
    EXPECT_TRUE(backend->directRaster());

    // A presented frame cannot be read back, so the shot is of the next frame.
    std::vector<uint32_t> px;
    glm::ivec2 size;
    EXPECT_FALSE(backend->readPixels(px, size));
    EXPECT_TRUE(engine->render().saveScreenshot(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    engine->frame(1.0 / 60.0);
    SDL_Surface* shot = IMG_Load(path.c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, 320);
    EXPECT_EQ(shot->h, 180);
    SDL_FreeSurface(shot);
    std::filesystem::remove(path);

    // Keeping every frame makes the last one readable at once.
    backend->setKeepLastFrame(true);
    engine->frame(1.0 / 60.0);
    ASSERT_TRUE(backend->readPixels(px, size));
    EXPECT_EQ(size, glm::ivec2(320, 180));
    EXPECT_EQ(px[90 * 320 + 160] & 0xFFFFFF, kRed);
    EXPECT_EQ(px[5 * 320 + 5] & 0xFFFFFF, Camera::main()->backgroundColor.argb() & 0xFFFFFF);
    EXPECT_TRUE(engine->render().saveScreenshot(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST_F(WindowRenderTest, FollowsTheWindowWhenItIsResized) {
    backend->setKeepLastFrame(true);
    engine->frame(1.0 / 60.0);
    SDL_SetWindowSize(window, 400, 300);  // 4:3 now: bars above and below
    SDL_PumpEvents();
    engine->frame(1.0 / 60.0);
    std::vector<uint32_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(px, size));
    ASSERT_EQ(size, glm::ivec2(400, 300));
    EXPECT_EQ(px[150 * 400 + 200] & 0xFFFFFF, kRed);
    EXPECT_EQ(px[10 * 400 + 200] & 0xFFFFFF, kBlack);
}

// A painted quad is painted at the size it is shown, texel for pixel, once, and again only
// when the window's size changes how big it is.
TEST_F(WindowRenderTest, PaintedQuadIsPaintedAtItsShownSizeAndAgainOnResize) {
    std::vector<glm::ivec2> painted;
    GameObject& o = GameObject::create("painted");
    o.transform().setPosition({0, 0, -1});
    auto& q = o.addComponent<PaintedQuadRenderer>();
    q.size = {4, 2};
    q.painter = [&](Texture& t, float pixelsPerUnit) {
        painted.push_back({t.width(), t.height()});
        EXPECT_NEAR(pixelsPerUnit * 4.0f, static_cast<float>(t.width()), 1.0f);
        // Columns alternate green and blue: any scaling would merge or double them.
        std::vector<uint32_t>& px = t.editPixels();
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) px[static_cast<size_t>(y) * t.width() + x] = x % 2 ? 0xFF0000FFu : 0xFF00FF00u;
    };
    backend->setKeepLastFrame(true);
    for (int i = 0; i < 3; ++i) engine->frame(1.0 / 60.0);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], glm::ivec2(36, 18));  // 9 pixels a unit at 320 x 180
    std::vector<uint32_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend->readPixels(px, size));
    const int x0 = 160 - 18, y = 90;
    for (int x = x0; x < x0 + 36; ++x) {
        const uint32_t want = (x - x0) % 2 ? kBlue : kGreen;
        ASSERT_EQ(px[static_cast<size_t>(y) * size.x + x] & 0xFFFFFF, want) << x;
    }

    SDL_SetWindowSize(window, 640, 360);
    SDL_PumpEvents();
    for (int i = 0; i < 3; ++i) engine->frame(1.0 / 60.0);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1], glm::ivec2(72, 36));
}

// A big picture shown smaller than it was painted is drawn from a copy at its shown size and
// gives its own pixels back; when the window is resized it is painted again for the new copy
// and comes back exactly: it shows the same as a twin that was never given back, at both sizes.
TEST_F(WindowRenderTest, PictureGivenBackIsPaintedAgainTheSameOnResize) {
    constexpr int kW = 1024, kH = 512;  // 2 MB
    auto paint = [](Texture& t) {
        std::vector<uint32_t>& px = t.editPixels();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                px[static_cast<size_t>(y) * kW + x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / (kW - 1)) << 16 |
                                                      static_cast<uint32_t>(y * 255 / (kH - 1)) << 8 |
                                                      (static_cast<uint32_t>((x * 7) ^ (y * 13)) & 0xFFu);
    };
    int painted = 0;
    const TexturePtr given = Texture::deferred([&] {
        ++painted;
        TexturePtr t = Texture::create(kW, kH, "given");
        paint(*t);
        return t;
    });
    const TexturePtr twin = Texture::create(kW, kH, "twin");
    paint(*twin);
    for (auto [name, x, tex] : {std::tuple{"given", -8.0f, given}, {"twin", 8.0f, twin}}) {
        GameObject& o = GameObject::create(name);
        o.transform().setPosition({x, 0, -1});
        auto& r = o.addComponent<QuadRenderer>();
        r.size = {10, 6};
        r.material.mainTexture = tex;
    }
    backend->setKeepLastFrame(true);
    // The two pictures' areas, 16 units apart, match pixel for pixel.
    auto sameAsTwin = [&](int pixelsPerUnit) {
        std::vector<uint32_t> px;
        glm::ivec2 size;
        if (!backend->readPixels(px, size)) return testing::AssertionFailure() << "no frame";
        const int x0 = size.x / 2 - 13 * pixelsPerUnit, y0 = size.y / 2 - 3 * pixelsPerUnit;
        for (int y = y0; y < y0 + 6 * pixelsPerUnit; ++y)
            for (int x = x0; x < x0 + 10 * pixelsPerUnit; ++x)
                if (px[static_cast<size_t>(y) * size.x + x] != px[static_cast<size_t>(y) * size.x + x + 16 * pixelsPerUnit])
                    return testing::AssertionFailure() << "differs at " << x << ", " << y;
        return testing::AssertionSuccess();
    };
    for (int i = 0; i < 3; ++i) engine->frame(1.0 / 60.0);
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(given->holdsPixels());
    EXPECT_TRUE(twin->holdsPixels()) << "a picture without a maker keeps its pixels";
    EXPECT_EQ(backend->sourcesReleasedTotal(), 1u);
    const uint32_t version = given->version();
    EXPECT_EQ(given->width(), kW);
    EXPECT_EQ(given->height(), kH);
    EXPECT_TRUE(sameAsTwin(9));

    SDL_SetWindowSize(window, 640, 360);
    SDL_PumpEvents();
    for (int i = 0; i < 3; ++i) engine->frame(1.0 / 60.0);
    EXPECT_EQ(painted, 2) << "painted again once, for the copy at the new size";
    EXPECT_EQ(given->version(), version);
    EXPECT_TRUE(sameAsTwin(18));
    EXPECT_EQ(given->pixels(), twin->pixels());
}

// ---- headless: the null backend ---------------------------------------------------------

class NullRenderTest : public test::EngineFixture {
protected:
    NullRenderBackend& backend() { return static_cast<NullRenderBackend&>(engine.render().backend()); }
};

TEST_F(NullRenderTest, DrawsOnlyActiveEnabledVisibleRenderers) {
    QuadRenderer* disabled = nullptr;
    loadScene([&] {
        GameObject::create("cam").addComponent<Camera>();
        GameObject::create("a").addComponent<DiscRenderer>();
        GameObject::create("b").addComponent<DiscRenderer>();
        disabled = &GameObject::create("c").addComponent<QuadRenderer>();
        disabled->setEnabled(false);
        GameObject& hidden = GameObject::create("d");
        hidden.addComponent<QuadRenderer>();
        hidden.setActive(false);
        GameObject& far = GameObject::create("far");
        far.transform().setPosition({200, 0, 0});
        far.addComponent<DiscRenderer>();
        GameObject::create("label").addComponent<TextMesh>().text = "Score 1-0";
    });
    step();
    // Two discs (each a fan and its soft edge) and the label; 16:9 needs no fill.
    EXPECT_EQ(backend().drawCallsLastFrame(), 5);
    EXPECT_TRUE(backend().lastFrameHasText("Score 1-0"));
    EXPECT_EQ(backend().clearColorLastFrame(), Camera::main()->backgroundColor);

    disabled->setEnabled(true);
    step();
    EXPECT_EQ(backend().drawCallsLastFrame(), 6);
    EXPECT_EQ(backend().trianglesLastFrame(), (48 + 2 * 48) * 2 + 2);
}

TEST_F(NullRenderTest, NoCameraDrawsNoWorld) {
    loadScene([&] { GameObject::create("a").addComponent<DiscRenderer>(); });
    step();
    EXPECT_EQ(backend().drawCallsLastFrame(), 0);
    EXPECT_EQ(backend().clearColorLastFrame(), Color::black());
    EXPECT_EQ(backend().framesDrawn(), 1u);
}

TEST_F(NullRenderTest, LetterboxFollowsOutputSize) {
    backend().setOutputSize({1000, 1000});
    loadScene([&] { GameObject::create("cam").addComponent<Camera>(); });
    step();
    EXPECT_EQ(backend().clip(), glm::ivec4(0, 219, 1000, 562));  // 1000 x 562.5 centred
    EXPECT_EQ(backend().drawCallsLastFrame(), 1);                  // the view's background
    EXPECT_EQ(Screen::width(), 1000);
    EXPECT_EQ(Screen::height(), 1000);
    const glm::vec4 v = engine.render().viewportPixelsTopLeft();
    EXPECT_FLOAT_EQ(v.y, 218.75f);
    EXPECT_FLOAT_EQ(v.w, 562.5f);
}

TEST_F(NullRenderTest, MainCameraPrefersTheTaggedOne) {
    Camera* first = nullptr;
    Camera* second = nullptr;
    loadScene([&] {
        first = &GameObject::create("a").addComponent<Camera>();
        second = &GameObject::create("b").addComponent<Camera>();
    });
    EXPECT_EQ(Camera::main(), first);
    second->gameObject().setTag(Camera::mainCameraTag);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), first);
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// ---- pictures and colours ---------------------------------------------------------------

// Every row of a scaled picture comes from the source rows under it: a ramp down the picture
// (each row its own grey) stays a ramp, shrunk, grown and kept the same size, and a row across
// it keeps its value.
TEST(ResampleTest, RowsComeFromTheSourceRowsUnderThem) {
    struct Case {
        glm::ivec2 from, to;
    };
    for (const Case& c : {Case{{40, 240}, {17, 80}}, Case{{40, 240}, {30, 97}}, Case{{20, 60}, {50, 150}},
                          Case{{64, 200}, {64, 200}}, Case{{3, 250}, {1, 1}}}) {
        std::vector<uint32_t> src(static_cast<size_t>(c.from.x) * c.from.y), dst(static_cast<size_t>(c.to.x) * c.to.y);
        for (int y = 0; y < c.from.y; ++y)
            for (int x = 0; x < c.from.x; ++x)
                src[static_cast<size_t>(y) * c.from.x + x] = 0xFF000000u | static_cast<uint32_t>(y) << 8;
        resamplePicture(src.data(), c.from, dst.data(), c.to);
        const float scale = static_cast<float>(c.from.y) / static_cast<float>(c.to.y);
        for (int y = 0; y < c.to.y; ++y) {
            // A tent over a ramp gives the value at its centre, but for the clamped ends.
            const float centre = (static_cast<float>(y) + 0.5f) * scale - 0.5f;
            const uint32_t first = dst[static_cast<size_t>(y) * c.to.x];
            if (centre > scale + 1.0f && centre < static_cast<float>(c.from.y) - scale - 2.0f) {
                ASSERT_NEAR(static_cast<float>(first >> 8 & 0xFF), centre, 0.51f) << c.to.y << " row " << y;
            }
            for (int x = 0; x < c.to.x; ++x)  // rounding may differ by one across
                ASSERT_TRUE(closeTo(dst[static_cast<size_t>(y) * c.to.x + x], first, 1)) << y;
        }
    }
}

// The whole picture on a quad, its corners from the top left round clockwise.
struct Quad {
    std::array<Vertex, 4> v;
    void draw(const RasterTarget& target, const RasterTexture& texture) const {
        static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
        rasterTriangles(target, v.data(), 4, kIndices, 6, &texture);
    }
};

// A square about `mid`, `half` wide each way and turned by `turn` radians, in `tint` but for
// `corner` at its top right.
Quad turnedSquare(glm::vec2 mid, float half, float turn, Color tint, Color corner) {
    const float cs = std::cos(turn), sn = std::sin(turn);
    auto at = [&](float x, float y) { return mid + glm::vec2(cs * x - sn * y, sn * x + cs * y); };
    return {{{{at(-half, -half), tint, {0, 0}}, {at(half, -half), corner, {1, 0}}, {at(half, half), tint, {1, 1}},
              {at(-half, half), tint, {0, 1}}}}};
}

// An upright rectangle from `o`, `size` across, in `tint`.
Quad uprightRect(glm::vec2 o, glm::vec2 size, Color tint) {
    return {{{{o, tint, {0, 0}}, {o + glm::vec2(size.x, 0), tint, {1, 0}}, {o + size, tint, {1, 1}},
              {o + glm::vec2(0, size.y), tint, {0, 1}}}}};
}

// A turned picture's spans skip what lies outside its visible circle and inside its clear middle:
// a dashed ring (and a disc, which has no middle) draws the very same pixels as without the
// radii, at any angle, size, tint and clip, and the radii are those of the ring.
TEST(RasterTest, TurnedPicturesSkipOnlyClearTexels) {
    constexpr int kTex = 64;
    auto picture = [](float inner, float outer) {
        std::vector<uint32_t> p(kTex * kTex, 0);
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) {
                const glm::vec2 d = glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(kTex / 2);
                const float r = glm::length(d);
                if (r >= inner && r < outer && static_cast<int>(std::atan2(d.y, d.x) * 6.0f + 20.0f) % 2)
                    p[static_cast<size_t>(y) * kTex + x] = (r < outer - 1 ? 0xFF000000u : 0x80000000u) | (x * 4) << 16 | (y * 4) << 8 | 0x40;
            }
        return p;
    };
    struct Case {
        float inner, outer;
    };
    for (const Case c : {Case{20, 31}, Case{0, 29}}) {
        const std::vector<uint32_t> tex = picture(c.inner, c.outer);
        RasterTexture plain{tex.data(), kTex, kTex, false};
        RasterTexture skipping = plain;
        visibleRadii(tex.data(), {kTex, kTex}, skipping.innerRadius, skipping.outerRadius);
        EXPECT_NEAR(skipping.outerRadius, c.outer, 1.5f);
        EXPECT_NEAR(skipping.innerRadius, c.inner, 1.5f);
        for (int i = 0; i < 40; ++i) {
            std::vector<uint32_t> a(120 * 120, 0xFF204060u), b = a;
            RasterTarget ta{a.data(), 120, i % 4 ? glm::ivec4(0, 0, 120, 120) : glm::ivec4(50, 30, 90, 70)};
            RasterTarget tb{b.data(), 120, ta.clip};
            const float turn = 0.37f * static_cast<float>(i), half = 25.0f + static_cast<float>(i % 5) * 7.0f;
            const Color tint = i % 2 ? Color::white() : Color(1, 0.8f, 0.3f, 0.4f);
            const Quad square = turnedSquare({60.3f + static_cast<float>(i % 3), 59.6f}, half, turn, tint, tint);
            square.draw(ta, plain);
            square.draw(tb, skipping);
            ASSERT_TRUE(a == b) << "ring " << c.inner << ", turn " << i;
        }
    }
}

// An upright picture with clear parts copies the opaque middle of each row without blending: a
// plate with soft corners and a hole in some rows draws the very same pixels as without its runs,
// shrunk, grown, shifted by parts of a pixel and clipped.
TEST(RasterTest, OpaqueRunsOfUprightPicturesDrawTheSamePixels) {
    constexpr int kW = 50, kH = 20;
    std::vector<uint32_t> plate(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int edge = std::min({x, y, kW - 1 - x, kH - 1 - y});
            const uint32_t alpha = edge == 0 ? 0x00 : edge == 1 ? 0x80 : (y == 9 && x > 20 && x < 26) ? 0x40 : 0xFF;
            plate[static_cast<size_t>(y) * kW + x] = alpha << 24 | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 12);
        }
    RasterTexture plain{plate.data(), kW, kH, false};
    std::vector<int32_t> runs;
    opaqueRuns(plate.data(), {kW, kH}, runs);
    ASSERT_EQ(runs.size(), 2u * kH);
    EXPECT_EQ(runs[0], runs[1]);  // the clear top row has none
    EXPECT_EQ(runs[2 * 5], 2);
    EXPECT_EQ(runs[2 * 5 + 1], kW - 2);
    EXPECT_EQ(runs[2 * 9], 26);  // the longer side of the hole, to the soft edge
    EXPECT_EQ(runs[2 * 9 + 1], kW - 2);
    RasterTexture skipping = plain;
    skipping.opaqueRuns = runs.data();
    for (int i = 0; i < 24; ++i) {
        std::vector<uint32_t> a(100 * 60, 0xFF204060u), b = a;
        RasterTarget ta{a.data(), 100, i % 3 ? glm::ivec4(0, 0, 100, 60) : glm::ivec4(22, 10, 61, 50)};
        RasterTarget tb{b.data(), 100, ta.clip};
        const float w = 30.0f + 3.7f * static_cast<float>(i), h = 20.0f + static_cast<float>(i % 4);
        const glm::vec2 o{5.3f + 0.25f * static_cast<float>(i % 4), 7.6f};
        const Quad rect = uprightRect(o, {w, h}, Color::white());
        rect.draw(ta, plain);
        rect.draw(tb, skipping);
        ASSERT_TRUE(a == b) << "width " << w;
    }
}

// An upright picture's see-through texels are laid over what is there with source-over's rounded
// sums, (s * a + d * (255 - a)) / 255 per channel and 255 for the alpha's own source: every alpha,
// over a background that differs pixel by pixel, on rows of no multiple of four pixels.
TEST(RasterTest, UprightPicturesBlendTheirClearPartsByTheRoundedSums) {
    constexpr int kW = 259, kH = 6, kOut = 300;
    std::vector<uint32_t> pic(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pic[static_cast<size_t>(y) * kW + x] = static_cast<uint32_t>(std::min(x, 255)) << 24 |
                                                   static_cast<uint32_t>((x * 3 + y * 50) & 0xFF) << 16 |
                                                   static_cast<uint32_t>((x * 7) & 0xFF) << 8 | static_cast<uint32_t>(255 - x % 256);
    std::vector<uint32_t> out(kOut * kH), before;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint32_t>(i * 2654435761u);
    before = out;
    const RasterTexture tex{pic.data(), kW, kH, false};
    const glm::vec2 o{20, 0};
    const Vertex v[4] = {{o, Color::white(), {0, 0}}, {o + glm::vec2(kW, 0), Color::white(), {1, 0}},
                         {o + glm::vec2(kW, kH), Color::white(), {1, 1}}, {o + glm::vec2(0, kH), Color::white(), {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    rasterTriangles({out.data(), kOut, {0, 0, kOut, kH}}, v, 4, idx, 6, &tex);
    auto over = [](uint32_t s, uint32_t d, uint32_t a) {
        const uint32_t t = s * a + d * (255 - a) + 128;
        return (t + (t >> 8)) >> 8;
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kOut; ++x) {
            const size_t i = static_cast<size_t>(y) * kOut + x;
            uint32_t want = before[i];
            if (x >= 20 && x < 20 + kW) {
                const uint32_t p = pic[static_cast<size_t>(y) * kW + (x - 20)], a = p >> 24, d = before[i];
                want = a == 0 ? d
                              : over(255, d >> 24, a) << 24 | over(p >> 16 & 0xFF, d >> 16 & 0xFF, a) << 16 |
                                    over(p >> 8 & 0xFF, d >> 8 & 0xFF, a) << 8 | over(p & 0xFF, d & 0xFF, a);
            }
            ASSERT_EQ(out[i], want) << std::hex << "at " << std::dec << x << ", " << y;
        }
}

// A turned picture of one colour (a white ring) is sampled from its alpha bytes alone: the very
// same pixels as from its whole texels, white or tinted, faded, shaded per corner and clipped. A
// picture whose clear texels have another colour is no such picture, since they bleed into the mix.
TEST(RasterTest, TurnedPictureOfOneColourSamplesItsAlphaAlike) {
    constexpr int kTex = 48;
    std::vector<uint32_t> ring(kTex * kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            const float r = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(kTex / 2));
            const uint32_t a = r > 14 && r < 22 ? static_cast<uint32_t>(std::min(255.0f, (22 - r) * 90)) : 0;
            ring[static_cast<size_t>(y) * kTex + x] = a << 24 | 0xFFFFFFu;
        }
    RasterTexture whole{ring.data(), kTex, kTex, false};
    visibleRadii(ring.data(), {kTex, kTex}, whole.innerRadius, whole.outerRadius);
    std::vector<uint8_t> alpha;
    RasterTexture bytes = whole;
    ASSERT_TRUE(alphaOnly(ring.data(), ring.size(), bytes.rgb, alpha));
    EXPECT_EQ(bytes.rgb, 0xFFFFFFu);
    bytes.alpha = alpha.data();
    std::vector<uint32_t> twoColours = ring;
    twoColours[0] = 0;  // a clear texel that is black
    uint32_t rgb = 0;
    std::vector<uint8_t> none;
    EXPECT_FALSE(alphaOnly(twoColours.data(), twoColours.size(), rgb, none));
    EXPECT_TRUE(none.empty());

    const Color tints[] = {Color::white(), Color(1, 0.8f, 0.3f, 0.4f), Color(0.2f, 0.9f, 1.0f)};
    for (int i = 0; i < 36; ++i) {
        std::vector<uint32_t> a(90 * 90, 0xFF204060u), b = a;
        RasterTarget ta{a.data(), 90, i % 4 ? glm::ivec4(0, 0, 90, 90) : glm::ivec4(30, 20, 70, 60)};
        RasterTarget tb{b.data(), 90, ta.clip};
        const float turn = 0.41f * static_cast<float>(i), half = 20.0f + static_cast<float>(i % 5) * 6.0f;
        const Color tint = tints[i % 3];
        const Color corner = i % 6 == 5 ? Color(1, 0, 0, 0.7f) : tint;  // shaded: colours vary across it
        const Quad square = turnedSquare({45.3f + static_cast<float>(i % 3), 44.6f}, half, turn, tint, corner);
        square.draw(ta, whole);
        square.draw(tb, bytes);
        ASSERT_TRUE(a == b) << "turn " << i;
    }
}

// An upright picture drawn tinted (a button under the pointer) tints the opaque middle of each
// row four texels at a time: the very same pixels as texel by texel, for a plate with clear
// corners and for an opaque one, shrunk, grown, shifted by parts of a pixel and clipped.
TEST(RasterTest, TintedUprightPicturesDrawTheSamePixelsByRuns) {
    constexpr int kW = 50, kH = 20;
    std::vector<uint32_t> plate(kW * kH), solid(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int edge = std::min({x, y, kW - 1 - x, kH - 1 - y});
            const uint32_t alpha = edge == 0 ? 0x00 : edge == 1 ? 0x80 : 0xFF;
            const uint32_t rgb = static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 12) << 8 | 0x9C;
            plate[static_cast<size_t>(y) * kW + x] = alpha << 24 | rgb;
            solid[static_cast<size_t>(y) * kW + x] = 0xFF000000u | rgb;
        }
    std::vector<int32_t> runs;
    opaqueRuns(plate.data(), {kW, kH}, runs);
    struct Case {
        const std::vector<uint32_t>* pixels;
        bool opaque;
        const int32_t* runs;
    };
    for (const Case c : {Case{&plate, false, runs.data()}, Case{&solid, true, nullptr}}) {
        const RasterTexture byRuns{c.pixels->data(), kW, kH, c.opaque, 0.0f, 1e30f, c.runs};
        // Not opaque and without runs, every texel goes through the tinted blend.
        const RasterTexture byTexel{c.pixels->data(), kW, kH, false};
        for (int i = 0; i < 24; ++i) {
            std::vector<uint32_t> a(100 * 60, 0xFF204060u), b = a;
            RasterTarget ta{a.data(), 100, i % 3 ? glm::ivec4(0, 0, 100, 60) : glm::ivec4(22, 10, 61, 50)};
            RasterTarget tb{b.data(), 100, ta.clip};
            const float w = 30.0f + 3.7f * static_cast<float>(i), h = 20.0f + static_cast<float>(i % 4);
            const glm::vec2 o{5.3f + 0.25f * static_cast<float>(i % 4), 7.6f};
            const Color tint = i % 2 ? Color(0.96f, 0.96f, 0.96f) : Color(1.0f, 0.97f, 0.9f);
            const Quad rect = uprightRect(o, {w, h}, tint);
            rect.draw(ta, byTexel);
            rect.draw(tb, byRuns);
            ASSERT_TRUE(a == b) << "width " << w << (c.opaque ? ", opaque" : ", with clear corners");
        }
    }
}

// Dressed lines are blended into the frame by hand with SDL's sums: over every alpha, every
// source value and a spread of destination values in each channel, on both frame formats, and on
// rows whose length is no multiple of four.
TEST(RasterTest, LinesBlendAsSdlsBlitterDoes) {
    constexpr int kWidth = 1021, kRows = 4096;  // every alpha in 16 bands of rows
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kRows, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kRows, 32, format);
        ASSERT_TRUE(src && dst);
        std::vector<uint32_t> s(static_cast<size_t>(kWidth) * kRows), d(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const uint32_t a = static_cast<uint32_t>(i / kWidth) & 0xFF, v = static_cast<uint32_t>(i % 256);
            const uint32_t w = static_cast<uint32_t>(i / 256 * 5 + i / kWidth / 256 * 3);
            // Each channel sees its own source and destination values, the alpha one its own destination.
            s[i] = a << 24 | ((v + 61) & 0xFF) << 16 | ((v * 7 + 13) & 0xFF) << 8 | v;
            d[i] = (w * 11 & 0xFF) << 24 | ((w + 97) & 0xFF) << 16 | ((w * 3) & 0xFF) << 8 | (w & 0xFF);
        }
        for (int y = 0; y < kRows; ++y) {
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &s[static_cast<size_t>(y) * kWidth], kWidth * 4);
            std::memcpy(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, &d[static_cast<size_t>(y) * kWidth], kWidth * 4);
        }
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
        const std::vector<uint32_t> before = d;
        size_t wrong = 0, first = 0;
        for (int y = 0; y < kRows; ++y) {
            const size_t at = static_cast<size_t>(y) * kWidth;
            // Split unevenly, so both the four-at-a-time part and the rest are used.
            blendRowLikeSdl(&d[at], &s[at], 7);
            blendRowLikeSdl(&d[at + 7], &s[at + 7], kWidth - 7);
            const auto* sdl = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(dst->pixels) + y * dst->pitch);
            for (int x = 0; x < kWidth; ++x)
                if (d[at + x] != sdl[x] && wrong++ == 0) first = at + x;
        }
        EXPECT_EQ(wrong, 0u) << std::hex << "first: source " << s[first] << " over " << before[first] << " gave "
                             << d[first] << ", format " << format;
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

TEST(ColorTest, PacksAsArgbWithRoundingAndClamping) {
    struct Case {
        Color c;
        uint32_t argb;
    };
    for (const Case& c : {Case{Color(1, 0, 0), 0xFFFF0000u}, Case{Color(0, 1, 0, 0), 0x0000FF00u},
                          Case{Color(0.5f, 0.25f, 1, 0.5f), 0x808040FFu},
                          Case{Color(2, -1, 0.2f, 1), 0xFFFF0033u}, Case{Color::rgb8(1, 2, 3, 4), 0x04010203u}})
        EXPECT_EQ(c.c.argb(), c.argb) << std::hex << c.argb;
}

TEST(TextureTest, PixelsVersionsAndIds) {
    TexturePtr a = Texture::create(3, 2, "a");
    TexturePtr b = Texture::create(3, 2, "b");
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(a->pixels().size(), 6u);
    EXPECT_EQ(a->pixel(2, 1), Color::clear());

    const uint32_t v0 = a->version();
    a->setPixel(2, 1, Color(1, 0, 0));
    EXPECT_GT(a->version(), v0);
    EXPECT_EQ(a->pixels()[5], 0xFFFF0000u);  // row 1 follows row 0
    EXPECT_EQ(a->pixel(2, 1), Color(1, 0, 0));

    const uint32_t v1 = a->version();
    a->setPixel(3, 0, Color(1, 1, 1));  // outside: ignored
    a->setPixel(0, -1, Color(1, 1, 1));
    EXPECT_EQ(a->version(), v1);
    EXPECT_EQ(a->pixel(5, 5), Color::clear());

    a->fill(Color(0, 0, 1, 0.5f));
    EXPECT_GT(a->version(), v1);
    for (uint32_t p : a->pixels()) EXPECT_EQ(p, 0x800000FFu);

    const uint64_t id = b->id();
    EXPECT_TRUE(textureAlive(id));
    b.reset();
    EXPECT_FALSE(textureAlive(id));
    EXPECT_GT(Texture::create(1, 1)->id(), id);
}

}  // namespace
}  // namespace fb
