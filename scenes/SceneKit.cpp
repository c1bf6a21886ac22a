/*
 * Builds the ready-made scene objects that scenes are put together from: a camera, flat shapes,
 * world text, tappable buttons and screen widgets. The builders that take a name and a parent go
 * through place(), which names, parents and positions a new object, and then add and fill in the
 * components that draw it. Buttons and panels carry a painter instead of a finished picture; it
 * paints the plate into whatever texture the renderer hands it. singleInstances() stands apart: it
 * wires the music, click and advert objects, storing pointers and references between components
 * that sit on the same objects or their children.
 */
#include "scenes/SceneKit.h"

#include <algorithm>
#include <cmath>

#include "ads/AdScreens.h"
#include "ads/AdUnits.h"
#include "ads/AdsManager.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/PaintedQuadRenderer.h"
#include "platform/render/QuadRenderer.h"
#include "platform/render/RingRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/services/BuildConfig.h"
#include "scenes/art/AdPictures.h"
#include "scenes/art/Paint.h"
#include "services/AppStoreConfigSelector.h"
#include "scenes/sound/GameSounds.h"
#include "services/MusicManager.h"
#include "services/SoundController.h"

namespace fb::kit {

// halfHeight is half of what the camera shows from top to bottom, so 5 gives a view 10 world units
// tall; the width follows from the shape of the window. The tag is what marks this camera as the
// main one.
GameObject& camera(const glm::vec3& position, float halfHeight, const Color& background) {
    auto& o = GameObject::create("Main Camera");
    o.setTag(Camera::mainCameraTag);
    o.transform().setPosition(position);
    auto& c = o.addComponent<Camera>();
    c.orthographicSize = halfHeight;
    c.backgroundColor = background;
    return o;
}

namespace {
// The parent is set before the position, and the position is a world position rather than an
// offset from the parent. button() counts on this: it gives its label the button's own position
// plus a small step, which would be applied twice if it were read as local.
GameObject& place(const std::string& name, const glm::vec3& position, Transform* parent) {
    auto& o = GameObject::create(name);
    if (parent) o.transform().setParent(parent, false);
    o.transform().setPosition(position);
    return o;
}
}  // namespace

GameObject& quad(const std::string& name, const glm::vec3& position, const glm::vec2& size, const Color& color,
                 const TexturePtr& texture, Transform* parent) {
    auto& o = place(name, position, parent);
    auto& q = o.addComponent<QuadRenderer>();
    q.size = size;
    q.material.color = color;
    q.material.mainTexture = texture;
    return o;
}

GameObject& text(const std::string& name, const glm::vec3& position, const std::string& content, float height,
                 const Color& color, TextAlign align, Transform* parent) {
    auto& o = place(name, position, parent);
    auto& t = o.addComponent<TextMesh>();
    t.text = content;
    t.characterSize = height;
    t.color = color;
    t.alignment = align;
    return o;
}

namespace {
// Multiplies the brightness and leaves alpha alone. Channels stop at 1, so a red of 0.9 scaled by
// 1.3 gives 1.0 and not 1.17.
Color scaled(const Color& c, float k) {
    return Color(std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a);
}

// The menu's button plate (MenuScene's drawPlate) at whatever size it is shown: a soft drop
// shadow, a light rim, a top-to-bottom gradient of `plate` and a shine over the upper half.
// Lengths are the menu's, in pixels of its 64-pixel-tall buttons, scaled to this one.
// Where the plate's body lies in a texture of w x h pixels, and the scale of its lengths: a
// plate taller than the menu's keeps the menu's lengths.
struct PlateShape {
    // The members are initialised in the order they are declared, so k must stay first and half
    // must stay before radius, which reads it. For a 200 x 64 texture k is 1, the centre is (100,
    // 30), half is (96, 26) and the radius is 18: the body covers rows 4 to 56 and leaves more
    // room below than above for the shadow. At 128 pixels tall k is still 1, so the rim does not
    // get thicker.
    float k;
    glm::vec2 centre, half;
    float radius;
    PlateShape(float w, float h)
        : k(std::clamp(h / 64.0f, 0.25f, 1.0f)),
          centre(w * 0.5f, h * 0.5f - 2.0f * k),
          half(w * 0.5f - 4.0f * k, h * 0.5f - 6.0f * k),
          radius(std::min(half.y, 18.0f * k)) {}
};

// Paints from back to front, each layer covering part of the one before: shadow, rim, gradient
// face, shine. Rows count downwards, so adding to y moves the shadow down, and the smallest y is
// the top of the plate.
void paintButtonPlate(Texture& t, const Color& plate) {
    using namespace paint;
    Canvas c(t);
    // Starts from full transparency, so the corners outside the rounded box and the faded edge of
    // the shadow let the scene show through.
    c.fill(Color(0, 0, 0, 0));
    const PlateShape shape(static_cast<float>(c.width()), static_cast<float>(c.height()));
    const float k = shape.k, radius = shape.radius;
    const glm::vec2 centre = shape.centre, half = shape.half;
    const Color top = scaled(plate, 1.3f), bottom = scaled(plate, 0.62f);
    const Color rim = lerp(plate, Color::white(), 0.62f);
    c.shape([&](glm::vec2 p) { return roundBox(p, centre + glm::vec2(0, 4.0f * k), half, radius); },
            Color(0, 0, 0, 0.4f), 4.0f * k);
    c.shape([&](glm::vec2 p) { return roundBox(p, centre, half, radius); }, rim);
    // Insetting the face by 3k leaves that much of the rim colour showing all round. The corner
    // radius shrinks by the same amount to keep the curves parallel, and is held at 0 because on a
    // very small plate it would go negative: 4 pixels tall gives k 0.25 and radius 0.5, less 0.75.
    const glm::vec2 inner = half - glm::vec2(3.0f * k);
    c.shaded([&](glm::vec2 p) { return roundBox(p, centre, inner, std::max(radius - 3.0f * k, 0.0f)); },
             [&](glm::vec2 p) {
                 return lerp(top, bottom, std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f));
             });
    // The shine is the inset box cut off 2k above the centre line, so for a 64-pixel plate it ends
    // around row 28. The first argument limits the work to the rows above 32, which leaves room
    // for the soft edge; a shine reaching lower would need a larger limit too.
    c.shapeIn({0, 0, c.width(), static_cast<int>(std::ceil(centre.y)) + 2},
              [&](glm::vec2 p) {
                  return intersect(roundBox(p, centre, half - glm::vec2(6.0f * k), std::max(radius - 6.0f * k, 0.0f)),
                                   p.y - centre.y + 2.0f * k);
              },
              Color(1, 1, 1, 0.14f), 2.0f * k);
}

// The shops' and settings' panel plate at any size: pixels of a 32-per-unit table, scaled.
void paintPanelPlate(Texture& t, float pixelsPerUnit) {
    using namespace paint;
    Canvas c(t);
    c.fill(Color(0, 0, 0, 0));
    // Unlike the button plate, this scale has no upper limit: the rim and corners grow with the
    // pixels per unit, so a panel keeps its proportions at any window size. The floor of 0.25
    // keeps the rim from vanishing when the panel is drawn tiny.
    const float k = std::max(pixelsPerUnit / 32.0f, 0.25f);
    const glm::vec2 centre = c.centre() - glm::vec2(0, 2.0f * k);
    const glm::vec2 half = c.centre() - glm::vec2(5.0f * k);
    const float radius = 18.0f * k;
    c.shape([&](glm::vec2 p) { return roundBox(p, centre + glm::vec2(0, 4.0f * k), half, radius); },
            Color(0, 0, 0, 0.45f), 5.0f * k);
    c.shape([&](glm::vec2 p) { return roundBox(p, centre, half, radius); }, Color::rgb8(244, 198, 72));
    c.shape([&](glm::vec2 p) { return roundBox(p, centre, half - glm::vec2(3.0f * k), radius - 3.0f * k); },
            Color::rgb8(150, 100, 24));
    const float top = centre.y - half.y, height = 2.0f * half.y;
    c.shaded([&](glm::vec2 p) { return roundBox(p, centre, half - glm::vec2(4.5f * k), radius - 4.5f * k); },
             [&](glm::vec2 p) {
                 return lerp(Color::rgb8(40, 50, 68), Color::rgb8(20, 26, 38), std::clamp((p.y - top) / height, 0.0f, 1.0f));
             });
}
}  // namespace

