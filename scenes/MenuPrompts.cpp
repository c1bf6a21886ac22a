// The main menu's engagement parts: the share and more-games buttons along the bottom, the
// launch-count rating popup and the star dialog with its store and feedback panels. Built after
// the rest of the menu, so the buttons the prompts dim already exist.
#include <functional>
#include <string>
#include <vector>

#include "names/ObjectNames.h"
#include "services/SoundController.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "scenes/MenuScenes.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Paint.h"
#include "services/RateGame.h"
#include "services/RateGamePopUp.h"
#include "services/RateManager.h"
#include "services/ShareManager.h"
#include "services/TimesManager.h"

namespace fb {
namespace {
using glm::vec2;
using namespace paint;

// Adds the parts of the menu that ask something of the player: two buttons in the lower corners, a
// popup and a dialog of three panels. Pictures come from one shared set of deferred textures,
// small helpers make the widgets, and click handlers reach their managers through a Ref that they
// test before each call. Panels are built and wired while active and hidden near the end. The
// menu's own buttons are found by name, so a button missing at that moment is simply left out of
// the dimmed set.
const Color kGold = Color::rgb8(255, 204, 64);
const Color kInk = Color::rgb8(16, 22, 30);

// Layers a shadow, a rim and a gradient face into one texture. The margins make room for the
// shadow: at 250 by 64 the centre is (125, 30) and the half size (121, 26), so the plate covers
// rows 4 to 56 and the shadow, 4 lower, rows 8 to 60 plus its soft edge. The height must stay
// above 18, where the inset face would shrink to nothing.
TexturePtr drawPlate(const std::string& name, int w, int h, const Color& top, const Color& bottom, const Color& rim) {
    TexturePtr t = Texture::create(w, h, name);
    Canvas c(*t);
    c.fill(Color(0, 0, 0, 0));
    const vec2 centre(w * 0.5f, h * 0.5f - 2.0f);
    const vec2 half(w * 0.5f - 4.0f, h * 0.5f - 6.0f);
    // Below a height of 48 the half height drops under 18 and takes over, so the radius can't
    // exceed the shape. At 62 high, half.y is 25 and 18 holds.
    const float radius = std::min(half.y, 18.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre + vec2(0, 4), half, radius); }, Color(0, 0, 0, 0.4f), 4.0f);
    c.shape([&](vec2 p) { return roundBox(p, centre, half, radius); }, rim);
    // Inset by 3 with a radius 3 smaller, which keeps the rim evenly wide round the corners. The
    // gradient is measured on the rim's height: at 64 high, row 4 gives the top colour, row 30 the
    // even mix and row 56 the bottom colour.
    c.shaded([&](vec2 p) { return roundBox(p, centre, half - vec2(3), radius - 3); },
             [&](vec2 p) { return lerp(top, bottom, std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f)); });
    return t;
}

// Paints a smaller star over a larger one about the same centre, so the larger one shows as a rim.
// From row 50 the outer radius of 44 ends at row 94 at the furthest, inside the 96 pixels.
TexturePtr drawStar(const std::string& name, const Color& fill, const Color& rim) {
    TexturePtr t = Texture::create(96, 96, name);
    Canvas c(*t);
    c.fill(Color(1, 1, 1, 0));
    const std::vector<vec2> outer = starPoints({48, 50}, 44, 19);
    const std::vector<vec2> inner = starPoints({48, 50}, 37, 15);
    c.shape([&](vec2 p) { return polygon(p, outer); }, rim);
    c.shape([&](vec2 p) { return polygon(p, inner); }, fill);
    return t;
}

struct Pictures {
    TexturePtr sidePlate, panel, wide, green, grey, starOff, starOn;
};

