/*
 * Composes a plain text mail and sends it through libcurl over SMTP on a background thread.
 * CurlMailClient::send() starts a worker and returns a MailSend at once, which the caller polls
 * while sendNow() does the blocking work and finishes it. A MailCancel ties the threads together:
 * it tracks the sockets libcurl opens, and cancelling it shuts them, which wakes a blocked
 * transfer. Both the time limit and the client's destructor stop a send this way.
 * RecordingMailClient keeps messages instead of sending them.
 */
#include "platform/services/Mail.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/services/LateLibraries.h"

namespace fb {
namespace {

const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of 6 bits each, and a shorter tail is padded with '='. For
// "M" (0x4D), n is 0x4D0000, the top two groups are 19 and 16, and the result is "TQ==".
std::string base64(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kBase64[(n >> s) & 63];
    }
    if (i < in.size()) {
        uint32_t n = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= uint8_t(in[i + 1]) << 8;
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Printable ASCII only, so a line break in the text cannot start a new header. The 900 bytes leave
// room for the header's name within the 998 characters a mail line may have.
bool plainHeaderText(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return s.size() <= 900;
}

// Encoded words of at most 45 bytes each, cut between UTF-8 characters, folded onto new lines.
std::string encodeHeaderText(const std::string& s) {
    // Plain text containing "=?" is encoded as well, or a mail reader could take it for an encoded
    // word and decode it.
    if (plainHeaderText(s) && s.find("=?") == std::string::npos) return s;
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // 45 bytes make 60 characters of base64, and with the 12 around them 72, below the 75 an
        // encoded word may have. The loop below steps back over UTF-8 continuation bytes but keeps
        // at least one byte, so malformed text still moves forward.
        size_t end = std::min(s.size(), i + 45);
        while (end < s.size() && end > i + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        // Readers drop the white space between neighbouring encoded words, so the fold adds no
        // space to the subject.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(std::string_view(s).substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Lines of the body end in CRLF whatever the user typed (a lone CR or LF counts as a break).
std::string crlfLines(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A CR followed by LF is one break: the LF is skipped, so "a\r\nb" does not gain an empty
        // line.
        if (s[i] == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

// The names come from fixed tables because a mail date is in English whatever the locale. gmtime_r
// gives UTC, which matches the fixed +0000.
std::string rfc5322Date() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// 96 random bits as 24 hex digits, followed by the sender's domain, or "flickball" when the
// address has no '@'.
std::string messageId(const std::string& from) {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x", rd(), rd(), rd());
    const size_t at = from.find('@');
    return "<" + std::string(buf) + "@" + (at == std::string::npos ? "flickball" : from.substr(at + 1)) + ">";
}

// The host is pasted into the smtp URL, so characters with a meaning there, such as '/', ':' and
// '@', are refused. The port is given separately.
bool plainHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    return true;
}

// The message and how much of it libcurl has taken. After a failure, sendNow() compares at with
// the size to tell whether the whole message had gone out.
struct Upload {
    std::string data;
    size_t at = 0;
    const MailCancel* cancel = nullptr;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    // Cut off inside the message, the server drops it: nothing half-sent is ever stored.
    if (u->cancel->cancelled()) return CURL_READFUNC_ABORT;
    // At the end of the data this is 0, which tells libcurl the upload is complete.
    const size_t n = std::min(size * count, u->data.size() - u->at);
    std::memcpy(buffer, u->data.data() + u->at, n);
    u->at += n;
    return n;
}

// A result other than 0 makes libcurl abort the transfer.
int cancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const MailCancel*>(cancel)->cancelled() ? 1 : 0;
}

// Lets MailCancel create the socket so that it knows what to shut. After a cancel, open() returns
// -1, which libcurl takes as a failure to connect.
curl_socket_t openSocket(void* cancel, curlsocktype purpose, curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    return static_cast<MailCancel*>(cancel)->open(address->family, address->socktype, address->protocol);
}

int closeSocket(void* cancel, curl_socket_t socket) { return static_cast<MailCancel*>(cancel)->close(socket); }

}  // namespace

bool MailSend::finished() const {
    std::lock_guard lock(mutex_);
    return outcome_ != MailOutcome::Pending;
}
bool MailSend::succeeded() const {
    std::lock_guard lock(mutex_);
    return outcome_ == MailOutcome::Sent;
}
MailOutcome MailSend::outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}
std::string MailSend::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}
// Outcome and text change under one lock, so a thread that sees the send finished also finds its
// error text in place.
void MailSend::finish(MailOutcome outcome, std::string error) {
    assert(outcome != MailOutcome::Pending && "a send finishes with what became of it");
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    error_ = std::move(error);
}

// Cancelling is final, and repeated calls do nothing. Shutting the sockets wakes a thread blocked
// on the network, and the notify wakes waitUntil().
void MailCancel::cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    // Shut, not closed: libcurl still holds the descriptors and closes them through close().
    for (int s : sockets_) ::shutdown(s, SHUT_RDWR);
    changed_.notify_all();
}

bool MailCancel::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// True when cancelled before the deadline, false when the time ran out first. The condition is
// checked before waiting, so an earlier cancel returns at once.
bool MailCancel::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return cancelled_; });
}