GameObject& panel(const std::string& name, const glm::vec3& position, const glm::vec2& size, Transform* parent) {
    auto& o = place(name, position, parent);
    auto& face = o.addComponent<PaintedQuadRenderer>();
    face.size = size;
    // The painter can be the plain function because its colours are fixed. It uses the pixels per
    // unit it is given, where the button painters ignore that number and take their scale from the
    // texture's height.
    face.painter = paintPanelPlate;
    return o;
}

GameObject& buttonShade(const std::string& name, const glm::vec3& position, const glm::vec2& size, const Color& color,
                        Transform* parent) {
    auto& o = place(name, position, parent);
    auto& face = o.addComponent<PaintedQuadRenderer>();
    face.size = size;
    // Takes its outline from the same PlateShape as paintButtonPlate, so for equal sizes the shade
    // covers the rim and face but not the drop shadow. A change to PlateShape moves both together.
    // The colour is captured by value because the painter outlives this call.
    face.painter = [color](Texture& t, float) {
        paint::Canvas c(t);
        c.fill(Color(0, 0, 0, 0));
        const PlateShape shape(static_cast<float>(c.width()), static_cast<float>(c.height()));
        c.shape([&](glm::vec2 p) { return paint::roundBox(p, shape.centre, shape.half, shape.radius); }, color);
    };
    return o;
}

