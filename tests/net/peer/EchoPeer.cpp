// The network-fault lab's echo peer: listens with the game's transport and sends every message
// straight back to its sender, so a test on the other side of the lab can time round trips and
// check what arrived. One line on stdout per connection event.
//
//     net_echo_peer PORT [SILENCE_TIMEOUT_MS] [LIFETIME_MS]
//
// It ends by itself after LIFETIME_MS (default 60000), or at SIGTERM.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/net/EnetEndpoint.h"

namespace {

volatile sig_atomic_t stop = 0;

void onStop(int) { stop = 1; }

long numberArg(int argc, char** argv, int i, long fallback) {
    if (i >= argc) return fallback;
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || v <= 0) {
        std::fprintf(stderr, "net_echo_peer: not a positive number: %s\n", argv[i]);
        std::exit(2);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: net_echo_peer PORT [SILENCE_TIMEOUT_MS] [LIFETIME_MS]\n");
        return 2;
    }
    const long port = numberArg(argc, argv, 1, 0);
    fb::net::ListenOptions options;
    options.limits.timeoutMs = static_cast<uint32_t>(numberArg(argc, argv, 2, options.limits.timeoutMs));
    const auto lifetime = std::chrono::milliseconds(numberArg(argc, argv, 3, 60000));
    signal(SIGTERM, onStop);
    signal(SIGINT, onStop);

    fb::net::EndpointOpen open = fb::net::listenEnet(std::to_string(port), options);
    if (!open.endpoint) {
        std::fprintf(stderr, "net_echo_peer: %s\n", open.error.c_str());
        return 1;
    }
    std::printf("listening %u\n", open.endpoint->localAddress().port);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + lifetime;
    std::vector<fb::net::NetEvent> events;
    unsigned long echoed = 0;
    while (!stop && std::chrono::steady_clock::now() < end) {
        events.clear();
        open.endpoint->poll(events);
        for (const fb::net::NetEvent& e : events) {
            switch (e.type) {
            case fb::net::NetEvent::Type::Connected:
                std::printf("connected %u %s\n", e.peer, open.endpoint->peerAddress(e.peer).c_str());
                break;
            case fb::net::NetEvent::Type::Message:
                if (open.endpoint->send(e.peer, e.message) == fb::net::SendResult::Sent) ++echoed;
                break;
            case fb::net::NetEvent::Type::Disconnected:
                std::printf("disconnected %u after %lu echoes: %s\n", e.peer, echoed, fb::net::describe(e.reason));
                break;
            }
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    open.endpoint->closeAll();
    events.clear();
    open.endpoint->poll(events);
    return 0;
}