int MailCancel::open(int family, int type, int protocol) {
    std::lock_guard lock(mutex_);
    // Checked under the same lock that cancel() takes: a socket is either refused here or already
    // listed when cancel() goes through the list.
    if (cancelled_) return -1;
    const int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s >= 0) sockets_.push_back(s);
    return s;
}

int MailCancel::close(int socket) {
    // Closed under the lock, so cancel() never shuts a number the system has given out again.
    std::lock_guard lock(mutex_);
    std::erase(sockets_, socket);
    return ::close(socket);
}

// Demands exactly one '@' with text on both sides. Control characters, spaces, brackets and list
// separators are refused because the address is placed between '<' and '>' in headers and SMTP
// commands.
bool isPlainMailAddress(const std::string& address) {
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == ';' ||
            c == ':' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// Date and id are passed in, so the same arguments give the same text. The addresses are inserted
// as they are; sendNow() has checked them by then.
std::string composeMail(const MailMessage& m, const std::string& date, const std::string& id) {
    std::string out;
    out += "Date: " + date + "\r\n";
    out += "From: <" + m.from + ">\r\n";
    out += "To: <" + m.to + ">\r\n";
    out += "Message-ID: " + id + "\r\n";
    out += "Subject: " + encodeHeaderText(m.subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    // The empty line ends the headers.
    out += "\r\n";
    const std::string body = base64(crlfLines(m.body));
    // Base64 lines may have at most 76 characters: a body of 100 gives lines of 76 and 24. An
    // empty body adds none.
    for (size_t i = 0; i < body.size(); i += 76) out += body.substr(i, 76) + "\r\n";
    return out;
}

// Blocks until the send is over and finishes into on each path. The checks up to easy_init return
// before the watch thread exists, so they leave nothing to undo.
void CurlMailClient::sendNow(const MailServer& server, const MailMessage& message, MailSend& into,
                             MailCancel* cancel) {
    if (!plainHostName(server.host)) return into.finish(false, "the mail server's name is not a host name");
    if (!isPlainMailAddress(message.from) || !isPlainMailAddress(message.to))
        return into.finish(false, "the sender or recipient is not a plain mail address");
    // Used when the caller passes no cancel, as the watch and the socket callbacks need one in any
    // case.
    MailCancel own;
    MailCancel& stop = cancel ? *cancel : own;
    if (stop.cancelled()) return into.finish(false, "abandoned before it started");
    const late::Curl* lib = late::curl();
    if (!lib) return into.finish(false, "libcurl is not installed");
    CURL* curl = lib->easy_init();
    if (!curl) return into.finish(false, "libcurl could not start");

    // libcurl keeps the time limit up to the end of the message, but then waits for the
    // server's answer as long as its own response limit allows, and the polite QUIT at the end
    // ignores the limit altogether. The watch ends the send when its time is up, in any phase.
    const int seconds = std::max(1, server.timeoutSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<bool> timedOut{false};
    std::thread watch([&stop, &timedOut, deadline] {
        if (!stop.waitUntil(deadline)) {
            // Set before the cancel, so that whoever sees the send stopped by the deadline also
            // sees why.
            timedOut = true;
            stop.cancel();
        }
    });

    char errors[CURL_ERROR_SIZE] = {0};
    // Must outlive the transfer: libcurl keeps only a pointer to it and to the error buffer.
    Upload upload{composeMail(message, rfc5322Date(), messageId(message.from)), 0, &stop};
    const std::string url = "smtp://" + server.host + ":" + std::to_string(server.port);
    const std::string from = "<" + message.from + ">", to = "<" + message.to + ">";
    curl_slist* rcpt = lib->slist_append(nullptr, to.c_str());
    lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its timeouts, which would not work with several
    // threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // STARTTLS or nothing: the login and the message never travel in the clear.
    lib->easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate carries the name of the host.
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.caFile.empty()) lib->easy_setopt(curl, CURLOPT_CAINFO, server.caFile.c_str());
    lib->easy_setopt(curl, CURLOPT_USERNAME, server.username.c_str());
    lib->easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
    lib->easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    lib->easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    lib->easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    lib->easy_setopt(curl, CURLOPT_READDATA, &upload);
    lib->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    lib->easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    const long timeout = seconds;
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
    // Connecting gets at most 10 s of the whole: a limit of 30 gives 10, a limit of 5 gives 5.
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(timeout, 10L));
    lib->easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    lib->easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    lib->easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &stop);
    lib->easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    lib->easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &stop);
    // Without this libcurl does not call the progress function, and cancelCheck would never run.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, cancelCheck);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
    const CURLcode rc = lib->easy_perform(curl);

    if (rc == CURLE_OK) {
        into.finish(MailOutcome::Sent, "");
    } else {
        // The timeout is tested first because the watch also cancels when time runs out; the other
        // order would report it as "abandoned".
        std::string why = timedOut          ? "no answer from the mail server within " + std::to_string(seconds) + " s"
                          : stop.cancelled() ? std::string("abandoned")
                                             : std::string(lib->easy_strerror(rc));
        if (errors[0] && !timedOut && !stop.cancelled()) why += std::string(": ") + errors;
        // Once the whole message is out, only the server's refusal of it says it was not stored.
        const bool messageOut = upload.at == upload.data.size();
        const bool refused = rc == CURLE_WEIRD_SERVER_REPLY && !timedOut && !stop.cancelled();
        // Stopped halfway through the message, the send is Failed. Stopped after the last byte but
        // before the answer, it is Unconfirmed, since the server may have stored the mail.
        into.finish(messageOut && !refused ? MailOutcome::Unconfirmed : MailOutcome::Failed, why);
    }
    // The QUIT goes out here, after the outcome is known; the watch still bounds it.
    lib->easy_cleanup(curl);
    // libcurl does not copy the recipient list, so it is freed only after the handle is gone.
    lib->slist_free_all(rcpt);
    // This also uses up a cancel passed in by the caller; it cannot serve another send.
    stop.cancel();  // ends the watch
    // The watch refers to locals of this function, so it must end before they do.
    watch.join();
}

