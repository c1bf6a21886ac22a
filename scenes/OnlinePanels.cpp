// The screen widgets an online match adds to "Game-c#": the connection-lost panel, the leave
// confirm (an online match has no pause) and the note the end panel shows for a forfeit or a void
// match. Widgets, not scene objects with colliders: what one player opens must not change the
// physics world, which both machines keep alike.
#include "match/GlobalGameManager.h"
#include "online/OnlineMatch.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/MatchKit.h"
#include "scenes/SceneKit.h"
#include "scenes/ShopKit.h"
#include "scenes/TableLayout.h"

namespace fb::matchkit {

using namespace shopkit;

void onlinePanels(GlobalGameManager& ggm, online::OnlineMatch& match) {
    // Over everything of the match, under nothing: the away panel lets the end panel's taps through.
    auto& away = node("OnlineAwayPanel", {0, 40}, nullptr);
    image("OnlineAwayPanel plate", {0, 0}, {760, 110}, plate({760, 110}, 22, kPanel, kPanelDeep, kGold, 3), &away)
        .sortingOrder = 5;
    Label& awayText = label("OnlineAwayText", {0, 0}, {720, 90}, "", 30, kText, &away);
    awayText.sortingOrder = 6;
    away.setActive(false);
    match.awayPanel = away;
    match.awayText = awayText.gameObject();

    auto& leave = node("OnlineLeavePanel", {0, 20}, nullptr);
    Image& leavePlate =
        image("OnlineLeavePanel plate", {0, 0}, {640, 250}, plate({640, 250}, 24, kPanel, kPanelDeep, kGold, 3), &leave);
    leavePlate.raycastTarget = true;  // a tap beside the buttons does not reach the table
    leavePlate.sortingOrder = 7;
    label("OnlineLeaveQuestion", {0, 60}, {600, 50}, "Leave the match?", 36, kGold, &leave).sortingOrder = 8;
    label("OnlineLeaveWhy", {0, 14}, {600, 36}, "It counts as a forfeit.", 24, kDim, &leave).sortingOrder = 8;
    Button& yes = textButton("OnlineLeaveBtn", {-140, -66}, {220, 70}, "LEAVE", 30, Color::rgb8(196, 72, 60),
                             Color::rgb8(128, 40, 34), [&match] { match.confirmLeave(); }, &leave);
    Button& no = textButton("OnlineStayBtn", {140, -66}, {220, 70}, "STAY", 30, Color::rgb8(62, 170, 96),
                            Color::rgb8(34, 112, 60), [&match] { match.cancelLeave(); }, &leave);
    for (Button* b : {&yes, &no}) {
        b->sortingOrder = 8;
        if (auto* l = b->gameObject().getComponentInChildren<Label>()) l->sortingOrder = 9;
    }
    leave.setActive(false);
    match.leavePanel = leave;

    // On the end panel, between its figures and its buttons (it moves with the panel), and its
    // RESTART is a rematch here.
    if (GameObject* panel = ggm.gameStatusPlane.get()) {
        const glm::vec3 at = panel->transform().position();
        GameObject& note = kit::text("OnlineEndNote", {at.x, at.y - 4.45f, table::panelItemZ}, "", 0.7f,
                                     Color::rgb8(255, 214, 102), TextAlign::Center, &panel->transform());
        note.setActive(false);
        match.endNote = note;
    }
    if (GameObject* restart = ggm.restartBtn.get())
        if (auto* label = restart->getComponentInChildren<TextMesh>(true)) label->text = "REMATCH";

    // Quick reactions along the bottom right, and the other player's over the table.
    auto& bar = node("OnlineReactions", {0, 0}, nullptr);
    for (int i = 0; i < online::OnlineMatch::kReactionCount; ++i) {
        Button& b = textButton("BtnReaction" + std::to_string(i), {199.0f + 124.0f * i, -336}, {118, 36},
                               online::OnlineMatch::kReactions[i], 16, Color::rgb8(60, 76, 104), Color::rgb8(40, 50, 70),
                               [&match, i] { match.react(i); }, &bar);
        b.sortingOrder = 4;
        if (auto* l = b.gameObject().getComponentInChildren<Label>()) l->sortingOrder = 4;
    }
    Button& mute = textButton("BtnMuteReactions", {-520, -336}, {200, 36}, "MUTE", 16, Color::rgb8(90, 102, 124),
                              Color::rgb8(52, 60, 78), [&match] { match.toggleMute(); }, &bar);
    mute.sortingOrder = 4;
    if (auto* l = mute.gameObject().getComponentInChildren<Label>()) l->sortingOrder = 4;
    match.muteButton = mute.gameObject();
    Label& heard = label("OnlineReactionText", {0, 196}, {700, 44}, "", 30, kText, nullptr);
    heard.outlineColor = Color(0, 0, 0, 0.7f);
    heard.sortingOrder = 4;
    heard.gameObject().setActive(false);
    match.reactionText = heard.gameObject();
}

}  // namespace fb::matchkit
