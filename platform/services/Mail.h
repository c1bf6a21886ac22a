#pragma once
// Sending one mail through a submission server. The libcurl client talks SMTP on the
// configured port, insists on STARTTLS before anything else (no plain-text fallback), checks
// the server's certificate and host name, logs in, and sends; it runs on its own thread so
// the game keeps drawing. The caller polls the returned MailSend from the main thread. The
// recording client keeps the messages for tests and finishes them when told to.
//
// The time limit holds for the whole send, the wait for the server's answer to the message
// included, and a send can be ended at once from another thread (the game quitting): both shut
// the send's sockets, which wakes whatever libcurl waits for. A send that ends after the whole
// message went out but before the server confirmed it is "unconfirmed": the server may have
// stored it, so it must not be offered again as if it had failed.
#include <atomic>
#include <chrono>
#include <condition_variable>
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
    int timeoutSeconds = 20;  ///< the whole send, from connecting to the server's last answer; at least 1
};

enum class MailOutcome {
    Pending,      ///< still on its way
    Sent,         ///< the server took the message
    Failed,       ///< it did not go; sending again sends it once
    Unconfirmed,  ///< the whole message went out but no answer to it came: it may have been stored
};

/// One send in flight; finished from any thread, read from the main thread.
class MailSend {
public:
    bool finished() const;
    bool succeeded() const;
    MailOutcome outcome() const;
    /// Why it failed or is unconfirmed, in words for the log (empty on success).
    std::string error() const;
    void finish(MailOutcome outcome, std::string error);
    void finish(bool ok, std::string error) { finish(ok ? MailOutcome::Sent : MailOutcome::Failed, std::move(error)); }

private:
    mutable std::mutex mutex_;
    MailOutcome outcome_ = MailOutcome::Pending;
    std::string error_;
};

/// Ends a send from another thread at once: the send's sockets are shut (a wait on them wakes
/// with an error) and a send not yet connected never connects. One per send.
class MailCancel {
public:
    void cancel();
    bool cancelled() const;
    /// Waits until cancelled or `deadline`; true when cancelled.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;
    /// The send's sockets, as libcurl opens and closes them. `open` gives -1 once cancelled.
    int open(int family, int type, int protocol);
    int close(int socket);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancelled_ = false;
    std::vector<int> sockets_;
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
    /// Abandons sends still in flight (cut off at once, in whatever phase) and waits for their
    /// threads, so none outlives the game.
    ~CurlMailClient() override;
    std::shared_ptr<MailSend> send(const MailServer& server, const MailMessage& message) override;
    /// The same, on the calling thread (the worker's body); returns within the server's time
    /// limit, or at once after `cancel` is cancelled.
    static void sendNow(const MailServer& server, const MailMessage& message, MailSend& into,
                        MailCancel* cancel = nullptr);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<MailCancel> cancel;
    };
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