CurlMailClient::CurlMailClient() = default;

CurlMailClient::~CurlMailClient() {
    // All are cancelled before the first join, so the sends wind down together rather than one
    // after another.
    for (Worker& w : workers_) w.cancel->cancel();
    for (Worker& w : workers_) w.thread.join();
}

std::shared_ptr<MailSend> CurlMailClient::send(const MailServer& server, const MailMessage& message) {
    // Threads of sends that have ended are joined here, so they do not pile up.
    std::erase_if(workers_, [](Worker& w) {
        // done is the last thing a worker sets, so the join that follows hardly waits. workers_
        // has no lock, so calls to send() must not overlap.
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    // Shared with the worker, so the caller may drop its copy while the send is still running.
    auto pending = std::make_shared<MailSend>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto cancel = std::make_shared<MailCancel>();
    // The thread owns copies of everything it reads; the game never waits for it, so a scene
    // change never blocks on a slow server.
    workers_.push_back({std::thread([server, message, pending, done, cancel] {
                            sendNow(server, message, *pending, cancel.get());
                            *done = true;
                        }),
                        done, cancel});
    return pending;
}

std::shared_ptr<MailSend> RecordingMailClient::send(const MailServer& server, const MailMessage& message) {
    auto pending = std::make_shared<MailSend>();
    sent.push_back({server, message, pending});
    // With hold set, the send stays Pending until the test finishes it through the entry kept in
    // sent.
    if (!hold) pending->finish(succeed, succeed ? "" : "refused by the test");
    return pending;
}

// Goes to whichever mail client the current Engine holds.
std::shared_ptr<MailSend> Mail::send(const MailServer& server, const MailMessage& message) {
    return Engine::current().mail().send(server, message);
}

}  // namespace fb
