#pragma once
// The online match on the match scene: a two-player match of which this machine plays one side
// and the other side's input comes over the wire. It is the match controller's link
// (match/MatchLink.h) and sits on the controller's object, before the controller, so each frame
// it has read the network before the controller runs its clocks.
//
// Lockstep. Both machines run the same build on the same fixed frames (1/60 s of game time each,
// whatever the frame took: app/Game.cpp) and only inputs travel, so both simulate the same match:
// - A turn starts from a canonical table: every piece at rest, the physics world rebuilt from the
//   pieces' places and angles alone (PhysicsWorld::rebuildAtRest), its step clock at zero. What
//   either machine did before (other screens, resyncs, a rejoin) leaves no trace, so the turn's
//   start is exactly what its snapshot holds. Then both send HASH of the turn before (StateHash
//   over every piece's place, angle and speed, both clocks, the score and the counters).
// - While the mover aims, the table stands still (no physics step runs), so nothing changes but
//   the two clocks, which count frames. The mover's release is quantised (ShotPull) into SHOT
//   {turn, frame of the turn, disc, pull}; both machines play those integers at that frame of the
//   turn: the mover in the frame it let go, the other as soon as the SHOT is in, its clocks set
//   back to that frame (they only counted while the table stood still). A machine that is behind
//   plays it when it gets there.
// - A shot is played only once both hashes of the turn before are in and agree (or the turn was
//   started from the host's snapshot): on a mismatch the host sends RESYNC with the snapshot of
//   the turn's start and both go on from it. The third resync makes the match void.
// - Neither machine lets its clocks end a turn without a shot before it knows how the turn went:
//   the mover's own turn runs out on its own clocks (it sends TIMEOUT), the other's only once its
//   TIMEOUT is in; until then the clocks stand at the frame before.
// - While the other player is away, a turn that has to wait for them stands still (time scale 0)
//   and shows "Connection lost: waiting for NAME... 0:58"; after the grace the one who stayed wins
//   by forfeit. A joiner that comes back reloads the match scene and goes on from the host's
//   snapshot of the turn under way, with that turn's shot if it was made.
// Every message from the other machine is checked: a shot for a turn that is not theirs, out of
// order, twice, too strong or after their turn ran out is refused with one line and the match
// goes on.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pieces/MatchLink.h"
#include "online/Messages.h"
#include "online/OnlineSession.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace fb {
class GlobalGameManager;
class GameObject;
class Label;
}  // namespace fb

namespace fb::online {

class OnlineMatch : public Component, public MatchLink {
public:
    // MatchLink
    bool playsHere(int side) const override { return side == localSide_; }
    bool clocksMayRun() override;
    void turnStarted() override;
    void released(int side, int disc, glm::vec2 pull) override;
    void finished() override;
    void pauseAsked() override;
    void rematchAsked() override;
    void leaveAsked() override;
    std::string report() const override;
    bool aimGuideShared() const override;

    // Scene wiring (screen widgets, hidden until needed).
    ObjectRef awayPanel;   ///< "Connection lost: waiting for NAME... 0:58"
    ObjectRef awayText;    ///< its Label
    ObjectRef leavePanel;  ///< "Leave the match? It counts as a forfeit." with LEAVE and STAY
    ObjectRef endNote;     ///< a Label on the end panel: a forfeit, a void match, a rematch asked for
    ObjectRef reactionText;  ///< Label: the other player's last reaction, for a few seconds
    ObjectRef muteButton;    ///< with a Label child: MUTE NAME / UNMUTE NAME

    /// The quick reactions a player can send (REACTION carries the index).
    static constexpr const char* kReactions[] = {"Nice shot!", "Oops", "Well played", "Good game"};
    static constexpr int kReactionCount = 4;
    /// Sends reaction `index`; at most one every 3 seconds.
    void react(int index);
    /// Mutes (or unmutes) the other player's reactions.
    void toggleMute();

    /// LEAVE on the leave panel: the match is given up (FORFEIT) and the end panel shows.
    void confirmLeave();
    /// STAY: the panel closes.
    void cancelLeave();

    /// The turn being played (from 1; 0 before the first).
    uint32_t turn() const { return turn_; }
    /// The state hash of the match as it stands (what HASH carries).
    uint64_t stateHash() const;
    /// The snapshot of the table as it stands (at rest, between turns).
    Snapshot snapshot() const;

protected:
    /// The link is in place before the controller wakes (this component comes first).
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    GlobalGameManager* ggm() const;
    std::vector<GameObject*> pieces() const;
    bool localMover() const { return mover_ == localSide_; }
    uint32_t currentTurn() const;
    bool confirmed(uint32_t turn) const;
    void handle(const SessionEvent& e);
    void handleMessage(const Message& m);
    void onShot(const Shot& s);
    void onTimeout(const Timeout& t);
    void onHash(const Hash& h);
    void onResync(const Resync& r);
    void compareHashes(uint32_t turn);
    void sendResync();
    void tryPlayShot();
    void play(const Shot& shot);
    bool shotAcceptable(const Shot& s, std::string& why) const;
    void restAndRebuild();
    void applySnapshot(const Snapshot& s);
    void refuse(const char* what, const std::string& why) const;
    void endForfeit(int winnerSide);
    void updateFreeze();
    void updatePanels();
    void logHash(const char* what, uint32_t turn, uint64_t hash) const;
    OnlineSession* session() const;

    uint8_t localSide_ = 0;
    uint32_t turn_ = 0;
    uint8_t mover_ = 0;
    bool aimPhase_ = false;      // the turn has started and neither a shot nor its end has come
    bool over_ = false;
    int64_t turnStartFrames_ = 0;
    int64_t turnFrames_ = 0;     // clock frames of the turn so far
    std::optional<Shot> ownShot_;
    std::map<uint32_t, Shot> remoteShots_;
    std::set<uint32_t> remoteTimeouts_;
    std::map<uint32_t, uint64_t> localHashes_, remoteHashes_;
    uint32_t resyncedTurn_ = 0;  // latest turn started from the host's snapshot
    uint32_t mismatchTurn_ = 0;  // latest turn whose hashes differed
    uint32_t resumedTurn_ = 0;   // the turn a rejoin went on from (its shot may come from the host)
    std::optional<Snapshot> pendingSnapshot_;  // a resync or resume for a turn not started yet
    Snapshot turnSnapshot_;
    bool away_ = false;
    bool frozen_ = false;
    bool leaveAsked_ = false;
    bool reloading_ = false;     // a rejoin reloads the scene: what comes meanwhile is carried over
    bool rematchAsked_ = false, rematchOffered_ = false;  // by this player, by the other
    bool peerLeft_ = false;
    bool muted_ = false;
    double lastReactionSent_ = -1e9, reactionShownUntil_ = -1.0;
    void rematchAgreed();
    void note(const std::string& text);
};

}  // namespace fb::online
