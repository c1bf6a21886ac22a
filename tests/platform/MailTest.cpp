// Feedback mail through a real submission server on loopback (aiosmtpd, started by the test)
// with a throw-away CA: STARTTLS is required, certificates and host names are checked, header
// injection through the user's text is impossible, and a silent server times out while the
// game keeps drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <string>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/Mail.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputField.h"
#include "services/RateGame.h"
#include "tests/support/GameFixture.h"
#include "tests/support/Certificates.h"
#include "tests/support/Server.h"

namespace fb::test {
namespace {

namespace fs = std::filesystem;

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

std::string lf(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

ServerProcess startSmtp(const fs::path& cert, const fs::path& key) {
    std::vector<std::string> args = {"--user", "game@example.org", "--password", "s3cret", "--lifetime", "60"};
    if (!cert.empty()) args.insert(args.end(), {"--cert", cert.string(), "--key", key.string()});
    return ServerProcess("smtp_server.py", args);
}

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
    return {"game@example.org", "team@example.org", subject, "Hello\n.\n..a line with dots\nend\n"};
}

class MailServers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(certificates().made) << "openssl could not make the test certificates"; }
};

TEST_F(MailServers, RefusedWithoutAnythingSensitiveLeaving) {
    const Certificates& c = certificates();
    struct Case {
        const char* what;
        fs::path cert, key;
        std::string caFile;
    };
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
        CurlMailClient::sendNow(server, plainMessage("hello"), result);
        EXPECT_TRUE(result.finished()) << k.what;
        EXPECT_FALSE(result.succeeded()) << k.what;
        EXPECT_FALSE(result.error().empty()) << k.what;
        EXPECT_EQ(smtp.nextLine(0.5), "") << k.what << ": the server saw a login or a message";
    }
}

TEST_F(MailServers, LineBreaksInTheSubjectAddNoHeaderAndNoRecipient) {
    const Certificates& c = certificates();
    ServerProcess smtp = startSmtp(c.localhost, c.localhostKey);
    const int port = smtp.waitReady();
    ASSERT_GT(port, 0);
    for (const std::string& subject : {std::string("Feedback Mail (a@b.c\r\nBcc: evil@example.net)"),
                                      std::string("Feedback Mail (a@b.c\nX-Injected: 1\n\nbody)")}) {
        MailSend result;
        CurlMailClient::sendNow(serverAt(port), plainMessage(subject), result);
        ASSERT_TRUE(result.succeeded()) << result.error();
        EXPECT_NE(smtp.nextLine().find("\"ok\": true"), std::string::npos);
        const std::string message = smtp.nextLine();
        EXPECT_NE(message.find("\"rcpt\": [\"team@example.org\"]"), std::string::npos) << message;
        EXPECT_EQ(message.find("Bcc"), std::string::npos) << message;
        EXPECT_EQ(message.find("X-Injected"), std::string::npos) << message;
        // The subject arrives whole, encoded; its text is still there for the reader.
        EXPECT_NE(unbase64(jsonString(message, "subject")).find("a@b.c"), std::string::npos);
        EXPECT_EQ(lf(unbase64(jsonString(message, "body"))), "Hello\n.\n..a line with dots\nend\n");
    }
}

