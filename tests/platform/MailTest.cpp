// Feedback mail through a real submission server on loopback (aiosmtpd, started by the test)
// with a throw-away CA: STARTTLS is required, certificates and host names are checked, header
// injection through the user's text is impossible, a silent or slow server is given up at the
// time limit in every phase while the game keeps drawing, a message the server never confirmed
// is told apart from one that failed, and closing the game cuts a send off at once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/input/Recording.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/Mail.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "services/RateGame.h"
#include "tests/support/GameFixture.h"
#include "tests/support/Certificates.h"
#include "tests/support/Server.h"

namespace fb {
// Lets GoogleTest print an outcome by name in a failed comparison. It finds the function through
// the namespace of the argument's type, so it has to stay in fb, outside the test namespace. The
// names are indexed by the enum's value and must keep its order.
void PrintTo(MailOutcome o, std::ostream* out) {
    static const char* names[] = {"Pending", "Sent", "Failed", "Unconfirmed"};
    *out << names[static_cast<int>(o)];
}
}  // namespace fb

namespace fb::test {
namespace {

namespace fs = std::filesystem;

// Gathers 6 bits per character and emits a byte as soon as 8 are there. For "SGk=", S and G (18
// and 6) give 12 bits, of which the upper 8 are 72, 'H'. The 4 left over and k (36) give 10 bits,
// whose upper 8 are 105, 'i'. The last 2 bits are dropped.
std::string unbase64(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : in) {
        const int v = value(c);
        // Skips padding and the line breaks that encoded mail text is folded with.
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string jsonString(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\": \"";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return "<none>";
    const size_t end = line.find('"', at + tag.size());
    return line.substr(at + tag.size(), end - at - tag.size());
}

// Mail travels with CRLF line ends while the tests write plain LF. Only a CR directly before an LF
// is dropped; a lone CR stays and would show up as a difference.
std::string lf(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// `behaviour`: the server's stalls or refusal (see smtp_server.py).
std::vector<std::string> smtpArgs(const fs::path& cert, const fs::path& key, const std::vector<std::string>& behaviour) {
    // The user and password have to match those in serverAt and in the feedback form's
    // configuration, or the login fails before the part under test is reached.
    std::vector<std::string> args = {"--user", "game@example.org", "--password", "s3cret", "--lifetime", "60"};
    // Without a certificate the server gets neither option and so offers no STARTTLS, which one of
    // the refusal cases relies on.
    if (!cert.empty()) args.insert(args.end(), {"--cert", cert.string(), "--key", key.string()});
    args.insert(args.end(), behaviour.begin(), behaviour.end());
    return args;
}

ServerProcess startSmtp(const fs::path& cert, const fs::path& key, const std::vector<std::string>& behaviour = {}) {
    return ServerProcess("smtp_server.py", smtpArgs(cert, key, behaviour));
}

// Uses the steady clock, so a change of the system time during a test cannot upset the limits.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tells a stored message from the login line the server prints before it. The result is also false
// when no line came in time.
bool isMessageLine(const std::string& line) { return line.find("\"event\": \"message\"") != std::string::npos; }

// Settings that a correct server accepts; the tests then change the one they are about. The host
// is given by name because the certificate is checked against it.
MailServer serverAt(int port) {
    MailServer s;
    s.host = "localhost";
    s.port = port;
    s.username = "game@example.org";
    s.password = "s3cret";
    s.caFile = certificates().ca.string();
    s.timeoutSeconds = 5;
    return s;
}

MailMessage plainMessage(const std::string& subject) {
    // A line with a single dot ends a message in SMTP, and a leading dot is doubled on the way. A
    // body that comes back equal has therefore been neither cut short nor given extra dots.
    return {"game@example.org", "team@example.org", subject, "Hello\n.\n..a line with dots\nend\n"};
}

class MailServers : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the certificate
    // files without checking them again.
    void SetUp() override { ASSERT_TRUE(certificates().made) << "openssl could not make the test certificates"; }
};

TEST_F(MailServers, RefusedWithoutAnythingSensitiveLeaving) {
    const Certificates& c = certificates();
    struct Case {
        const char* what;
        fs::path cert, key;
        std::string caFile;
    };
    // Each row differs from a working setup in one point, so a refusal can be put down to that
    // point alone.
    const Case cases[] = {
        {"a server that offers no STARTTLS", {}, {}, c.ca.string()},
        {"a certificate from another CA", c.strangerSigned, c.strangerKey, c.ca.string()},
        {"a certificate for another host name", c.otherHost, c.otherHostKey, c.ca.string()},
        {"the system's trust store, which does not know the test CA", c.localhost, c.localhostKey, ""},
    };
    for (const Case& k : cases) {
        ServerProcess smtp = startSmtp(k.cert, k.key);
        const int port = smtp.waitReady();
        ASSERT_GT(port, 0) << k.what;
        MailServer server = serverAt(port);
        server.caFile = k.caFile;
        MailSend result;
        // Returns only when the send is over, so the result can be read without waiting.
        CurlMailClient::sendNow(server, plainMessage("hello"), result);
        EXPECT_TRUE(result.finished()) << k.what;
        EXPECT_FALSE(result.succeeded()) << k.what;
        EXPECT_FALSE(result.error().empty()) << k.what;
        // The server prints a line for a login and one for a message. Failing to send is not
        // enough here: the password must not have gone out either.
        EXPECT_EQ(smtp.nextLine(0.5), "") << k.what << ": the server saw a login or a message";
    }
}

TEST_F(MailServers, LineBreaksInTheSubjectAddNoHeaderAndNoRecipient) {
    const Certificates& c = certificates();
    ServerProcess smtp = startSmtp(c.localhost, c.localhostKey);
    const int port = smtp.waitReady();
    ASSERT_GT(port, 0);
    // The first subject tries CRLF and a new header, the second bare LF and a blank line, which
    // would end the headers and begin the body.
    for (const std::string& subject : {std::string("Feedback Mail (a@b.c\r\nBcc: evil@example.net)"),
                                      std::string("Feedback Mail (a@b.c\nX-Injected: 1\n\nbody)")}) {
        MailSend result;
        CurlMailClient::sendNow(serverAt(port), plainMessage(subject), result);
        ASSERT_TRUE(result.succeeded()) << result.error();
        // The server is asked for its lines in order: first the login of this send, then its
        // message.
        EXPECT_NE(smtp.nextLine().find("\"ok\": true"), std::string::npos);
        const std::string message = smtp.nextLine();
        EXPECT_NE(message.find("\"rcpt\": [\"team@example.org\"]"), std::string::npos) << message;
        // Subject and body arrive encoded, so the word could stand in the line in clear only if it
        // had become a header of its own.
        EXPECT_EQ(message.find("Bcc"), std::string::npos) << message;
        EXPECT_EQ(message.find("X-Injected"), std::string::npos) << message;
        // The subject arrives whole, encoded; its text is still there for the reader.
        EXPECT_NE(unbase64(jsonString(message, "subject")).find("a@b.c"), std::string::npos);
        EXPECT_EQ(lf(unbase64(jsonString(message, "body"))), "Hello\n.\n..a line with dots\nend\n");
    }
}

TEST_F(MailServers, TheTimeLimitHoldsInEveryPhaseAndAnUnansweredMessageIsUnconfirmed) {
    const Certificates& c = certificates();
    struct Case {
        const char* what;
        std::vector<std::string> behaviour;
        int timeoutSeconds;
        MailOutcome outcome;
        bool serverHasIt;  // the server printed the message (it would have stored it)
        // The lower bound shows that the send did wait, the upper one that the limit ended it.
        // With a limit of 2 s the window is 1.8 to 3.5 s, well before the late answer at 8 s.
        double atLeast, atMost;  // seconds the send takes
    };
    // The outcome depends on what the client can know. A refusal is an answer, so it counts as
    // Failed although the server printed the message; silence after the message leaves the
    // question open.
    const Case cases[] = {
        // Stuck before the message: nothing can have arrived, so a retry is safe.
        {"no answer to DATA", {"--stall-data", "60"}, 2, MailOutcome::Failed, false, 1.8, 3.5},
        // The message is in, but its answer comes only after the limit: it may have been stored.
        {"the answer to the message comes late", {"--stall-end", "8"}, 2, MailOutcome::Unconfirmed, true, 1.8, 3.5},
        {"no answer to the message", {"--stall-end", "60"}, 2, MailOutcome::Unconfirmed, true, 1.8, 3.5},
        {"the message is refused", {"--refuse"}, 5, MailOutcome::Failed, true, 0.0, 3.0},
        {"the answer comes within the limit", {"--stall-end", "1"}, 4, MailOutcome::Sent, true, 0.9, 3.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ServerProcess smtp = startSmtp(c.localhost, c.localhostKey, k.behaviour);
        const int port = smtp.waitReady();
        ASSERT_GT(port, 0);
        MailServer server = serverAt(port);
        server.timeoutSeconds = k.timeoutSeconds;
        MailSend result;
        // Taken after waitReady, so that the time the server needs to start does not count against
        // the limit.
        const auto started = std::chrono::steady_clock::now();
        CurlMailClient::sendNow(server, plainMessage("hello"), result);
        const double took = secondsSince(started);
        EXPECT_EQ(result.outcome(), k.outcome) << result.error();
        EXPECT_GE(took, k.atLeast);
        EXPECT_LE(took, k.atMost);
        // The login works in all the cases, which places the stall or refusal after it. Reading
        // this line also makes the next one the message, if there is one.
        EXPECT_NE(smtp.nextLine(2.0).find("\"ok\": true"), std::string::npos) << "the login";
        EXPECT_EQ(isMessageLine(smtp.nextLine(0.5)), k.serverHasIt);
    }
}

TEST_F(MailServers, ClosingTheGameCutsASendOffAtOnceInEveryPhase) {
    const Certificates& c = certificates();
    struct Case {
        const char* what;
        std::vector<std::string> behaviour;  // empty: a port that never says a word
        bool serverHasIt;
    };
    const Case cases[] = {
        {"waiting for the greeting", {}, false},
        // Cut off before the message went: the server never gets it, not even after its stall.
        {"waiting for the answer to DATA", {"--stall-data", "3"}, false},
        // The message is in already; only the wait for its answer is cut short.
        {"waiting for the answer to the message", {"--stall-end", "30"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Opened for each case, but used only where no behaviour is given and so no mail server is
        // started.
        SilentPort silent;
        std::optional<ServerProcess> smtp;
        int port = silent.port();
        if (!k.behaviour.empty()) {
            smtp.emplace("smtp_server.py", smtpArgs(c.localhost, c.localhostKey, k.behaviour));
            port = smtp->waitReady();
            ASSERT_GT(port, 0);
        }
        MailServer server = serverAt(port);
        // Far longer than the test takes, so that the time limit cannot be what ends the send.
        server.timeoutSeconds = 60;
        // Declared outside the block below because it is read after the client is gone.
        std::shared_ptr<MailSend> send;
        auto closing = std::chrono::steady_clock::now();
        {
            // The client lives only in this block. Its destructor, run at the closing brace,
            // stands for closing the game and is what gets timed.
            CurlMailClient client;
            send = client.send(server, plainMessage("late"));
            if (smtp) {
                // Waiting for the server's own output brings the send into the wanted phase, which
                // a fixed delay could not guarantee.
                EXPECT_NE(smtp->nextLine(5.0).find("\"ok\": true"), std::string::npos) << "the login";
                if (k.serverHasIt) {
                    EXPECT_TRUE(isMessageLine(smtp->nextLine(5.0)));
                }
            }
            // Leaves time to settle into the wait. With the silent port there is no output to go
            // by, so this pause is all that case has.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(send->finished());
            closing = std::chrono::steady_clock::now();
        }
        EXPECT_LT(secondsSince(closing), 1.0);
        EXPECT_TRUE(send->finished());
        EXPECT_FALSE(send->succeeded());
        if (smtp && !k.serverHasIt) {
            // The stall lasts 3 s, so listening for 4 covers the moment the server goes on and
            // would print a message that had reached it.
            EXPECT_EQ(smtp->nextLine(4.0), "") << "the server got the message after all";
        }
    }
}

// ---- the feedback form against the real server ---------------------------------------------

class FeedbackMail : public MailServers {
protected:
    // Prepares a harness that mails to the given port. Call it before creating the Harness, which
    // takes the options over; the password file has to stay until the test ends, and TearDown
    // removes it.
    HarnessOptions build(int port, int timeoutSeconds) {
        dir_ = scratchDir("mail-build");
        // The line break at the end must not become part of the password, since the server is
        // started with "s3cret" alone. The temporary stream closes at the end of the statement, so
        // the file is complete before it is used.
        std::ofstream(dir_ / "password") << "s3cret\n";
        HarnessOptions o;
        o.buildConfig.set("mail.server", std::string("localhost"));
        o.buildConfig.set("mail.port", int64_t{port});
        o.buildConfig.set("mail.from", std::string("game@example.org"));
        o.buildConfig.set("mail.to", std::string("team@example.org"));
        o.buildConfig.set("mail.password_file", (dir_ / "password").string());
        o.buildConfig.set("mail.ca_file", certificates().ca.string());
        o.buildConfig.set("mail.timeout_seconds", int64_t{timeoutSeconds});
        // The real client, so that a tap on the send button ends in a connection to the test's
        // server.
        o.mail = std::make_unique<CurlMailClient>();
        return o;
    }
    // Leaves the form filled in but not sent, so the caller decides when the clock starts.
    void fillTheForm(Harness& run, int stars, const std::string& mail, const std::string& message) {
        registerGameScenes();
        // Stored before the menu is loaded, so that the scene finds the value when it is built.
        run.settings().setInt(key::GameOpenCounter, 4);
        run.loadScene(scene::Menu);
        run.step();
        tap(run, "Star" + std::to_string(stars));
        tap(run, "AcceptButton");
        ASSERT_TRUE(shown("FeedbackPanel"));
        // The tap gives the field the focus, which decides where the typed text goes. The step
        // after typing lets the field take the text before the focus moves on.
        tap(run, "UserMailField");
        run.typeText(mail);
        run.step();
        tap(run, "UserMessageField");
        run.typeText(message);
        run.step();
    }
    // Turns the widget's centre from canvas into screen coordinates, so the tap takes the same way
    // as a player's. The name must belong to an existing object with a Widget.
    static void tap(Harness& run, const std::string& name) {
        run.tap(run.screenOfCanvas(GameObject::findIncludingInactive(name)->getComponent<Widget>()->canvasCenter()));
    }
    // False both for a missing object and for one hidden by itself or by a parent.
    static bool shown(const std::string& name) {
        GameObject* o = GameObject::findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
    static std::string status() {
        return GameObject::findIncludingInactive("FeedbackStatus")->getComponent<Label>()->text;
    }
    // Steps frames until the send is over, for at most `seconds` of wall time; the frames run.
    static int stepWhileSending(Harness& run, double seconds) {
        auto* dialog = GameObject::findIncludingInactive("RateGame")->getComponent<RateGame>();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int frames = 0;
        // Ends on either condition, and the returned frame count does not tell which. Callers
        // check the status text or the panel afterwards.
        while (dialog->isSending() && std::chrono::steady_clock::now() < until) {
            run.step();
            ++frames;
            // Keeps the loop from spinning while still allowing far more frames than the 30 in a
            // second that one test asks for.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return frames;
    }
    void TearDown() override {
        // The path is still empty if SetUp failed and the body, which calls build, never ran;
        // TearDown runs even then.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(FeedbackMail, ArrivesWithTheSubjectAndBodyByteForByte) {
    const Certificates& c = certificates();
    ServerProcess smtp = startSmtp(c.localhost, c.localhostKey);
    const int port = smtp.waitReady();
    ASSERT_GT(port, 0);
    Harness run(build(port, 10));
    // Holds two-byte and three-byte UTF-8 characters, so a wrong charset or a cut inside a
    // character would change the body.
    const std::string message = "Grüße aus Köln \xE2\x9A\xBD. More teams!";
    fillTheForm(run, 2, "ann@example.com", message);
    tap(run, "SendFeedbackButton");
    EXPECT_EQ(status(), "Sending...");
    // Longer than the mail limit of 10 s, so the loop ends because the send does.
    stepWhileSending(run, 15.0);
    EXPECT_FALSE(shown("FeedbackPanel")) << status();

    const std::string auth = smtp.nextLine();
    EXPECT_NE(auth.find("\"ok\": true, \"login\": \"game@example.org\", \"tls\": true"), std::string::npos) << auth;
    const std::string mail = smtp.nextLine();
    EXPECT_NE(mail.find("\"mail_from\": \"game@example.org\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt\": [\"team@example.org\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"charset\": \"utf-8\""), std::string::npos) << mail;
    // The player's address appears in the subject and body only; the sender checked above is the
    // configured one.
    EXPECT_EQ(unbase64(jsonString(mail, "subject")), "Feedback Mail (ann@example.com)");
    const std::string rule = "----------------------------------------------------------\n";
    // Version, language and platform come from the functions that describe this machine, so the
    // text holds wherever the test runs. The rate of 2 is the number of stars tapped.
    const std::string expected =
        "Hi\nThis is a feedback message sent from your application.\n\nFeedback Data:\n" + rule +
        "User mail: ann@example.com\nCompany Name: Flickball Team\nProduct Name: Flickball\n"
        "Bundle Identifier: com.flickball.game\nApplication Build Version: " FLICKBALL_VERSION "\n" +
        engineLabel() + " Build Version: " + engineVersion() + "\nDevice System Language: " + deviceLanguageName() +
        "\nPlatform: " + platformName() + "\nUser Rate: 2\n" + rule + "\nFeedback Message:\n" + rule + message + "\n" +
        rule;
    EXPECT_EQ(lf(unbase64(jsonString(mail, "body"))), expected);
}

TEST_F(FeedbackMail, AMessageTheServerNeverConfirmedIsNotOfferedAgainAsIfItHadFailed) {
    const Certificates& c = certificates();
    // The answer comes 8 s after the message, while the form gives up after 2, so the message has
    // arrived but the client cannot know it.
    ServerProcess smtp = startSmtp(c.localhost, c.localhostKey, {"--stall-end", "8"});
    const int port = smtp.waitReady();
    ASSERT_GT(port, 0);
    Harness run(build(port, 2));
    fillTheForm(run, 3, "cy@example.com", "Is this thing on?");
    tap(run, "SendFeedbackButton");
    const auto started = std::chrono::steady_clock::now();
    stepWhileSending(run, 10.0);
    EXPECT_LT(secondsSince(started), 3.5) << "the limit holds for the wait for the answer too";
    EXPECT_EQ(status(), "The server did not confirm the message; it may have been sent.");
    EXPECT_TRUE(shown("FeedbackPanel"));
    EXPECT_FALSE(GameObject::findIncludingInactive("SendFeedbackButton")->getComponent<Button>()->interactable);
    // Tapped in spite of being disabled: neither the status nor the server may show a second
    // attempt.
    tap(run, "SendFeedbackButton");
    run.step();
    EXPECT_EQ(status(), "The server did not confirm the message; it may have been sent.");
    EXPECT_NE(smtp.nextLine().find("\"ok\": true"), std::string::npos);
    EXPECT_TRUE(isMessageLine(smtp.nextLine()));
    // Login and message have been read above, so a further line within this second would belong to
    // a repeated send.
    EXPECT_EQ(smtp.nextLine(1.0), "") << "sent a second time";
    tap(run, "FeedbackCloseButton");
    EXPECT_FALSE(shown("FeedbackPanel"));
}

TEST_F(FeedbackMail, ASilentServerTimesOutWhileFramesKeepComingAndTheTextStays) {
    SilentPort silent;
    ASSERT_GT(silent.port(), 0);
    Harness run(build(silent.port(), 1));
    fillTheForm(run, 1, "bob@example.com", "Hello?");
    tap(run, "SendFeedbackButton");
    const auto started = std::chrono::steady_clock::now();
    const int frames = stepWhileSending(run, 10.0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The configured limit is 1 s. The wide upper bound leaves room for a slow machine and still
    // lies below the 10 s at which the loop gives up by itself.
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 8.0);
    EXPECT_GT(frames, 30);  // the game drew all along
    EXPECT_EQ(status(), "Could not send the feedback. Check the connection and try again.");
    EXPECT_TRUE(shown("FeedbackPanel"));
    EXPECT_EQ(GameObject::findIncludingInactive("UserMessageField")->getComponent<TextInputField>()->text, "Hello?");
    // Nothing can have arrived here, so trying again is allowed, unlike after an unconfirmed
    // message.
    EXPECT_TRUE(GameObject::findIncludingInactive("SendFeedbackButton")->getComponent<Button>()->interactable);
}

// ---- the game itself, quit while a send waits ---------------------------------------------

// Where the form's widgets are on a 1280 x 720 window, read from the real menu scene.
std::map<std::string, glm::vec2> formPositions() {
    registerGameScenes();
    Harness run;
    run.settings().setInt(key::GameOpenCounter, 4);
    run.loadScene(scene::Menu);
    run.step();
    std::map<std::string, glm::vec2> at;
    // Has to name each widget that feedbackRun taps, since its at.at(name) throws for a missing
    // one.
    for (const char* name : {"Star3", "AcceptButton", "UserMailField", "UserMessageField", "SendFeedbackButton"})
        at[name] = run.screenOfCanvas(GameObject::findIncludingInactive(name)->getComponent<Widget>()->canvasCenter());
    return at;
}

// A run that opens the star dialog, fills the form as a player does, sends it, and then either
// closes the window a second and a half later or waits for a signal.
std::string feedbackRun(bool closeTheWindow) {
    const auto at = formPositions();
    Recording r;
    r.header.seed = 7;
    r.header.scene = scene::Menu;
    // The same counter value as in formPositions, so the replayed menu shows the dialog whose
    // positions were measured.
    r.header.settings = {{key::GameOpenCounter, "4"}};
    auto frame = [&](std::vector<InputEvent> events = {}) {
        r.frames.push_back({1.0 / 60, std::nullopt, std::move(events), {}});
    };
    // Press and release go into separate frames, and an empty one follows so that the tap has
    // taken effect before the next input.
    auto tap = [&](const std::string& name) {
        frame({{InputEvent::Type::PointerDown, 0, at.at(name), ""}});
        frame({{InputEvent::Type::PointerUp, 0, at.at(name), ""}});
        frame();
    };
    for (int i = 0; i < 30; ++i) frame();
    tap("Star3");
    tap("AcceptButton");
    tap("UserMailField");
    frame({{InputEvent::Type::Text, 0, {}, "dee@example.com"}});
    tap("UserMessageField");
    frame({{InputEvent::Type::Text, 0, {}, "Bye for now"}});
    tap("SendFeedbackButton");
    // 90 frames of 1/60 s make the second and a half between sending and closing.
    for (int i = 0; i < 90; ++i) frame();
    if (closeTheWindow) frame({{InputEvent::Type::Quit, 0, {}, ""}});
    // Another 60 s of empty frames, so that the recording does not run out before the signal comes
    // or while the test is still waiting for the game to end.
    for (int i = 0; i < 60 * 60; ++i) frame();
    return recordingText(r);
}

TEST_F(MailServers, QuittingTheGameDuringASendEndsItAtOnce) {
    const Certificates& c = certificates();
    const fs::path dir = scratchDir("mail-quit");
    std::ofstream(dir / "password") << "s3cret\n";
    struct Case {
        const char* what;
        bool closeTheWindow;  // else SIGTERM
        int code;
    };
    // Closing the window is a normal exit with code 0. For the signal the shell convention of 128
    // plus its number is expected, 128 + 15 = 143.
    for (const Case& k : {Case{"window-closed", true, 0}, Case{"SIGTERM", false, 128 + SIGTERM}}) {
        SCOPED_TRACE(k.what);
        // The message is in; its answer would come half a minute later.
        ServerProcess smtp = startSmtp(c.localhost, c.localhostKey, {"--stall-end", "30"});
        const int port = smtp.waitReady();
        ASSERT_GT(port, 0);
        // Written anew for each case, because each server has its own port.
        std::ofstream(dir / "game.toml") << "[mail]\nserver = \"localhost\"\nport = " << port
                                         << "\nfrom = \"game@example.org\"\nto = \"team@example.org\"\n"
                                         << "password_file = \"" << (dir / "password").string() << "\"\n"
                                         << "ca_file = \"" << c.ca.string() << "\"\ntimeout_seconds = 60\n";
        std::ofstream(dir / "send.rec") << feedbackRun(k.closeTheWindow);
        // A windowed replay keeps to the recorded frame times, so the player's second and a half is real.
        const std::string cmd = "exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                std::string(FLICKBALL_BINARY) + " --replay " + (dir / "send.rec").string() +
                                " --config " + (dir / "game.toml").string() + " --data-dir " + (dir / k.what).string() +
                                " >/dev/null 2>&1";
        // The command begins with exec, and env replaces itself with the game in turn. The pid is
        // therefore the game's own, and the signal and waitpid below reach it rather than a shell.
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // A generous wait, as the game has to start and play through the whole form before it logs
        // in.
        const std::string login = smtp.nextLine(20.0);
        EXPECT_NE(login.find("\"ok\": true"), std::string::npos) << login;
        // From here on the game is waiting for an answer that is 30 s away, so a quick end can
        // only come from quitting.
        EXPECT_TRUE(isMessageLine(smtp.nextLine(10.0)));
        const auto quitting = std::chrono::steady_clock::now();
        if (!k.closeTheWindow) ::kill(game, SIGTERM);
        int status = 0;
        pid_t done = 0;
        // Polls without blocking, so a game that hangs cannot hang the test. 45 s is longer than
        // the server's stall, so a game that did wait for the answer is seen to end late.
        while ((done = ::waitpid(game, &status, WNOHANG)) == 0 && secondsSince(quitting) < 45)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Still running: it is killed and then waited for, which leaves no zombie and fills in
        // status for the checks below.
        if (done == 0) {
            ::kill(game, SIGKILL);
            ::waitpid(game, &status, 0);
        }
        // The window closes 1.5 s after SEND; the game must not wait for the answer after that.
        EXPECT_LT(secondsSince(quitting), k.closeTheWindow ? 3.0 : 1.5);
        // False for a process ended by a signal, so the game has to catch SIGTERM and exit by
        // itself.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k.code);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fb::test
