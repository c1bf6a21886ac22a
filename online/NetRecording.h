#pragma once
// What the network brings an online run, written into its recording and played back from it: a
// recorded run's replay gets the other player's messages at the very frames the live run got them,
// with no network at all, so it ends as the live match did.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/input/Recording.h"
#include "platform/net/MessageEndpoint.h"

namespace fb::online {

RecordedNetEvent recordedOf(const net::NetEvent& e);
net::NetEvent netEventOf(const RecordedNetEvent& e);

/// Passes everything to `inner` and tells `sink` each event its poll hands over.
class RecordingEndpoint final : public net::MessageEndpoint {
public:
    RecordingEndpoint(std::unique_ptr<net::MessageEndpoint> inner, std::function<void(const RecordedNetEvent&)> sink);
    void poll(std::vector<net::NetEvent>& events) override;
    net::SendResult send(net::PeerId peer, std::span<const uint8_t> message) override;
    void flush() override { inner_->flush(); }
    void close(net::PeerId peer) override { inner_->close(peer); }
    void closeAll() override { inner_->closeAll(); }
    std::vector<net::PeerId> peers() const override { return inner_->peers(); }
    std::string peerAddress(net::PeerId peer) const override { return inner_->peerAddress(peer); }
    net::NetAddress localAddress() const override { return inner_->localAddress(); }

private:
    std::unique_ptr<net::MessageEndpoint> inner_;
    std::function<void(const RecordedNetEvent&)> sink_;
};

/// A recording's network events by frame, handed out as the replay reaches each frame. Every
/// endpoint a replayed run opens (a joiner opens one per connection attempt) reads the same feed.
class ReplayFeed {
public:
    /// `frames[i]` is what frame i (from 0) brought; `frameIndex` tells the frame being run.
    ReplayFeed(std::vector<std::vector<RecordedNetEvent>> frames, std::function<size_t()> frameIndex);
    /// The events of the frames up to the current one not handed out yet.
    void take(std::vector<net::NetEvent>& out);

private:
    std::vector<std::vector<RecordedNetEvent>> frames_;
    std::function<size_t()> frameIndex_;
    size_t next_ = 0;
};

/// An endpoint that only replays: sends go nowhere and report Sent to a peer the feed connected.
class ReplayEndpoint final : public net::MessageEndpoint {
public:
    ReplayEndpoint(std::shared_ptr<ReplayFeed> feed, net::NetAddress local) : feed_(std::move(feed)), local_(local) {}
    void poll(std::vector<net::NetEvent>& events) override;
    net::SendResult send(net::PeerId peer, std::span<const uint8_t> message) override;
    void close(net::PeerId peer) override;
    void closeAll() override { open_.clear(); }
    std::vector<net::PeerId> peers() const override { return open_; }
    std::string peerAddress(net::PeerId peer) const override;
    net::NetAddress localAddress() const override { return local_; }

private:
    std::shared_ptr<ReplayFeed> feed_;
    net::NetAddress local_;
    std::vector<net::PeerId> open_;
};

}  // namespace fb::online
