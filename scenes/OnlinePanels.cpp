// The screen widgets an online match adds to "Game-c#": the connection-lost panel, the leave
// confirm (an online match has no pause) and the note the end panel shows for a forfeit or a void
// match. Widgets, not scene objects with colliders: what one player opens must not change the
// physics world, which both machines keep alike.
#include "online/OnlineMatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/MatchKit.h"
#include "scenes/ShopKit.h"

namespace fb::matchkit {

using namespace shopkit;

void onlinePanels(online::OnlineMatch& match) {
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

    Label& note = label("OnlineEndNote", {0, -118}, {600, 40}, "", 28, kGold, nullptr);
    note.sortingOrder = 5;
    note.gameObject().setActive(false);
    match.endNote = note.gameObject();
}

}  // namespace fb::matchkit
