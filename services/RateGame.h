#pragma once
// The star dialog on the main menu: five stars, then the store page for four or five, or a
// feedback form that mails the maker. Shown from the open count "remindRating" on, until the
// user has answered it once.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "services/MenuButtons.h"

namespace fb {

class MailSend;

class RateGame : public Component {
public:
    FB_CLONEABLE(RateGame)

    /// Store page opened after a good rating; empty: the store selector's rating link.
    std::string link;
    /// Sender and recipient of the feedback mail (the build configuration's mail.from, mail.to).
    std::string mailFrom, mailTo;
    /// Open count from which the dialog shows, and how far "later" moves it.
    int remindRating = 5;
    /// Star buttons; each star's children are its lit picture.
    std::vector<Ref<Button>> starButton;
    ObjectRef mainPanel, ratingMarketPanel, feedBackPanel;
    Ref<Button> acceptButton;
    Ref<TextInputField> userMail, userMessage;
    /// The form's send button and the line under it that says how sending goes.
    Ref<Button> sendButton;
    Ref<Label> feedbackStatus;
    MenuButtons buttons;
    /// Stars chosen, 0 until a star is pressed.
    int ratedApp = 0;

    void Init(int gameOpenCounter);
    void RateApplication(int rate);
    void AcceptRating();
    void ShowRateMarket();
    void ShowFeedBack();
    void RateLater();
    void CloseWindow(bool isRated);
    void RateMarket();
    /// Sends the feedback mail off the main thread; the dialog closes when it has gone. A send
    /// the server never confirmed leaves SEND off, since the mail may have arrived.
    void SendMail();
    void DisableMenuButtons();
    void EnableMenuButtons();

    /// The mail body as the maker reads it.
    std::string feedbackBody() const;
    bool isSending() const { return sending_ != nullptr; }

protected:
    void awake() override;
    void update() override;

private:
    Sequence WaitTime();
    void setStatus(const std::string& text);
    /// SEND takes taps (and looks it) only while a mail can go.
    void setSendable(bool on);
    /// This build has no mail server or password: says so, with SEND off.
    void cannotSend();
    void mailFinished();
    std::shared_ptr<MailSend> sending_;
    std::string sendingBody_;
};

}  // namespace fb
