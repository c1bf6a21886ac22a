/*
 * Runs the rating prompt from the decision to show it through to a store page or a feedback mail.
 * Init() compares the count of game openings with a stored threshold; AcceptRating() then sends
 * four stars or more to the market panel and closes the prompt for fewer. Feedback goes out
 * through SendMail(), and update() polls the pending send until mailFinished() can report it. The
 * menu buttons are locked while the prompt is open and come back through WaitTime(), which the
 * closing paths start.
 */
#include "services/RateGame.h"

#include "names/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppInfo.h"
#include "platform/services/BuildConfig.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/Log.h"
#include "platform/services/Mail.h"
#include "platform/store/SettingsStore.h"
#include "services/AnalyticsManager.h"
#include "services/AppStoreConfigSelector.h"

namespace fb {
namespace {

void setActive(const ObjectRef& r, bool on) {
    if (GameObject* o = r.get()) o->setActive(on);
}

const char* kRule = "----------------------------------------------------------\n";

}  // namespace

void RateGame::awake() {
    const BuildConfig& config = BuildConfig::current();
    // Both addresses are kept from here on; if either is empty, ShowFeedBack() and SendMail()
    // refuse to send.
    mailFrom = config.getString("mail.from");
    mailTo = config.getString("mail.to");
}

void RateGame::Init(int gameOpenCounter) {
    SettingsStore& s = Engine::current().settings();
    // Until RateLater() has stored a threshold, the component's own remindRating serves as the
    // first one.
    const int remind = s.getInt(key::RemindRating, remindRating);
    const bool rated = s.getInt(key::IsAppRated, 0) == 1;
    Log::info("Game open: " + std::to_string(gameOpenCounter) + ", remind rating: " + std::to_string(remind) +
              ", is app rated: " + (rated ? "True" : "False"));
    if (remind <= gameOpenCounter && !rated) {
        ratedApp = 0;
        RateApplication(0);
        setActive(mainPanel, true);
        // RateApplication(0) clears the stars but leaves this button as it was, so it is locked
        // here until a star is chosen.
        if (Button* b = acceptButton.get()) b->interactable = false;
        setActive(ratingMarketPanel, false);
        setActive(feedBackPanel, false);
        DisableMenuButtons();
        Analytics::logEvent("KORVEL_RateGame_Requested");
    } else {
        // Without a prompt the menu buttons are still enabled after the delay, in case they were
        // left locked.
        startSequence(WaitTime());
        setActive(mainPanel, false);
        setActive(ratingMarketPanel, false);
        setActive(feedBackPanel, false);
    }
}

// Each star button's children are its lit look. A rate of 3 with five buttons switches on the
// children of 0 to 2 and switches off those of 3 and 4, so a lower second choice also takes stars
// away.
void RateGame::RateApplication(int rate) {
    ratedApp = rate;
    if (rate >= 1) {
        if (Button* b = acceptButton.get()) b->interactable = true;
        for (int i = 0; i < rate && i < static_cast<int>(starButton.size()); ++i)
            if (Button* star = starButton[i].get())
                for (Transform* child : star->gameObject().transform().children()) child->gameObject().setActive(true);
    }
    for (size_t i = static_cast<size_t>(std::max(rate, 0)); i < starButton.size(); ++i)
        if (Button* star = starButton[i].get())
            for (Transform* child : star->gameObject().transform().children()) child->gameObject().setActive(false);
}

void RateGame::AcceptRating() {
    AnalyticsManager::ReportRateApp(ratedApp);
    // No WaitTime() on the market path: the buttons stay locked until RateMarket() or
    // CloseWindow() ends that panel.
    if (ratedApp >= 4)
        ShowRateMarket();
    else
        startSequence(WaitTime());
    setActive(mainPanel, false);
    Engine::current().settings().setInt(key::IsAppRated, 1);
    Analytics::logEvent("KORVEL_Player_Rated_" + std::to_string(ratedApp) + "_stars");
}

void RateGame::ShowRateMarket() {
    setActive(mainPanel, false);
    setActive(ratingMarketPanel, true);
}

void RateGame::ShowFeedBack() {
    setActive(mainPanel, false);
    setActive(feedBackPanel, true);
    // The form is shown even when mail is not configured, with a status text and a locked button
    // in place of a send that would fail.
    if (mailTo.empty() || mailFrom.empty() || BuildConfig::current().getString("mail.server").empty()) {
        cannotSend();
    } else {
        setStatus("");
        setSendable(true);
    }
}

void RateGame::RateMarket() {
    AnalyticsManager::ReportRateType("Rated and open Google Play");
    Analytics::logEvent("KORVEL_Player_Rated_4_or_5_stars");
    std::string url = link;
    // A link set on the component takes precedence; otherwise the selector supplies its store's
    // page and hides the banner as it does so.
    if (url.empty() && AppStoreConfigSelector::instance) url = AppStoreConfigSelector::instance->GetRateAppUrl();
    AppStoreConfigSelector::openStorePage(url);
    Engine::current().settings().setInt(key::IsAppRated, 1);
    startSequence(WaitTime());
    setActive(ratingMarketPanel, false);
}

void RateGame::RateLater() {
    AnalyticsManager::ReportRateType("Rate later");
    SettingsStore& s = Engine::current().settings();
    // The threshold grows from its last value, not from the current count. With remindRating at 5
    // and nothing stored, the first postponement stores 10 and the next 15.
    s.setInt(key::RemindRating, s.getInt(key::RemindRating, remindRating) + remindRating);
    startSequence(WaitTime());
    setActive(mainPanel, false);
}

// `isRated` decides only whether the event is reported; the rated flag is stored either way, which
// stops Init() from prompting again.
void RateGame::CloseWindow(bool isRated) {
    if (isRated) AnalyticsManager::ReportRateType("Rated and close");
    startSequence(WaitTime());
    setActive(ratingMarketPanel, false);
    setActive(feedBackPanel, false);
    Engine::current().settings().setInt(key::IsAppRated, 1);
}

// Fields that are not attached give empty text, so the layout of the message stays the same.
std::string RateGame::feedbackBody() const {
    const AppInfo& app = appInfo();
    std::string body = "Hi\nThis is a feedback message sent from your application.\n\nFeedback Data:\n";
    body += kRule;
    body += "User mail: " + (userMail ? userMail->text : std::string());
    body += "\nCompany Name: " + app.company;
    body += "\nProduct Name: " + app.product;
    body += "\nBundle Identifier: " + app.identifier;
    body += "\nApplication Build Version: " + app.version;
    body += "\n" + engineLabel() + " Build Version: " + engineVersion();
    body += "\nDevice System Language: " + deviceLanguageName();
    body += "\nPlatform: " + platformName();
    body += "\nUser Rate: " + std::to_string(ratedApp);
    body += "\n";
    body += kRule;
    body += "\nFeedback Message:\n";
    body += kRule;
    body += userMessage ? userMessage->text : std::string();
    body += "\n";
    body += kRule;
    return body;
}

void RateGame::SendMail() {
    if (sending_) return;  // one send at a time; the button is off meanwhile
    AnalyticsManager::ReportRateType("Rated and send Feedback");
    const BuildConfig& config = BuildConfig::current();
    MailServer server;
    server.host = config.getString("mail.server");
    if (server.host.empty() || mailFrom.empty() || mailTo.empty()) {
        cannotSend();
        return;
    }
    // The password is fetched at each send and not held in a member; without one the attempt stops
    // before any connection is tried.
    const std::optional<std::string> password = config.secret("mail.password");
    if (!password) {
        Log::warning("feedback mail: no password in the variable or file the build configuration names");
        cannotSend();
        return;
    }
    server.port = static_cast<int>(config.getInt("mail.port"));
    server.username = mailFrom;
    server.password = *password;
    server.caFile = config.getString("mail.ca_file");
    server.timeoutSeconds = static_cast<int>(config.getInt("mail.timeout_seconds"));

    MailMessage message;
    message.from = mailFrom;
    message.to = mailTo;
    message.subject = "Feedback Mail (" + (userMail ? userMail->text : std::string()) + ")";
    message.body = feedbackBody();
    // Kept apart from the form so that mailFinished() logs the text as it was sent, even if the
    // fields have changed since.
    sendingBody_ = message.body;
    sending_ = Mail::send(server, message);
    setSendable(false);
    setStatus("Sending...");
    // A send that is over at once is handled here, after the button and status are set; done
    // earlier, "Sending..." would overwrite its result.
    if (sending_->finished()) mailFinished();
}

void RateGame::update() {
    if (sending_ && sending_->finished()) mailFinished();
}

void RateGame::mailFinished() {
    // Moving the handle out first leaves sending_ empty, so update() does not handle this result
    // again and SendMail() accepts a new attempt.
    const std::shared_ptr<MailSend> done = std::move(sending_);
    sending_.reset();
    if (done->outcome() == MailOutcome::Unconfirmed) {
        // The server may well have stored it: SEND stays off, so a retry cannot deliver it twice.
        Log::warning("feedback mail not confirmed: " + done->error());
        setStatus("The server did not confirm the message; it may have been sent.");
        return;
    }
    setSendable(true);
    if (!done->succeeded()) {
        // What the user wrote stays in the form for another try.
        Log::warning("feedback mail not sent: " + done->error());
        setStatus("Could not send the feedback. Check the connection and try again.");
        return;
    }
    setStatus("");
    Log::info("Mail send:\n" + sendingBody_);
    // False because SendMail() has already reported the feedback event.
    CloseWindow(false);
    startSequence(WaitTime());
}

void RateGame::setStatus(const std::string& text) {
    if (Label* l = feedbackStatus.get()) l->text = text;
}

void RateGame::setSendable(bool on) {
    Button* b = sendButton.get();
    if (!b) return;
    b->interactable = on;
    // Its word dims with the plate, so the button does not read as ready.
    for (Transform* child : b->gameObject().transform().children())
        if (Label* l = child->gameObject().getComponent<Label>()) l->color = l->color.withAlpha(on ? 1.0f : 0.4f);
}

void RateGame::cannotSend() {
    setStatus("Feedback cannot be sent from this build.");
    setSendable(false);
}

void RateGame::DisableMenuButtons() { buttons.disable(); }
void RateGame::EnableMenuButtons() { buttons.enable(); }

// Whether a prompt is still showing is checked after the half second, not at the start, so callers
// may start this before they hide their panel.
Sequence RateGame::WaitTime() {
    co_await waitSeconds(0.5);
    EnableMenuButtons();
}

}  // namespace fb
