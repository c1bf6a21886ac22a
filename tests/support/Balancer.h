/*
 * Listens on a port picked by the system and copies bytes between each client and one backend. One
 * thread accepts and chooses the backend; each accepted pair then gets a thread of its own, kept
 * in a list until the balancer is destroyed. The threads wait in polls of 50 ms so that they
 * notice the stop flag, which the destructor sets before joining them.
 */
#pragma once
// The load balancer in front of the lobby's processes, as a deployment has one: one address for
// the game, each new connection handed to the next process that takes it, so a process that died
// is passed over. Plain TCP forwarding on loopback, a thread for each connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fb::test {

class Balancer {
public:
    explicit Balancer(std::vector<int> ports) : ports_(std::move(ports)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads
        // it back for port().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 64);
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Started in the body, when all members exist: the loop uses the mutex and the list, which
        // are declared after this thread.
        accepting_ = std::thread([this] { acceptLoop(); });
    }
    ~Balancer() {
        stop_ = true;
        // The accepting thread is joined first, so the list can no longer grow while its threads
        // are joined.
        accepting_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : piping_) t.join();
        ::close(listen_);
    }
    // The threads hold a pointer to this object, so it must not be copied or moved.
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    int port() const { return port_; }

private:
    // Returns a connected socket that the caller must close, or -1 when the port does not answer.
    static int connectTo(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        ::close(fd);
        return -1;
    }

    void acceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            int backend = -1;
            // Each port is tried at most once per client, and failed tries move the turn on too.
            // With three ports, the second one dead and next_ at 1, the client gets the third and
            // the next client the first. With no ports the loop is skipped and the client is
            // closed.
            for (size_t tried = 0; tried < ports_.size() && backend < 0; ++tried)
                backend = connectTo(ports_[next_++ % ports_.size()]);
            if (backend < 0) {
                ::close(client);
                continue;
            }
            std::lock_guard lock(mutex_);
            piping_.emplace_back([this, client, backend] { pipe(client, backend); });
        }
    }

    // Owns both sockets and closes them when either side ends or the stop flag is set.
    void pipe(int a, int b) {
        char buffer[16384];
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                // Bytes read from one side go to the other, 1 - i. MSG_NOSIGNAL turns a send to a
                // closed peer into an error; without it SIGPIPE could end the whole test process.
                if (n <= 0 || ::send(p[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) done = true;
            }
            if (done) break;
        }
        ::close(a);
        ::close(b);
    }

    std::vector<int> ports_;
    int listen_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> next_{0};
    std::thread accepting_;
    std::mutex mutex_;
    std::vector<std::thread> piping_;
};

}  // namespace fb::test
