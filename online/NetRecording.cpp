/*
 * Turns live network events into a plain recorded form and back, and puts both directions behind
 * the endpoint interface. When recording, events go from the inner endpoint to the caller, and a
 * converted copy of each goes to the sink. When replaying, the feed converts the stored events of
 * the frames reached so far, and the replay endpoint keeps its list of open peers from the
 * connects and disconnects among them. Events come out through poll, so the replaying side has to
 * keep polling.
 */
#include "online/NetRecording.h"

#include <algorithm>

namespace fb::online {

RecordedNetEvent recordedOf(const net::NetEvent& e) {
    RecordedNetEvent r;
    r.peer = e.peer;
    switch (e.type) {
        case net::NetEvent::Type::Connected: r.kind = RecordedNetEvent::Kind::Connected; break;
        case net::NetEvent::Type::Message:
            r.kind = RecordedNetEvent::Kind::Message;
            r.bytes = e.message;
            break;
        case net::NetEvent::Type::Disconnected:
            r.kind = RecordedNetEvent::Kind::Closed;
            r.reason = static_cast<int>(e.reason);
            break;
    }
    return r;
}

net::NetEvent netEventOf(const RecordedNetEvent& r) {
    net::NetEvent e;
    e.peer = r.peer;
    switch (r.kind) {
        case RecordedNetEvent::Kind::Connected: e.type = net::NetEvent::Type::Connected; break;
        case RecordedNetEvent::Kind::Message:
            e.type = net::NetEvent::Type::Message;
            e.message = r.bytes;
            break;
        case RecordedNetEvent::Kind::Closed:
            e.type = net::NetEvent::Type::Disconnected;
            // A number from another build reads as a plain loss.
            e.reason = r.reason >= 0 && r.reason <= static_cast<int>(net::CloseReason::Misbehaved)
                           ? static_cast<net::CloseReason>(r.reason)
                           : net::CloseReason::Lost;
            break;
    }
    return e;
}

RecordingEndpoint::RecordingEndpoint(std::unique_ptr<net::MessageEndpoint> inner,
                                     std::function<void(const RecordedNetEvent&)> sink)
    : inner_(std::move(inner)), sink_(std::move(sink)) {}

void RecordingEndpoint::poll(std::vector<net::NetEvent>& events) {
    // The caller's vector may already hold events. Those appended from here on are the new ones;
    // recording the earlier ones too would make a replay deliver them twice.
    const size_t first = events.size();
    inner_->poll(events);
    for (size_t i = first; i < events.size(); ++i) sink_(recordedOf(events[i]));
}

net::SendResult RecordingEndpoint::send(net::PeerId peer, std::span<const uint8_t> message) {
    return inner_->send(peer, message);
}

ReplayFeed::ReplayFeed(std::vector<std::vector<RecordedNetEvent>> frames, std::function<size_t()> frameIndex)
    : frames_(std::move(frames)), frameIndex_(std::move(frameIndex)) {}

// Catches up from the first frame not handed out: with next_ at 3 and frame 5 running, frames 3, 4
// and 5 go out in order and next_ becomes 6. A second call in the same frame adds nothing.
void ReplayFeed::take(std::vector<net::NetEvent>& out) {
    const size_t now = frameIndex_();
    for (; next_ <= now && next_ < frames_.size(); ++next_)
        for (const RecordedNetEvent& r : frames_[next_]) out.push_back(netEventOf(r));
}

void ReplayEndpoint::poll(std::vector<net::NetEvent>& events) {
    const size_t first = events.size();
    feed_->take(events);
    for (size_t i = first; i < events.size(); ++i) {
        const net::NetEvent& e = events[i];
        if (e.type == net::NetEvent::Type::Connected) open_.push_back(e.peer);
        if (e.type == net::NetEvent::Type::Disconnected) std::erase(open_, e.peer);
    }
}

net::SendResult ReplayEndpoint::send(net::PeerId peer, std::span<const uint8_t>) {
    // The list of open peers decides, so a peer that the feed disconnected or close() removed
    // gives NotConnected.
    return std::find(open_.begin(), open_.end(), peer) != open_.end() ? net::SendResult::Sent
                                                                       : net::SendResult::NotConnected;
}

void ReplayEndpoint::close(net::PeerId peer) { std::erase(open_, peer); }

std::string ReplayEndpoint::peerAddress(net::PeerId peer) const { return "replayed peer " + std::to_string(peer); }

}  // namespace fb::online