// The set is made on the first call and the same reference comes back afterwards, so
// prepareMenuPrompts and buildMenuPrompts work on the same textures.
const Pictures& pictures() {
    // Painted when first drawn: most menus never open a prompt.
    static const Pictures p = [] {
        Pictures q;
        q.sidePlate = Texture::deferred([] {
            return drawPlate("prompt-side-plate", 200, 62, Color::rgb8(74, 100, 140), Color::rgb8(36, 52, 82),
                             Color::rgb8(170, 194, 226));
        });
        q.panel = Texture::deferred([] {
            return drawPlate("prompt-panel", 660, 420, Color::rgb8(34, 48, 70), Color::rgb8(18, 26, 40),
                             kGold.withAlpha(0.8f));
        });
        q.wide = Texture::deferred([] {
            return drawPlate("prompt-wide-panel", 760, 520, Color::rgb8(34, 48, 70), Color::rgb8(18, 26, 40),
                             kGold.withAlpha(0.8f));
        });
        q.green = Texture::deferred([] {
            return drawPlate("prompt-green", 250, 64, Color::rgb8(84, 186, 88), Color::rgb8(30, 122, 52),
                             Color::rgb8(214, 246, 190));
        });
        q.grey = Texture::deferred([] {
            return drawPlate("prompt-grey", 250, 64, Color::rgb8(110, 120, 136), Color::rgb8(62, 70, 84),
                             Color::rgb8(200, 206, 216));
        });
        q.starOff = Texture::deferred([] { return drawStar("prompt-star-off", Color::rgb8(44, 58, 80), Color::rgb8(150, 160, 176)); });
        q.starOn = Texture::deferred([] { return drawStar("prompt-star-on", kGold, Color::rgb8(150, 96, 14)); });
        return q;
    }();
    return p;
}

GameObject& button(const std::string& name, vec2 at, vec2 size, const TexturePtr& plate, const std::string& text,
                   float fontSize, std::function<void()> onClick, Transform* parent = nullptr) {
    auto& o = GameObject::create(name);
    if (parent) o.transform().setParent(parent);
    // Positions are canvas coordinates even under a parent, which is why the label below gets the
    // button's position again and not just an offset.
    o.transform().setPosition({at, 0});
    auto& b = o.addComponent<Button>();
    b.size = size;
    b.texture = plate;
    b.addOnClick(std::move(onClick));
    // Raised by 2 because drawPlate centres the face 2 pixels above the texture's middle; centred
    // text would sit low on the plate.
    kit::label(name + " text", at + vec2(0, 2), size, text, fontSize, Color::white(), &o.transform()).outlineColor =
        kInk.withAlpha(0.45f);
    return o;
}

// A prompt: a shade over the menu that lets the pointer through, and a panel with a title.
GameObject& prompt(const std::string& name, const TexturePtr& plate, vec2 size, const std::string& title,
                   float titleY, Transform* parent = nullptr) {
    auto& root = GameObject::create(name);
    if (parent) root.transform().setParent(parent);
    // Shade, plate and title hang under the root, as do the widgets the caller adds, so one
    // setActive on the root hides or shows the whole prompt.
    kit::image(name + " shade", {0, 0}, {1280, 720}, nullptr, Color(0, 0, 0, 0.5f), &root.transform());
    kit::image(name + " plate", {0, 0}, size, plate, Color::white(), &root.transform());
    Label& t = kit::label(name + " title", {0, titleY}, {size.x - 40, 60}, title, 40, kGold, &root.transform());
    t.outlineColor = Color::rgb8(70, 36, 0);
    return root;
}

// The box is 600 wide and centred on the given point, so a caller that switches to left alignment
// gets text starting 300 to the left of it.
Label& line(const std::string& name, vec2 at, const std::string& text, Transform& parent, float size = 24) {
    Label& l = kit::label(name, at, {600, 40}, text, size, Color(1, 1, 1, 0.9f), &parent);
    l.bold = false;
    return l;
}

TextInputField& field(const std::string& name, vec2 at, vec2 size, const std::string& placeholder, int maxLength,
                      Transform& parent) {
    auto& o = GameObject::create(name);
    o.transform().setParent(&parent);
    o.transform().setPosition({at, 0});
    auto& f = o.addComponent<TextInputField>();
    f.size = size;
    f.placeholder = placeholder;
    f.maxLength = maxLength;
    f.fontSize = 24;
    f.backgroundColor = Color::rgb8(236, 240, 246);
    return f;
}

// Looks among hidden objects too, because the video button is already inactive when the prompts
// are built. An unknown name or an object without a Button gives null, which is stored as it is.
Button* menuButton(const char* name) {
    GameObject* o = GameObject::findIncludingInactive(name);
    return o ? o->getComponent<Button>() : nullptr;
}

}  // namespace

// Only the plate of the share and more-games buttons is painted ahead, since those two show
// together with the menu.
void prepareMenuPrompts() { pictures().sidePlate->makeAhead(); }

