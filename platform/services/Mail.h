#pragma once
// Sending one mail through a submission server. The libcurl client talks SMTP on the
// configured port, insists on STARTTLS before anything else (no plain-text fallback), checks
// the server's certificate and host name, logs in, and sends; it runs on its own thread so
// the game keeps drawing. The caller polls the returned MailSend from the main thread. The
// recording client keeps the messages for tests and finishes them when told to.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fb {

struct MailMessage {
    std::string from;     ///< sender address, e.g. "feedback@example.org"
    std::string to;       ///< recipient address
    std::string subject;  ///< UTF-8; any character is allowed, header-breaking ones are encoded
    std::string body;     ///< UTF-8 text, lines separated by '\n'
};

struct MailServer {
    std::string host;
    int port = 587;
    std::string username;
    std::string password;  ///< never logged
    std::string caFile;    ///< CA certificates to trust; empty: the system's store
    int timeoutSeconds = 20;
};

/// One send in flight; finished from any thread, read from the main thread.
class MailSend {
public:
    bool finished() const;
    bool succeeded() const;
    /// Why it failed, in words for the log (empty on success).
    std::string error() const;
    void finish(bool ok, std::string error);

private:
    mutable std::mutex mutex_;
    bool finished_ = false;
    bool ok_ = false;
    std::string error_;
};

class MailClient {
public:
    virtual ~MailClient() = default;
    /// Starts sending and returns at once.
    virtual std::shared_ptr<MailSend> send(const MailServer& server, const MailMessage& message) = 0;
};

/// SMTP submission over libcurl, one thread per send.
class CurlMailClient : public MailClient {
public:
    CurlMailClient();
    /// Abandons sends still in flight and waits for their threads (they end within about a
    /// second), so none outlives the game.
    ~CurlMailClient() override;
    std::shared_ptr<MailSend> send(const MailServer& server, const MailMessage& message) override;
    /// The same, on the calling thread (the worker's body); `abort` set ends it early.
    static void sendNow(const MailServer& server, const MailMessage& message, MailSend& into,
                        const std::atomic<bool>* abort = nullptr);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::atomic<bool> abort_{false};
    std::vector<Worker> workers_;
};

class RecordingMailClient : public MailClient {
public:
    struct Sent {
        MailServer server;
        MailMessage message;
        std::shared_ptr<MailSend> send;
    };
    std::shared_ptr<MailSend> send(const MailServer& server, const MailMessage& message) override;
    /// Sends finish at once with this result unless `hold` is set; then the test finishes them.
    bool hold = false;
    bool succeed = true;
    std::vector<Sent> sent;
};

/// An address fit for the envelope and the headers: one '@', no spaces, angle brackets or
/// control characters.
bool isPlainMailAddress(const std::string& address);
/// The whole message as sent after DATA: headers (non-ASCII or control characters in the
/// subject are RFC 2047 encoded, so they can never start a header), then the body in base64
/// UTF-8, every line ending in CRLF.
std::string composeMail(const MailMessage& message, const std::string& date, const std::string& messageId);

/// Facade over the running engine's client.
class Mail {
public:
    static std::shared_ptr<MailSend> send(const MailServer& server, const MailMessage& message);
};

}  // namespace fb