TEST_F(MailServers, ClosingTheGameEndsASendInFlightWithoutWaitingForItsTimeout) {
    SilentPort silent;
    MailServer server = serverAt(silent.port());
    server.timeoutSeconds = 60;
    std::shared_ptr<MailSend> send;
    const auto started = std::chrono::steady_clock::now();
    {
        CurlMailClient client;
        send = client.send(server, plainMessage("late"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(send->finished());
    }
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(waited, 3.5);
    EXPECT_TRUE(send->finished());
    EXPECT_FALSE(send->succeeded());
}

// ---- the feedback form against the real server ---------------------------------------------

class FeedbackMail : public MailServers {
protected:
    HarnessOptions build(int port, int timeoutSeconds) {
        dir_ = scratchDir("mail-build");
        std::ofstream(dir_ / "password") << "s3cret\n";
        HarnessOptions o;
        o.buildConfig.set("mail.server", std::string("localhost"));
        o.buildConfig.set("mail.port", int64_t{port});
        o.buildConfig.set("mail.from", std::string("game@example.org"));
        o.buildConfig.set("mail.to", std::string("team@example.org"));
        o.buildConfig.set("mail.password_file", (dir_ / "password").string());
        o.buildConfig.set("mail.ca_file", certificates().ca.string());
        o.buildConfig.set("mail.timeout_seconds", int64_t{timeoutSeconds});
        o.mail = std::make_unique<CurlMailClient>();
        return o;
    }
    void fillTheForm(Harness& run, int stars, const std::string& mail, const std::string& message) {
        registerGameScenes();
        run.settings().setInt(key::GameOpenCounter, 4);
        run.loadScene(scene::Menu);
        run.step();
        tap(run, "Star" + std::to_string(stars));
        tap(run, "AcceptButton");
        ASSERT_TRUE(shown("FeedbackPanel"));
        tap(run, "UserMailField");
        run.typeText(mail);
        run.step();
        tap(run, "UserMessageField");
        run.typeText(message);
        run.step();
    }
    static void tap(Harness& run, const std::string& name) {
        run.tap(run.screenOfCanvas(GameObject::findIncludingInactive(name)->getComponent<Widget>()->canvasCenter()));
    }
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
        while (dialog->isSending() && std::chrono::steady_clock::now() < until) {
            run.step();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return frames;
    }
    void TearDown() override {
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
    const std::string message = "Grüße aus Köln \xE2\x9A\xBD. More teams!";
    fillTheForm(run, 2, "ann@example.com", message);
    tap(run, "SendFeedbackButton");
    EXPECT_EQ(status(), "Sending...");
    stepWhileSending(run, 15.0);
    EXPECT_FALSE(shown("FeedbackPanel")) << status();

    const std::string auth = smtp.nextLine();
    EXPECT_NE(auth.find("\"ok\": true, \"login\": \"game@example.org\", \"tls\": true"), std::string::npos) << auth;
    const std::string mail = smtp.nextLine();
    EXPECT_NE(mail.find("\"mail_from\": \"game@example.org\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt\": [\"team@example.org\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"charset\": \"utf-8\""), std::string::npos) << mail;
    EXPECT_EQ(unbase64(jsonString(mail, "subject")), "Feedback Mail (ann@example.com)");
    const std::string rule = "----------------------------------------------------------\n";
    const std::string expected =
        "Hi\nThis is a feedback message sent from your application.\n\nFeedback Data:\n" + rule +
        "User mail: ann@example.com\nCompany Name: Flickball Team\nProduct Name: Flickball\n"
        "Bundle Identifier: com.flickball.game\nApplication Build Version: " FLICKBALL_VERSION "\n" +
        engineLabel() + " Build Version: " + engineVersion() + "\nDevice System Language: " + deviceLanguageName() +
        "\nPlatform: " + platformName() + "\nUser Rate: 2\n" + rule + "\nFeedback Message:\n" + rule + message + "\n" +
        rule;
    EXPECT_EQ(lf(unbase64(jsonString(mail, "body"))), expected);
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
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 8.0);
    EXPECT_GT(frames, 30);  // the game drew all along
    EXPECT_EQ(status(), "Could not send the feedback. Check the connection and try again.");
    EXPECT_TRUE(shown("FeedbackPanel"));
    EXPECT_EQ(GameObject::findIncludingInactive("UserMessageField")->getComponent<TextInputField>()->text, "Hello?");
    EXPECT_TRUE(GameObject::findIncludingInactive("SendFeedbackButton")->getComponent<Button>()->interactable);
}

}  // namespace
}  // namespace fb::test