void buildMenuPrompts() {
    const Pictures& art = pictures();

    auto& share = GameObject::create("ShareManager").addComponent<ShareManager>();
    Ref<ShareManager> shareRef = &share;
    button("ShareButton", {-520, -300}, {200, 62}, art.sidePlate, "SHARE", 28, [shareRef] {
        if (shareRef) shareRef->ShareGame();
    });
    auto& more = GameObject::create("MoreGamesManager").addComponent<MoreGamesManager>();
    Ref<MoreGamesManager> moreRef = &more;
    button("MoreGamesButton", {520, -300}, {200, 62}, art.sidePlate, "MORE GAMES", 24, [moreRef] {
        if (moreRef) moreRef->OpenMoreGames();
    });

    // One set serves both the dialog and the popup. Its prompts list can be filled only once the
    // four prompt roots exist, so the set is handed over at the end; assigned earlier, it would
    // arrive without them.
    MenuButtons dimmed;
    dimmed.buttonShop = menuButton(object::ShopButton);
    dimmed.buttonSinglePlay = menuButton(object::SinglePlayerButton);
    dimmed.buttonTwoPlay = menuButton(object::TwoPlayerButton);
    dimmed.buttonTournament = menuButton(object::TournamentButton);
    dimmed.buttonPenalty = menuButton(object::PenaltyButton);
    dimmed.buttonSeeAds = menuButton(object::BtnSeeAds);
    dimmed.buttonSettings = menuButton(object::SettingsButton);

    // The launch-count popup.
    auto& popupObject = prompt("RateGamePopUp", art.panel, {660, 420}, "ENJOYING FLICKBALL?", 130);
    auto& popup = popupObject.addComponent<RateGamePopUp>();
    Ref<RateGamePopUp> popupRef = &popup;
    line("RateGamePopUp line 1", {0, 50}, "If you like the game, please rate it in the store.", popupObject.transform());
    line("RateGamePopUp line 2", {0, 14}, "It only takes a moment and helps us a lot!", popupObject.transform());
    // One row per answer, with the member function it calls. The yes button has a row to itself at
    // -62; the other two share the row at -140, where 250 wide at x -140 and 140 leaves a gap of
    // 30 between them.
    const struct {
        const char* name;
        const char* text;
        float x;
        bool yes;
        void (RateGamePopUp::*answer)();
    } answers[] = {{"RateYesButton", "RATE NOW", 0, true, &RateGamePopUp::RateApp},
                   {"RateNoButton", "NO, THANKS", -140, false, &RateGamePopUp::NoRateSelected},
                   {"RateLaterButton", "LATER", 140, false, &RateGamePopUp::LaterRateSelected}};
    // The handler keeps its own copy of the member pointer: the table and the loop variable are
    // gone by the time a button is clicked.
    for (const auto& a : answers)
        button(a.name, {a.x, a.yes ? -62.0f : -140.0f}, {250, 64}, a.yes ? art.green : art.grey, a.text, 26,
               [popupRef, op = a.answer] {
                   SoundController::click();
                   if (popupRef) (popupRef.get()->*op)();
               },
               &popupObject.transform());

    // The star dialog: its component stays on an object that is always shown, so its restore
    // sequence outlives the panels it hides.
    auto& dialogObject = GameObject::create("RateGame");
    auto& dialog = dialogObject.addComponent<RateGame>();
    Ref<RateGame> rate = &dialog;

    auto& main = prompt("RateMainPanel", art.panel, {660, 420}, "RATE FLICKBALL", 140, &dialogObject.transform());
    line("RateMainPanel line", {0, 84}, "How many stars would you give the game?", main.transform());
    for (int i = 0; i < 5; ++i) {
        auto& star = GameObject::create("Star" + std::to_string(i + 1));
        star.transform().setParent(&main.transform());
        // Five stars 100 apart and centred on the panel: i = 0 lands at -200, i = 2 at 0 and i = 4
        // at 200. At 88 wide they leave gaps of 12.
        const vec2 at(-200.0f + 100.0f * i, 4);
        star.transform().setPosition({at, 0});
        auto& b = star.addComponent<Button>();
        b.size = {88, 88};
        b.texture = art.starOff;
        // The index is captured by value and counts from 0, while RateApplication gets the number
        // of stars, 1 to 5.
        b.addOnClick([rate, i] {
            SoundController::click();
            if (rate) rate->RateApplication(i + 1);
        });
        kit::image("Star" + std::to_string(i + 1) + " lit", at, {88, 88}, art.starOn, Color::white(), &star.transform());
        // Pushed in building order, so starButton[i] is the star that stands for i + 1.
        dialog.starButton.push_back(&b);
    }
    auto& accept = button("AcceptButton", {-140, -130}, {250, 64}, art.green, "ACCEPT", 28, [rate] {
        SoundController::click();
        if (!rate) return;
        // The rating is accepted before ratedApp is read. Three stars or fewer then go on to the
        // feedback panel; with 4 or 5 this handler does nothing further.
        rate->AcceptRating();
        if (rate->ratedApp < 4) rate->ShowFeedBack();
    }, &main.transform());
    dialog.acceptButton = accept.getComponent<Button>();
    button("RateGameLaterButton", {140, -130}, {250, 64}, art.grey, "LATER", 28, [rate] {
        SoundController::click();
        if (rate) rate->RateLater();
    }, &main.transform());

    auto& market = prompt("RateMarketPanel", art.panel, {660, 420}, "THANK YOU!", 130, &dialogObject.transform());
    line("RateMarketPanel line 1", {0, 50}, "We are glad you enjoy Flickball.", market.transform());
    line("RateMarketPanel line 2", {0, 14}, "Would you give it your stars in the store too?", market.transform());
    // The green plate is painted 250 wide and stretched to 300 here to fit the longer caption.
    button("RateMarketButton", {0, -62}, {300, 64}, art.green, "RATE IN THE STORE", 26, [rate] {
        SoundController::click();
        if (rate) rate->RateMarket();
    }, &market.transform());
    button("RateMarketCloseButton", {0, -140}, {250, 64}, art.grey, "CLOSE", 26, [rate] {
        SoundController::click();
        if (rate) rate->CloseWindow(true);
    }, &market.transform());

    auto& form = prompt("FeedbackPanel", art.wide, {760, 520}, "HELP US IMPROVE", 196, &dialogObject.transform());
    line("FeedbackPanel line", {0, 140}, "Tell us what would make the game better for you.", form.transform());
    // Centred at -20, the 600 wide box begins at -320, which is also the left edge of the 640 wide
    // field below. The message label uses the same offset.
    line("FeedbackPanel mail label", {-20, 100}, "Your mail address", form.transform(), 20).alignment = TextAlign::Left;
    dialog.userMail = &field("UserMailField", {0, 62}, {640, 52}, "name@example.org", 120, form.transform());
    line("FeedbackPanel message label", {-20, 22}, "Your message", form.transform(), 20).alignment = TextAlign::Left;
    dialog.userMessage =
        &field("UserMessageField", {0, -16}, {640, 52}, "What should we make better?", 1000, form.transform());
    // Starts empty. It takes the strip between the message field, which ends at -42, and the
    // buttons, which begin at -128.
    Label& status = line("FeedbackStatus", {0, -70}, "", form.transform(), 22);
    status.color = Color::rgb8(255, 214, 120);
    dialog.feedbackStatus = &status;
    auto& send = button("SendFeedbackButton", {-140, -160}, {250, 64}, art.green, "SEND", 28, [rate] {
        SoundController::click();
        if (rate) rate->SendMail();
    }, &form.transform());
    dialog.sendButton = send.getComponent<Button>();
    button("FeedbackCloseButton", {140, -160}, {250, 64}, art.grey, "CLOSE", 28, [rate] {
        SoundController::click();
        if (rate) rate->CloseWindow(true);
    }, &form.transform());

    dialog.mainPanel = &main;
    dialog.ratingMarketPanel = &market;
    dialog.feedBackPanel = &form;
    // All four roots are listed, the popup among them, so the dialog and the popup know of each
    // other's panels as well as their own.
    dimmed.prompts = {ObjectRef(popupObject), ObjectRef(main), ObjectRef(market), ObjectRef(form)};
    dialog.buttons = dimmed;
    popup.buttons = dimmed;
    // Only the panels are switched off here; their parent, the RateGame object, stays active and
    // with it the component that runs them.
    for (GameObject* panel : {&main, &market, &form}) panel->setActive(false);
    popupObject.setActive(false);

    // Start order: the dialog's counter, then the popup and the launch statistics.
    auto& manager = GameObject::create("RateManager").addComponent<RateManager>();
    manager.rateGame = &dialog;
    auto& times = GameObject::create("TimesManager").addComponent<TimesManager>();
    times.popUpRate = &popupObject;
}

}  // namespace fb