GameObject& boldText(const std::string& name, const glm::vec3& position, const std::string& content, float height,
                     const Color& color, TextAlign align, Transform* parent) {
    auto& o = text(name, position, content, height, color, align, parent);
    auto& mesh = *o.getComponent<TextMesh>();
    mesh.bold = true;
    mesh.shadowColor = Color(0, 0, 0, 0.5f);
    // The offset grows with the letters up to a height of 1 and then stays put: text 0.5 tall gets
    // a shadow 0.03 to the right and down, and text 2 tall gets 0.06.
    mesh.shadowOffset = glm::vec2(0.06f, -0.06f) * std::min(height, 1.0f);
    return o;
}

GameObject& button(const std::string& name, const glm::vec3& position, const glm::vec2& size, const std::string& label,
                   const Color& plate, Transform* parent) {
    auto& o = place(name, position, parent);
    // Painted at the size it is drawn, so the rim and the shine stay crisp at any window size.
    auto& face = o.addComponent<PaintedQuadRenderer>();
    face.size = size;
    // The plate colour is copied into the painter, since the reference passed in may be gone by
    // the time the texture is painted.
    face.painter = [plate](Texture& t, float) { paintButtonPlate(t, plate); };
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.depth = 0.2f;
    // With an empty label no child object is made, and the caller gets a bare plate that can still
    // be tapped. Otherwise the letters are half the button's height up to 0.95: a button 1 unit
    // tall gets 0.5, one 2.4 tall gets 0.95.
    if (!label.empty()) {
        // The menu's type: bold and white over a soft shadow, a little above the plate's middle
        // as the plate's drop shadow lowers its look.
        auto& t = boldText(name + " label", position + glm::vec3(0, size.y * 0.03f, -0.02f), label,
                           std::min(size.y * 0.5f, 0.95f), Color::white(), TextAlign::Center, &o.transform());
        // Keeps the label out of ray picking, so a tap is answered by the button object that holds
        // the collider.
        t.setLayer(Layers::IgnoreRaycast);
    }
    return o;
}

GameObject& disc(const std::string& name, const glm::vec3& position, float radius, const Color& color,
                 const TexturePtr& texture, Transform* parent) {
    auto& o = place(name, position, parent);
    auto& d = o.addComponent<DiscRenderer>();
    d.radius = radius;
    d.material.color = color;
    d.material.mainTexture = texture;
    auto& rim = o.addComponent<RingRenderer>();
    // The ring lies inside the disc's edge, so the rim adds nothing to the size: a radius of 0.5
    // gives a ring from 0.44 to 0.5. Its sorting order of 1 puts it over the disc's face.
    rim.innerRadius = radius * 0.88f;
    rim.outerRadius = radius;
    rim.material.color = Color(1, 1, 1, 0.9f);
    rim.sortingOrder = 1;
    return o;
}

