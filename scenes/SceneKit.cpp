#include "scenes/SceneKit.h"

#include "ads/AdScreens.h"
#include "ads/AdUnits.h"
#include "ads/AdsManager.h"
#include "platform/ads/HouseAdNetworks.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/DiscRenderer.h"
#include "platform/render/QuadRenderer.h"
#include "platform/render/RingRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/services/BuildConfig.h"
#include "scenes/art/AdPictures.h"
#include "services/AppStoreConfigSelector.h"
#include "scenes/sound/GameSounds.h"
#include "services/MusicManager.h"
#include "services/SoundController.h"

namespace fb::kit {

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

GameObject& button(const std::string& name, const glm::vec3& position, const glm::vec2& size, const std::string& label,
                   const Color& plate, Transform* parent) {
    auto& o = place(name, position, parent);
    auto& edge = o.addComponent<QuadRenderer>();
    edge.size = size;
    edge.material.color = Color(plate.r * 0.55f, plate.g * 0.55f, plate.b * 0.55f, plate.a);
    auto& face = GameObject::create(name + " face");
    face.transform().setParent(&o.transform(), false);
    face.transform().setLocalPosition({0, 0, -0.01f});
    auto& f = face.addComponent<QuadRenderer>();
    f.size = size - glm::vec2(0.16f);
    f.material.color = plate;
    face.setLayer(Layers::IgnoreRaycast);
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.depth = 0.2f;
    if (!label.empty()) {
        auto& t = text(name + " label", position + glm::vec3(0, 0, -0.02f), label, size.y * 0.5f, Color::white(),
                       TextAlign::Center, &o.transform());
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
    shade.sortingOrder = AdScreens::kBannerOrder + 50;
    Label& note = label("AdCanvasText", {0, 0}, {800, 60}, "ADVERT COMING UP...", 40, Color::rgb8(255, 204, 64),
                        &canvas.transform());
    note.sortingOrder = shade.sortingOrder;
    manager.pacing.AdCanvas = canvas;
    canvas.setActive(false);

    GameObject::create("AppStoreConfigSelector").addComponent<AppStoreConfigSelector>();
}

}  // namespace fb::kit