GameObject& image(const std::string& name, glm::vec2 at, glm::vec2 size, const TexturePtr& texture, const Color& tint,
                  Transform* parent) {
    auto& o = place(name, {at, 0}, parent);
    auto& img = o.addComponent<Image>();
    img.size = size;
    img.texture = texture;
    img.color = tint;
    img.raycastTarget = false;
    return o;
}

Label& label(const std::string& name, glm::vec2 at, glm::vec2 size, const std::string& text, float fontSize,
             const Color& colour, Transform* parent) {
    auto& o = place(name, {at, 0}, parent);
    auto& l = o.addComponent<Label>();
    l.size = size;
    l.text = text;
    l.fontSize = fontSize;
    l.color = colour;
    l.bold = true;
    l.shadowColor = Color(0, 0, 0, 0.55f);
    return l;
}

// Makes a fresh set of objects on every call and does not look for an earlier one; dropping the
// duplicates is left to the components themselves.
void singleInstances() {
    auto& music = GameObject::create("MusicManager");
    auto& track = music.addComponent<AudioSource>();
    track.clip = GameSounds::music();
    track.loop = true;
    track.volume = 0.5f;
    track.group = AudioGroup::Music;  // follows the player's music volume, not the sound volume
    music.addComponent<MusicManager>().musicaBG = &track;

    auto& sound = GameObject::create("SoundController");
    auto& clicks = sound.addComponent<AudioSource>();
    auto& sc = sound.addComponent<SoundController>();
    // The click is the only entry, so 0 is the only valid index into this list.
    sc.SoundClips = {GameSounds::click()};
    sc.audiosource = &clicks;

    auto& ads = GameObject::create("AdsManager");
    ads.addComponent<AudioSource>();
    auto& screens = ads.addComponent<AdScreens>();
    screens.picture = houseAdPicture;
    screens.bannerPicture = bannerPicture;
    screens.card = adCardPlate;
    screens.greenPlate = adGreenPlate;
    screens.greyPlate = adGreyPlate;
    auto& manager = ads.addComponent<AdsManager>();
    manager.rewards.coinsCheckout = GameSounds::coins();
    const BuildConfig& config = BuildConfig::current();
    // With adverts switched off, networks.services keeps its default, while the screens, the
    // manager and the overlay below are still made.
    if (config.getBool("ads.enabled")) {
        // The house networks serve this game: its rewarded placement, and the prize a video earns.
        HouseAdsProduct product{AdUnits::fromConfig(config).placementIdRewarded, AdReward{"coins", AdRewards::kPrizeAmount}};
        manager.networks.services = AdServices::house(config, screens, std::move(product));
    }

    // The overlay while an interstitial is coming: it belongs to the manager and outlives scenes.
    auto& canvas = place("AdCanvas", {0, 0, 0}, &ads.transform());
    auto& shade = canvas.addComponent<Image>();
    shade.size = {1280, 720};
    shade.color = Color(0.02f, 0.04f, 0.07f, 0.8f);
    // Ordered from the banner's own constant so that the overlay covers a banner even if that
    // constant changes. The text takes the same order, so the two move together.
    shade.sortingOrder = AdScreens::kBannerOrder + 50;
    Label& note = label("AdCanvasText", {0, 0}, {800, 60}, "ADVERT COMING UP...", 40, Color::rgb8(255, 204, 64),
                        &canvas.transform());
    note.sortingOrder = shade.sortingOrder;
    manager.pacing.AdCanvas = canvas;
    // Switched off only after the manager has its reference, which is how the overlay is reached
    // while it is inactive.
    canvas.setActive(false);

    GameObject::create("AppStoreConfigSelector").addComponent<AppStoreConfigSelector>();
}

}  // namespace fb::kit
