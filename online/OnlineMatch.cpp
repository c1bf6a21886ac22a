/*
 * Keeps two machines' copies of a turn-based match in step by exchanging inputs and checking the
 * results. At the start of a turn each side puts its table to rest, hashes it and sends the hash;
 * a shot or a timeout takes effect once the hashes of the turn before agree, or once a host
 * snapshot stands in for them. update() feeds session events to handle(), then lets tryPlayShot()
 * start a waiting shot, which releases the physics that turnStarted() held. What a scene reload
 * would lose is kept in Online::memory().
 */
#include "online/OnlineMatch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "online/Online.h"
#include "online/ShotPull.h"
#include "online/StateHash.h"
#include "pieces/KickOff.h"
#include "pieces/PlayerAI.h"
#include "pieces/playerController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Label.h"

#include <box2d/box2d.h>

namespace fb::online {
namespace {

using G = GlobalGameManager;

constexpr int kDiscsPerSide = 5;
// A release the game plays is at least 0.75 units long; quantising may take a unit off.
constexpr float kShortestPull = 0.75f - 1.0f / kPullUnitsPerWorldUnit;
// Snapshot counters, in order (the clock first, then the statistics, then the kick-off).
constexpr size_t kStatistics = 7;
// Nine in all: index 0 is the clock, 1 to 6 are the statistics, 7 and 8 the kick-off. kStatistics
// therefore doubles as the index of the first kick-off counter.
constexpr size_t kCounters = kStatistics + 2;

// The kick-off under way as two counters: its flags and kicker, and which piece (1 on, in the
// order both machines list them; 0 none) first touched the ball. Object ids differ between machines.
std::array<int32_t, 2> packKickOff(const KickOff& k, const std::vector<GameObject*>& all) {
    int32_t first = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] && k.firstDisc != 0 && all[i]->id() == k.firstDisc) first = static_cast<int32_t>(i + 1);
    // The three flags take the low bits and the kicker the bits above: live and passed with kicker
    // 1 gives 1 + 4 + 8 = 13, which unpackKickOff() splits again with masks and a shift by 3.
    return {(k.live ? 1 : 0) | (k.played ? 2 : 0) | (k.passed ? 4 : 0) | (k.kicker << 3), first};
}

std::optional<KickOff> unpackKickOff(int32_t flags, int32_t first, const std::vector<GameObject*>& all) {
    // These numbers come from the other machine, so they are checked before one of them indexes
    // the list. The highest flags value, 23, is all three flags (7) with kicker 2 (16).
    if (flags < 0 || flags > 23 || first < 0 || first > static_cast<int32_t>(all.size())) return std::nullopt;
    KickOff k;
    k.live = flags & 1;
    k.played = flags & 2;
    k.passed = flags & 4;
    k.kicker = flags >> 3;
    k.firstDisc = first > 0 && all[static_cast<size_t>(first - 1)] ? all[static_cast<size_t>(first - 1)]->id() : 0;
    return k;
}

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A name as one word of the closing line.
std::string closingWord(const std::string& name) {
    std::string out;
    // The closing line is made of key=value words, so a space or an equals sign in a name would
    // break it up. The cast matters where char is signed: bytes of a multi-byte UTF-8 letter would
    // otherwise be negative, pass as below 0x20 and become underscores.
    for (char c : name) out += (c == ' ' || c == '=' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    return out.empty() ? "-" : out;
}

// FLICKBALL_ONLINE_TEST_NUDGE, "5,9,13": turns whose start a joiner knocks off the host's table
// (read only when set; tests of the resync use it).
const std::set<uint32_t>& testNudges() {
    static const std::set<uint32_t> turns = [] {
        std::set<uint32_t> out;
        const char* v = std::getenv("FLICKBALL_ONLINE_TEST_NUDGE");
        if (!v) return out;
        uint32_t n = 0;
        bool any = false;
        // The loop also visits the terminating zero, so the last number is stored although no
        // comma follows it: in "5,9,13" the 13 goes in there. A character that is not a digit ends
        // a number, and two in a row add nothing.
        for (const char* c = v;; ++c) {
            if (*c >= '0' && *c <= '9') {
                n = n * 10 + static_cast<uint32_t>(*c - '0');
                any = true;
                continue;
            }
            if (any) out.insert(n);
            n = 0;
            any = false;
            if (!*c) break;
        }
        return out;
    }();
    return turns;
}

std::string clockText(double seconds) {
    // Rounded up, so the display reaches 0:00 when the time is really gone: 59.2 seconds shows as
    // 1:00 and 4.3 as 0:05. Negative time shows as 0:00.
    const int s = std::max(0, static_cast<int>(std::ceil(seconds)));
    const std::string ss = std::to_string(s % 60);
    return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" + ss : ss);
}

// The object's label (a widget's or world text), or its first child's (a button's text).
void setLabel(const ObjectRef& ref, const std::string& text) {
    GameObject* o = ref.get();
    if (!o) return;
    if (auto* mesh = o->getComponent<TextMesh>()) {
        mesh->text = text;
        return;
    }
    Label* l = o->getComponent<Label>();
    if (!l) l = o->getComponentInChildren<Label>(true);
    if (l) l->text = text;
}

void show(const ObjectRef& ref, bool on) {
    if (GameObject* o = ref.get())
        if (o->activeSelf() != on) o->setActive(on);
}

}  // namespace

OnlineSession* OnlineMatch::session() const { return Online::session(); }
GlobalGameManager* OnlineMatch::ggm() const { return getComponent<GlobalGameManager>(); }

void OnlineMatch::awake() {
    OnlineSession* s = session();
    if (!s || !s->begun()) {
        Log::warning("online: a match scene without an online match; played as a local one");
        // turnStarted() and finished() test enabled(), so from here on they leave the match alone.
        // G::link is not set on this path either.
        setEnabled(false);
        return;
    }
    G::link = this;
    localSide_ = s->localSide();
    MatchMemory& memory = Online::memory();
    // The resume point moves out of the memory here and waits for the first turnStarted(). Left in
    // the memory, it would send a later reload back to an old turn.
    pendingSnapshot_ = memory.resume;
    memory.resume.reset();
    // Audio draws only, online (the simulation draws nothing), but both sides hear alike.
    Engine::current().random().reseed(s->settings().seed);
    if (GlobalGameManager* g = ggm()) {
        g->sideName[localSide_] = s->options().playerName;
        g->sideName[1 - localSide_] = s->peerName();
    }
    setLabel(muteButton, "MUTE " + s->peerName());
}

void OnlineMatch::onDestroy() {
    // Another match object may have put itself there by now, and clearing the link without the
    // test would cut that one off.
    if (G::link == this) G::link = nullptr;
    // The time scale outlives this object; a scene left while frozen would hand a stopped clock to
    // the next one.
    if (frozen_) Time::setTimeScale(1.0f);
}

// Gives 11 entries in a fixed order: five discs of side 0, five of side 1, then the ball at index
// 10. A missing piece stays as a null entry, because the index is what both machines mean by a
// piece: disc 2 of side 1 is entry 7 in snapshots, hashes and shots alike.
std::vector<GameObject*> OnlineMatch::pieces() const {
    std::vector<GameObject*> out;
    for (const std::vector<ObjectRef>* team : {&PlayerAI::playerTeam, &PlayerAI::player2Team})
        for (int i = 0; i < kDiscsPerSide; ++i)
            out.push_back(i < static_cast<int>(team->size()) ? (*team)[i].get() : nullptr);
    out.push_back(GameObject::findWithTag(tag::Ball));
    return out;
}

// ---- the turn's agreement ------------------------------------------------------------

bool OnlineMatch::confirmed(uint32_t turn) const {
    // A turn that starts from the host's snapshot needs no hashes: the snapshot itself made the
    // tables equal.
    if (turn == resyncedTurn_) return true;
    // A mismatch since the last resync: the host's snapshot is on its way.
    if (mismatchTurn_ > 0 && mismatchTurn_ >= resyncedTurn_ && mismatchTurn_ < turn) return false;
    // No turn was played before the first one, so there is nothing to compare.
    if (turn <= 1) return true;
    const auto mine = localHashes_.find(turn - 1), theirs = remoteHashes_.find(turn - 1);
    return mine != localHashes_.end() && theirs != remoteHashes_.end() && mine->second == theirs->second;
}

// Decides whether the clocks may advance this frame, and counts the frames of the aiming they do
// advance. That count is the frame number a shot carries, so a frame that is held back must not be
// counted. Outside the aiming, time runs freely and nothing is counted.
bool OnlineMatch::clocksMayRun() {
    if (frozen_) return false;
    if (over_ || !aimPhase_) return true;
    GlobalGameManager* g = ggm();
    if (g && g->clocksEndTurnNextFrame()) {
        // The turn would end without a shot: only once both machines know it does.
        if (!confirmed(turn_)) return false;
        if (localMover()) {
            if (ownShot_) return false;  // played as soon as it may be
        } else {
            if (auto it = remoteShots_.find(turn_); it != remoteShots_.end()) {
                // The clock stops just short of the turn's end, so a shot with a higher frame than
                // the current count could not come due any more. At count 899 a shot of frame 900
                // is refused, while one of frame 899 is left for tryPlayShot().
                if (it->second.frame > turnFrames_) {
                    refuse("SHOT", "it came after turn " + std::to_string(turn_) + " ran out");
                    remoteShots_.erase(it);
                }
                return false;
            }
            // The other player's turn may not end on this machine's clock alone: a shot could
            // still be on its way. Their Timeout settles that there was none.
            if (!remoteTimeouts_.count(turn_)) return false;
        }
    }
    ++turnFrames_;
    return true;
}

// Called when a hash arrives and when one is made here, since either may be the later of the two.
// With one of them still missing it does nothing, and the other call does the comparison.
void OnlineMatch::compareHashes(uint32_t turn) {
    // A resync at turn 5 has already replaced the result of turn 4, so a late hash of turn 4 must
    // not start another.
    if (turn < resyncedTurn_ || over_) return;
    const auto mine = localHashes_.find(turn), theirs = remoteHashes_.find(turn);
    if (mine == localHashes_.end() || theirs == remoteHashes_.end() || mine->second == theirs->second) return;
    // One mismatch is acted on once. Without this, a second comparison of the same turn would use
    // up another of the three resyncs.
    if (turn <= mismatchTurn_) return;
    mismatchTurn_ = turn;
    Log::line("online: the tables differ after turn ", turn);
    // The host's table counts as the right one. A joiner just notes the mismatch, and confirmed()
    // then holds its turn until the snapshot arrives.
    if (session()->role() == Role::Host) sendResync();
}

void OnlineMatch::sendResync() {
    // The host stands at the start of the turn after the mismatch, nothing of it played (neither
    // side plays or ends a turn before its hashes agree): both go on from its snapshot.
    MatchMemory& memory = Online::memory();
    ++memory.resyncs;
    // Sent before the count is tested, so the third one goes out too: the joiner counts the
    // resyncs it receives and voids the match on its own third.
    session()->send(Resync{turnSnapshot_});
    resyncedTurn_ = turn_;
    session()->notice("resync " + std::to_string(memory.resyncs) + " of 3, from the host's table at turn " +
                      std::to_string(turn_));
    if (memory.resyncs >= 3) {
        session()->notice("the match is void: the two machines disagreed three times");
        if (GlobalGameManager* g = ggm()) g->endEarly(-1);
    }
}

// ---- the network ---------------------------------------------------------------------

void OnlineMatch::refuse(const char* what, const std::string& why) const {
    const OnlineSession* s = session();
    const std::string from = s && !s->peerName().empty() ? s->peerName() : std::string("the other player");
    if (s) s->notice(std::string("refused a ") + what + " from " + from + ": " + why);
}

void OnlineMatch::update() {
    OnlineSession* s = session();
    if (!s) return;
    const double now = Time::realtimeSinceStartup();
    MatchMemory& memory = Online::memory();
    if (!memory.carried.empty()) {
        // Carried events came before what this frame's poll brings, so they are handled first.
        // They are swapped out of the memory because handle() may append to that same list once a
        // reload has begun, which would upset a loop running over it.
        std::vector<SessionEvent> carried;
        carried.swap(memory.carried);
        for (const SessionEvent& e : carried) handle(e);
    }
    s->poll(now);
    for (const SessionEvent& e : s->takeEvents()) handle(e);
    // The old scene is about to go. Playing a shot or changing the freeze now would act on a table
    // that is being replaced.
    if (reloading_) return;
    // Before the shot, because tryPlayShot() goes by frozen_: a connection lost or regained this
    // frame counts at once.
    updateFreeze();
    tryPlayShot();
    // turn_ no longer moves once the match is over, so a remote hash under that number is the one
    // the other side sends from its own finished(). Without a connection, or after a forfeit or a
    // void match, no such hash is waited for.
    if (over_ && !memory.settled &&
        (remoteHashes_.count(turn_) || !s->connected() || memory.ended == "forfeit" || memory.ended == "void"))
        memory.settled = true;
    updatePanels();
    // What this frame sent goes out now, not at the next frame's poll.
    s->flush();
}

void OnlineMatch::handle(const SessionEvent& e) {
    // A reload can start in the middle of a batch. The events after it belong to the next scene,
    // which takes them from the memory in its first update().
    if (reloading_) {
        Online::memory().carried.push_back(e);
        return;
    }
    using T = SessionEvent::Type;
    switch (e.type) {
        case T::Message: handleMessage(e.message); break;
        case T::Away: away_ = true; break;
        case T::Back:
            away_ = false;
            // A finished match has nothing to go on with, and a reload would throw its end screen
            // away.
            if (over_) break;
            if (session()->role() == Role::Join) {
                // Back from the host's snapshot of the turn under way: the match scene starts
                // again from it (what comes meanwhile waits for the new scene).
                Online::memory().resume = e.resume;
                reloading_ = true;
                Engine::current().loadScene(Engine::current().activeSceneName());
            } else {
                // The rejoined scene starts with no hashes and sends none for the turn before, so
                // waiting for one would hold this turn for good. Counting the turn as resynced
                // lets confirmed() pass.
                resyncedTurn_ = turn_;  // the joiner goes on from this turn's start
            }
            break;
        case T::GraceOver:
            if (!over_) {
                session()->notice(session()->peerName() + " did not come back: won by forfeit");
                endForfeit(localSide_);
            }
            break;
        case T::Superseded:
            if (!over_)
                if (GlobalGameManager* g = ggm()) g->endEarly(-1, "superseded");
            break;
        case T::Failed:
            // A rejoin the host turned down: it has ended the match.
            if (!over_) endForfeit(1 - localSide_);
            break;
        case T::Begin: {
            // The rematch both asked for: a new match, the sides swapped.
            SettingsStore& store = Engine::current().settings();
            // The settings go in before the reload, so the new scene finds the swapped sides when
            // it reads them.
            Online::applyMatchSettings(store, session()->settings());
            // Clears the old ending, the kept shot and the resync count. It comes before
            // reloading_ is set, so events carried over from then on are not wiped with them.
            Online::memory() = MatchMemory{};
            Online::keepForRejoin(store, *session());
            reloading_ = true;
            Engine::current().loadScene(Engine::current().activeSceneName());
            break;
        }
    }
}

void OnlineMatch::handleMessage(const Message& m) {
    switch (typeOf(m)) {
        case MessageType::Shot: onShot(std::get<Shot>(m)); break;
        case MessageType::Timeout: onTimeout(std::get<Timeout>(m)); break;
        case MessageType::Hash: onHash(std::get<Hash>(m)); break;
        case MessageType::Resync: onResync(std::get<Resync>(m)); break;
        case MessageType::Forfeit:
            if (over_) break;
            session()->notice(session()->peerName() + " gave the match up");
            endForfeit(localSide_);
            break;
        case MessageType::Bye:
            Log::line("online: ", session()->peerName(), " left");
            if (over_) {
                // From here on rematchAsked() does nothing, since nobody is left to accept.
                peerLeft_ = true;
                note(session()->peerName() + " has left");
            }
            break;
        case MessageType::Reaction: {
            const uint8_t r = std::get<Reaction>(m).reaction;
            // The number comes from the network and indexes kReactions below, so it is tested
            // first, and even while muted.
            if (r >= kReactionCount) return refuse("REACTION", "there is no reaction " + std::to_string(r));
            if (muted_) break;
            setLabel(reactionText, session()->peerName() + ": " + kReactions[r]);
            show(reactionText, true);
            // updatePanels() hides the text when this time has passed. A further reaction replaces
            // the text and starts the three seconds anew.
            reactionShownUntil_ = Time::realtimeSinceStartup() + 3.0;
            break;
        }
        case MessageType::RematchOffer:
        case MessageType::RematchAccept:
            if (!over_) return refuse(messageName(typeOf(m)), "the match is still on");
            // Offer and accept are treated alike because two offers can cross. If both players
            // press REMATCH at once, each receives an offer after sending its own, and each takes
            // it as the agreement.
            rematchOffered_ = true;
            if (rematchAsked_) {
                rematchAgreed();
            } else {
                note(session()->peerName() + " wants a rematch: press REMATCH");
            }
            break;
        default: refuse(messageName(typeOf(m)), "it has no place in a match"); break;
    }
}

// Used on shots received and, in released(), on this player's own, so a pull that this check would
// turn away is not sent in the first place.
bool OnlineMatch::shotAcceptable(const Shot& s, std::string& why) const {
    if (s.disc >= kDiscsPerSide) {
        why = "there is no disc " + std::to_string(s.disc);
        return false;
    }
    const QuantisedPull pull{s.pullX, s.pullY};
    if (!pullWithin(pull, G::maxDistance)) {
        why = "it is stronger than the rules allow";
        return false;
    }
    // Back from quantised units to world units: 300 by 400 units is 500 units long before the
    // division. The lower limit leaves one unit of room for what rounding took off.
    const double length = std::hypot(static_cast<double>(s.pullX), static_cast<double>(s.pullY)) / kPullUnitsPerWorldUnit;
    if (length < kShortestPull) {
        why = "it is too short to be a shot";
        return false;
    }
    return true;
}

uint32_t OnlineMatch::currentTurn() const {
    // A rejoined scene goes on from its resume point's turn: what comes for it meanwhile is current.
    if (turn_ == 0 && pendingSnapshot_ && pendingSnapshot_->turn > 0) return pendingSnapshot_->turn - 1;
    return turn_;
}

// Takes a shot for the turn being aimed or the one after it, since the other machine may be a
// little ahead. With turn 4 aiming, 4 and 5 can be kept, while 3 and 6 are refused. Nothing is
// played here; tryPlayShot() does that when the shot's frame comes.
void OnlineMatch::onShot(const Shot& s) {
    const uint32_t cur = currentTurn();
    const std::string turnText = "turn " + std::to_string(s.turn);
    Log::line("online: shot turn ", s.turn, " frame ", s.frame, " received ns=", steadyNs());
    // The same shot again (sent again after a reconnection) is nothing new.
    if (auto it = remoteShots_.find(s.turn); it != remoteShots_.end() && it->second == s) return;
    if (ownShot_ && *ownShot_ == s) return;
    if (over_) return refuse("SHOT", "the match is over");
    if (s.turn < cur || (s.turn == cur && !aimPhase_)) return refuse("SHOT", turnText + " is over");
    if (s.turn > cur + 1) return refuse("SHOT", turnText + " has not begun");
    // The identical shot has already returned above, so this is a different one, and the first
    // stands.
    if (remoteShots_.count(s.turn)) return refuse("SHOT", "a second shot in " + turnText);
    if (remoteTimeouts_.count(s.turn)) return refuse("SHOT", turnText + " already ran out");
    std::string why;
    if (!shotAcceptable(s, why)) return refuse("SHOT", why);
    // A shot for the next turn cannot be tested for its mover yet; turnStarted() does that when
    // the turn begins.
    if (s.turn == cur && localMover()) {
        // This player's own turn: only the host tells it its shot, right after a rejoin.
        if (session()->role() == Role::Join && s.turn == resumedTurn_ && !ownShot_) {
            ownShot_ = s;
            // Kept in the memory as well, so that another broken connection and reload would not
            // lose it.
            Online::memory().ownShot = s;
            return;
        }
        return refuse("SHOT", turnText + " is not theirs");
    }
    remoteShots_[s.turn] = s;  // a turn not begun here yet is checked when it begins
}

// Accepts the same turns as onShot(). A turn holds a shot or a timeout, not both, and the first to
// arrive stands. The note alone ends nothing: clocksMayRun() reads it when this machine's clock
// reaches the turn's end.
void OnlineMatch::onTimeout(const Timeout& t) {
    const uint32_t cur = currentTurn();
    const std::string turnText = "turn " + std::to_string(t.turn);
    if (remoteTimeouts_.count(t.turn)) return;
    if (over_) return refuse("TIMEOUT", "the match is over");
    if (t.turn < cur || (t.turn == cur && !aimPhase_)) return refuse("TIMEOUT", turnText + " is over");
    if (t.turn > cur + 1) return refuse("TIMEOUT", turnText + " has not begun");
    if (remoteShots_.count(t.turn)) return refuse("TIMEOUT", turnText + " already has a shot");
    if (t.turn == cur && localMover()) return refuse("TIMEOUT", turnText + " is not theirs");
    remoteTimeouts_.insert(t.turn);
}

void OnlineMatch::onHash(const Hash& h) {
    const uint32_t cur = currentTurn();
    // A turn's hash is sent when the next turn begins, or at the end of the match, so turn 0 has
    // none. One turn ahead is allowed because the other machine may get there first.
    if (h.turn == 0 || h.turn > cur + 1) return refuse("HASH", "turn " + std::to_string(h.turn) + " is not played yet");
    if (auto it = remoteHashes_.find(h.turn); it != remoteHashes_.end()) {
        // The first hash stays. Replacing it could undo a comparison that has already let a turn
        // go on.
        if (it->second != h.hash) refuse("HASH", "a second hash for turn " + std::to_string(h.turn));
        return;
    }
    remoteHashes_[h.turn] = h.hash;
    logHash("theirs", h.turn, h.hash);
    compareHashes(h.turn);
}

void OnlineMatch::onResync(const Resync& r) {
    const uint32_t cur = currentTurn();
    const Snapshot& s = r.snapshot;
    if (over_) return refuse("RESYNC", "the match is over");
    // With turn 4 aiming, a snapshot of turn 4 or 5 fits. An older one would take back a turn
    // already played, and so would one for turn 4 once its shot is under way.
    if (s.turn < cur || (s.turn == cur && !aimPhase_) || s.turn > cur + 1)
        return refuse("RESYNC", "turn " + std::to_string(s.turn) + " is not the next one to start here");
    MatchMemory& memory = Online::memory();
    // The joiner's own count, kept in step with the host's because the host counts each one it
    // sends. It lives in the memory so that a scene reload does not reset it.
    ++memory.resyncs;
    session()->notice("resync " + std::to_string(memory.resyncs) + " of 3, from the host's table at turn " +
                      std::to_string(s.turn));
    if (memory.resyncs >= 3) {
        session()->notice("the match is void: the two machines disagreed three times");
        if (GlobalGameManager* g = ggm()) g->endEarly(-1);
        return;
    }
    // A snapshot of the next turn waits here until turnStarted() reaches that turn.
    pendingSnapshot_ = s;
    if (s.turn == turn_) tryPlayShot();  // applied there, in this turn's aiming
}

// ---- the table -----------------------------------------------------------------------

void OnlineMatch::restAndRebuild() {
    PhysicsWorld& world = Engine::current().physics();
    world.syncTransforms();
    for (GameObject* p : pieces()) {
        if (!p) continue;
        if (auto* rb = p->getComponent<RigidBody>()) {
            rb->setVelocity(glm::vec3(0.0f));
            rb->setAngularVelocity(0.0f);
        }
        // The angle the table shows, in [0, 360), is the one the body gets: the same on both machines.
        p->transform().setEulerAngles(p->transform().eulerAngles());
    }
    // Comes last, when the speeds are zero and the angles are normalised.
    world.rebuildAtRest();
}

Snapshot OnlineMatch::snapshot() const {
    Snapshot s;
    s.turn = turn_;
    s.sideToMove = mover_;
    // The score travels in 16 bits, so it is clamped before the cast and not wrapped round.
    s.score = {static_cast<uint16_t>(std::clamp(G::playerGoals, 0, 65535)),
               static_cast<uint16_t>(std::clamp(G::opponentGoals, 0, 65535))};
    const GlobalGameManager* g = ggm();
    const int64_t frames = g ? g->linkedFrames() : 0;
    // The linked frames count 60 to the second: a gameTimer of 120 with 1800 frames gone leaves 90
    // seconds. applySnapshot() takes the clock from counter 0 and not from this value.
    s.matchSecondsLeft = g ? std::max(0.0f, g->gameTimer - static_cast<float>(frames) / 60.0f) : 0.0f;
    s.shotSecondsLeft = g ? std::max(0.0f, mover_ == 0 ? g->p1ShootTime : g->p2ShootTime) : 0.0f;
    const std::vector<GameObject*> all = pieces();
    const std::array<int32_t, 2> kick = packKickOff(G::kickOff, all);
    // The order is shared with applySnapshot(), which reads these by index. A counter added here
    // needs its place there and in kCounters.
    s.counters = {static_cast<int32_t>(frames), G::playerPasses, G::playerShoots, G::playerShootToGate,
                  G::opponentPasses, G::opponentShoots, G::opponentShootToGate, kick[0], kick[1]};
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i]) continue;
        const RigidBody* rb = all[i]->getComponent<RigidBody>();
        const b2Body* body = rb ? rb->body() : nullptr;
        const glm::vec3 p = all[i]->transform().position();
        // The body's position comes before the transform's because stateHash() uses the body too;
        // the transform serves a piece without one.
        const b2Vec2 at = body ? body->GetPosition() : b2Vec2(p.x, p.y);
        s.bodies.push_back({static_cast<uint16_t>(i), at.x, at.y, all[i]->transform().eulerAngles().z});
    }
    return s;
}

// Tests the whole snapshot before it writes anything, so a refused one leaves score, clock and
// pieces as they were. After that it puts in the score and the turn, then the pieces, and makes
// this turn count as agreed.
void OnlineMatch::applySnapshot(const Snapshot& s) {
    GlobalGameManager* g = ggm();
    const std::vector<GameObject*> all = pieces();
    // The host's, but from the wire all the same: a table that cannot be ours is not taken.
    bool fits = g && s.counters.size() >= kCounters && s.bodies.size() == all.size() && s.counters[0] >= 0 &&
                s.counters[0] <= static_cast<int64_t>(g->gameTimer) * 60 && s.score[0] <= 99 && s.score[1] <= 99;
    for (size_t i = 0; fits && i < s.bodies.size(); ++i) {
        const BodyState& b = s.bodies[i];
        // The id must equal the index, so the order of pieces() is kept and no piece is named
        // twice. A nan fails these comparisons and is refused as well.
        fits = b.id == i && all[i] && std::abs(b.x) <= 40.0f && std::abs(b.y) <= 30.0f && b.angle >= 0.0f && b.angle < 360.0f;
    }
    for (size_t i = 1; fits && i < kStatistics; ++i) fits = s.counters[i] >= 0 && s.counters[i] <= 100000;
    // Unpacked after the size test has passed, since it reads counters 7 and 8.
    const std::optional<KickOff> kick =
        fits ? unpackKickOff(s.counters[kStatistics], s.counters[kStatistics + 1], all) : std::nullopt;
    if (!fits || !kick) {
        refuse(session()->role() == Role::Join ? "snapshot" : "RESYNC", "it does not describe this match's table");
        return;
    }
    G::playerGoals = s.score[0];
    G::opponentGoals = s.score[1];
    G::playerPasses = s.counters[1];
    G::playerShoots = s.counters[2];
    G::playerShootToGate = s.counters[3];
    G::opponentPasses = s.counters[4];
    G::opponentShoots = s.counters[5];
    G::opponentShootToGate = s.counters[6];
    G::kickOff = *kick;
    // Odd rounds belong to side 0, the same reading turnStarted() uses to find the mover.
    G::round = s.sideToMove == 0 ? 1 : 2;
    G::goalHappened = false;
    G::shootHappened = false;
    g->setLinkedFrames(s.counters[0]);
    g->giveTurn();
    turn_ = s.turn;
    mover_ = s.sideToMove;
    for (size_t i = 0; i < all.size(); ++i) {
        Transform& t = all[i]->transform();
        // A snapshot is flat, so the depth stays as the scene has it, and so do the other two
        // angles below.
        t.setPosition({s.bodies[i].x, s.bodies[i].y, t.position().z});
        const glm::vec3 e = t.eulerAngles();
        t.setEulerAngles({e.x, e.y, s.bodies[i].angle});
    }
    restAndRebuild();
    // Read after the clock was set, because play() adds the shot's frame to this base.
    turnStartFrames_ = g->linkedFrames();
    turnFrames_ = 0;
    // Both sides now start from the same numbers, so confirmed() lets the turn go on without
    // hashes.
    resyncedTurn_ = turn_;
    // Taken anew, because the one from turnStarted() still shows the table before the correction.
    turnSnapshot_ = snapshot();
}

bool OnlineMatch::aimGuideShared() const {
    const OnlineSession* s = session();
    return s && s->settings().aimGuide;
}

// Boils the table down to one number that can be compared but not measured: a tiny difference
// counts as much as a big one. Both machines must add the same values in the same order. At a
// turn's start the speeds are already zero; finished() does not put the table to rest first, so
// there they may count.
uint64_t OnlineMatch::stateHash() const {
    StateHash h;
    // turnStarted() has already raised turn_ here, so the hash it sends for turn 4 contains the
    // number 5. The other side does likewise, so the two still match.
    h.add(turn_);
    h.add(static_cast<uint32_t>(mover_));
    for (GameObject* p : pieces()) {
        const RigidBody* rb = p ? p->getComponent<RigidBody>() : nullptr;
        const b2Body* body = rb ? rb->body() : nullptr;
        if (!body) {
            // A marker holds the place of a missing body, so that a gap at another piece gives
            // another hash.
            h.add(uint32_t{0xFFFFFFFFu});
            continue;
        }
        const b2Vec2 at = body->GetPosition(), v = body->GetLinearVelocity();
        h.add(at.x);
        h.add(at.y);
        h.add(p->transform().eulerAngles().z);
        h.add(body->GetAngle());
        h.add(v.x);
        h.add(v.y);
        h.add(body->GetAngularVelocity());
    }
    if (const GlobalGameManager* g = ggm()) {
        h.add(static_cast<uint64_t>(g->linkedFrames()));
        h.add(g->p1TimeBarCurrentScale);
        h.add(g->p2TimeBarCurrentScale);
    }
    for (int v : {G::playerGoals, G::opponentGoals, G::playerPasses, G::playerShoots, G::playerShootToGate,
                  G::opponentPasses, G::opponentShoots, G::opponentShootToGate, G::round})
        h.add(static_cast<int32_t>(v));
    for (int32_t v : packKickOff(G::kickOff, pieces())) h.add(v);
    return h.value();
}

void OnlineMatch::logHash(const char* what, uint32_t turn, uint64_t hash) const {
    char text[32];
    // Sixteen digits with leading zeros, so the two machines' logs line up: 255 prints as
    // 00000000000000ff.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    Log::line("online: hash ", what, " turn ", turn, " ", text);
}

// ---- the turns -----------------------------------------------------------------------

void OnlineMatch::turnStarted() {
    if (over_ || !enabled()) return;
    OnlineSession* s = session();
    GlobalGameManager* g = ggm();
    MatchMemory& memory = Online::memory();
    // Zero means a fresh scene: no turn was played in it, so there is no timeout or hash to send
    // for one.
    const uint32_t prev = turn_;
    // This player's turn ran out: the other machine waits to hear so.
    if (prev > 0 && aimPhase_ && localMover() && !ownShot_) s->send(Timeout{prev});
    turn_ = prev + 1;
    mover_ = G::round % 2 == 1 ? 0 : 1;
    aimPhase_ = true;
    ownShot_.reset();
    // Before the hash and the snapshot below, so both describe the table at rest.
    restAndRebuild();
    // The pieces must stand still while a player aims, however long each machine waits. play()
    // lets go again.
    Engine::current().holdPhysics(true);
    Engine::current().resetPhysicsClock();
    turnStartFrames_ = g->linkedFrames();
    turnFrames_ = 0;
    if (s->role() == Role::Join && testNudges().count(turn_)) {
        // Tests only: this joiner's table moves a hair off the host's, as a faulty machine's would.
        if (GameObject* ball = GameObject::findWithTag(tag::Ball)) {
            const glm::vec3 p = ball->transform().position();
            ball->transform().setPosition({p.x + 0.01f, p.y, p.z});
            restAndRebuild();
        }
    }
    if (prev > 0) {
        const uint64_t h = stateHash();
        // Kept as well as sent: confirmed() needs this side's hash next to the other's.
        localHashes_[prev] = h;
        s->send(Hash{prev, h});
        logHash("ours", prev, h);
    }
    turnSnapshot_ = snapshot();
    // In a fresh scene the numbers need not match: turn_ is 1 here while the resume point may say
    // turn 7, and applySnapshot() then sets turn_ to 7.
    if (pendingSnapshot_ && (pendingSnapshot_->turn == turn_ || prev == 0)) {
        // A resync for this turn, or (a fresh scene) the rejoin's resume point.
        const Snapshot snap = *pendingSnapshot_;
        // Copied and cleared before use, so a snapshot that gets refused is not tried again, and
        // currentTurn() goes by turn_ from now on.
        pendingSnapshot_.reset();
        applySnapshot(snap);
        if (prev == 0 && localMover()) {
            // Marks the turn for which onShot() accepts the player's own shot back from the host.
            resumedTurn_ = turn_;
            if (auto it = remoteShots_.find(turn_); it != remoteShots_.end()) {
                // The host had this player's shot of the turn and tells it back: it is played again.
                ownShot_ = it->second;
                remoteShots_.erase(it);
            } else if (memory.ownShot && memory.ownShot->turn == turn_) {
                ownShot_ = memory.ownShot;  // made before the connection broke: played again, and sent again
                // The host may not have got it before the break. If it did, its onShot() finds the
                // equal shot and drops this one quietly.
                s->send(*ownShot_);
            }
            if (ownShot_) memory.ownShot = ownShot_;
        } else if (prev == 0) {
            resumedTurn_ = turn_;
        }
    }
    // This player's last shot is kept until the other side's hash of its turn shows it was played
    // there: one lost on the way with a broken connection is played and sent again on rejoining.
    if (ownShot_) {
        memory.ownShot = ownShot_;
    } else if (memory.ownShot &&
               (prev == 0 || memory.ownShot->turn >= turn_ || remoteHashes_.count(memory.ownShot->turn))) {
        memory.ownShot.reset();
    }
    // What came for this turn before it began here, from the side that does not move in it.
    if (localMover()) {
        if (remoteShots_.erase(turn_)) refuse("SHOT", "turn " + std::to_string(turn_) + " is not theirs");
        if (remoteTimeouts_.erase(turn_)) refuse("TIMEOUT", "turn " + std::to_string(turn_) + " is not theirs");
    }
    // Keeps the last few turns for late comparisons: at turn 10 those below 6 go. The 4 is added
    // on the left because turn_ - 4 would wrap round in the first turns.
    for (auto* m : {&localHashes_, &remoteHashes_}) std::erase_if(*m, [&](const auto& kv) { return kv.first + 4 < turn_; });
    std::erase_if(remoteShots_, [&](const auto& kv) { return kv.first < turn_; });
    std::erase_if(remoteTimeouts_, [&](uint32_t t) { return t < turn_; });
    // No shot has been made in this turn yet; released() and play() set the point again with the
    // shot in it.
    if (s->role() == Role::Host) s->setResumePoint(turnSnapshot_, {});
    if (s->role() == Role::Join) Engine::current().settings().setInt(key::OnlineRejoinTurn, static_cast<int>(turn_));
    // Comes last because a mismatch makes the host send turnSnapshot_, which has to be the one of
    // this turn. The other side's hash may have been here for a while.
    if (prev > 0) compareHashes(prev);
}

// Turns the player's release into a shot that is stored and sent, but not played here.
// tryPlayShot() plays it once the tables are agreed, so the mover waits for that like the other
// side does. A second release in the turn is ignored.
void OnlineMatch::released(int side, int disc, glm::vec2 pull) {
    if (over_ || frozen_ || !aimPhase_ || side != localSide_ || !localMover() || ownShot_) return;
    // Rounded before use, because this machine must play the very pull the message carries and not
    // the finer one the player drew.
    const std::optional<QuantisedPull> q = quantisePull(pull.x, pull.y, G::maxDistance);
    if (!q || disc < 0 || disc >= kDiscsPerSide) return;
    const Shot shot{turn_, static_cast<uint32_t>(turnFrames_), static_cast<uint8_t>(disc), q->x, q->y};
    std::string why;
    if (!shotAcceptable(shot, why)) return;
    ownShot_ = shot;
    Online::memory().ownShot = shot;
    session()->send(shot);
    // Should the joiner drop out now, the resume point has the table and this shot, so it can
    // follow the turn.
    if (session()->role() == Role::Host) session()->setResumePoint(turnSnapshot_, {shot});
    Log::line("online: shot turn ", shot.turn, " frame ", shot.frame, " released ns=", steadyNs());
}

// Starts the turn's shot when everything it needs is here. It runs each frame and as soon as a
// resync comes in for this turn; once play() has ended the aiming, further calls return at the
// first test.
void OnlineMatch::tryPlayShot() {
    if (!aimPhase_ || frozen_ || over_) return;
    // The correction goes first: a shot played from the old table would part the two machines
    // again.
    if (pendingSnapshot_ && pendingSnapshot_->turn == turn_) {
        const Snapshot snap = *pendingSnapshot_;
        pendingSnapshot_.reset();
        applySnapshot(snap);
    }
    if (!confirmed(turn_)) return;
    const Shot* shot = nullptr;
    if (localMover()) {
        if (ownShot_) shot = &*ownShot_;
    } else if (auto it = remoteShots_.find(turn_); it != remoteShots_.end()) {
        shot = &it->second;
    }
    // The shot waits for its own frame: one of frame 200 that arrives at frame 150 starts 50
    // counted frames later.
    if (!shot || static_cast<int64_t>(shot->frame) > turnFrames_) return;
    play(*shot);
}

void OnlineMatch::play(const Shot& shot) {
    const std::vector<GameObject*> all = pieces();
    // The disc number counts within a side: disc 3 of side 1 is entry 8. shotAcceptable() has kept
    // it below five.
    GameObject* unit = all[mover_ * kDiscsPerSide + shot.disc];
    auto* pc = unit ? unit->getComponent<playerController>() : nullptr;
    const std::optional<PullVector> pull = dequantisePull({shot.pullX, shot.pullY}, G::maxDistance);
    if (!pc || !pull) return;
    // At the shot's frame of the turn: until now the table stood still and only the clocks ran.
    ggm()->setLinkedFrames(turnStartFrames_ + shot.frame);
    ggm()->drainShotClock(shot.frame);
    // This machine may have run on while the shot was travelling. At frame 230, a shot of frame
    // 200 takes the count back to 200, and the match clock with it, so both sides play it at the
    // same moment.
    turnFrames_ = shot.frame;
    Engine::current().holdPhysics(false);
    Engine::current().resetPhysicsClock();
    // The aiming ends before the pull is played. From here a further release is ignored, and a
    // different shot or a timeout for this turn is refused as over.
    aimPhase_ = false;
    pc->playPull({pull->x, pull->y});
    // Covers the joiner's shots too, which released() on the host does not see.
    if (session()->role() == Role::Host) session()->setResumePoint(turnSnapshot_, {shot});
    Log::line("online: shot turn ", shot.turn, " frame ", shot.frame, " played ns=", steadyNs());
}

void OnlineMatch::finished() {
    if (over_ || !enabled()) return;
    OnlineSession* s = session();
    GlobalGameManager* g = ggm();
    // The whistle ended this player's turn before a shot.
    if (aimPhase_ && localMover() && !ownShot_) s->send(Timeout{turn_});
    aimPhase_ = false;
    over_ = true;
    // A match can end while it waits for a player who is away; time has to run again for what
    // follows on the screen.
    if (frozen_) {
        frozen_ = false;
        Time::setTimeScale(1.0f);
    }
    const uint64_t h = stateHash();
    // Filed under turn_ itself, as no further turn begins. update() waits for the other side's
    // hash of the same number to settle the match.
    localHashes_[turn_] = h;
    s->send(Hash{turn_, h});
    logHash("final", turn_, h);
    MatchMemory& memory = Online::memory();
    memory.ended = g->endedBy();
    memory.endedAt = Time::realtimeSinceStartup();
    s->setMatchOver(true);
    Log::line("online: bytes sent ", s->bytesSent(), " received ", s->bytesReceived());
    SettingsStore& store = Engine::current().settings();
    const int mine = localSide_ == 0 ? G::playerGoals : G::opponentGoals;
    const int theirs = localSide_ == 0 ? G::opponentGoals : G::playerGoals;
    const std::string winner = g->winnerName();
    // A forfeit goes by the named winner, whatever the goals say, and a whistle by the score. A
    // 2:2 draw, a void match and a superseded one add to the matches played but to neither wins
    // nor losses.
    const bool won = memory.ended == "forfeit" ? winner == (localSide_ == 0 ? G::player1Name : G::player2Name)
                                               : memory.ended == "whistle" && mine > theirs;
    const bool lost = memory.ended == "forfeit" ? !won : memory.ended == "whistle" && mine < theirs;
    store.transaction([&] {
        store.addInt(key::OnlineMatches, 1);
        if (won) store.addInt(key::OnlineWins, 1);
        if (lost) store.addInt(key::OnlineLosses, 1);
        // The match is over, so the note that keepForRejoin() left has to go, or it would point to
        // a game that has ended.
        if (s->role() == Role::Join) {
            store.deleteKey(key::OnlineRejoin);
            store.deleteKey(key::OnlineRejoinTurn);
        }
    });
    if (memory.ended == "forfeit") note(won ? "Won by forfeit" : "Lost by forfeit");
    if (memory.ended == "void") note("Void match: the two machines disagreed");
    if (memory.ended == "superseded") note("This match goes on in another window");
}

void OnlineMatch::endForfeit(int winnerSide) {
    if (GlobalGameManager* g = ggm()) g->endEarly(winnerSide);
}

// ---- what the player sees ------------------------------------------------------------

void OnlineMatch::updateFreeze() {
    // A turn that waits for the other player stands still while they are away; one whose input
    // is all here plays on (its end may well be the final whistle).
    const bool inputHere = !localMover() && confirmed(turn_) &&
                           (remoteShots_.count(turn_) || remoteTimeouts_.count(turn_));
    // A shot already rolling is not stopped, since it needs nothing more from the player who is
    // away.
    const bool freeze = away_ && aimPhase_ && !over_ && !inputHere;
    if (freeze == frozen_) return;
    frozen_ = freeze;
    Time::setTimeScale(frozen_ ? 0.0f : 1.0f);
}

void OnlineMatch::updatePanels() {
    OnlineSession* s = session();
    // Negative means that no reaction is on show.
    if (reactionShownUntil_ >= 0 && Time::realtimeSinceStartup() >= reactionShownUntil_) {
        reactionShownUntil_ = -1.0;
        show(reactionText, false);
    }
    const bool awayShown = away_ && !over_;
    show(awayPanel, awayShown);
    if (awayShown) {
        // This can fall below zero before the session reports that the grace is over; clockText()
        // then shows 0:00.
        const double left = Online::graceSeconds() - s->awaySeconds(Time::realtimeSinceStartup());
        setLabel(awayText, "Connection lost: waiting for " + s->peerName() + "... " + clockText(left));
    }
}

// Opens the panel, or closes it if it is open. No clock stops here: the turn runs on behind it.
void OnlineMatch::pauseAsked() {
    if (over_) return;
    GameObject* p = leavePanel.get();
    show(leavePanel, !(p && p->activeSelf()));
}

void OnlineMatch::confirmLeave() {
    show(leavePanel, false);
    if (over_) return;
    // The other side is told before the match ends here. Its handleMessage() then gives it the
    // win, as the next line does on this side.
    session()->send(Forfeit{});
    endForfeit(1 - localSide_);
}

void OnlineMatch::cancelLeave() { show(leavePanel, false); }

void OnlineMatch::rematchAsked() {
    if (!over_ || rematchAsked_ || peerLeft_ || !session()->connected()) return;
    // The lobby's room ends with its match (and the referee rates that one): another match is
    // another QUICK MATCH or invite.
    if (session()->options().address == Online::kLobbyAddress) {
        note("For another match through the lobby, go back to ONLINE.");
        return;
    }
    rematchAsked_ = true;
    // With an offer already in, the answer is an accept and the rematch is on; otherwise the offer
    // waits for handleMessage() to see a reply.
    session()->send(rematchOffered_ ? Message{RematchAccept{}} : Message{RematchOffer{}});
    if (rematchOffered_)
        rematchAgreed();
    else
        note("Waiting for " + session()->peerName() + " to accept the rematch...");
}

void OnlineMatch::rematchAgreed() {
    note("Rematch!");
    // The host deals it (the joiner's WELCOME follows); the joiner takes it when it comes.
    if (session()->role() == Role::Host) session()->startRematch();
}

void OnlineMatch::note(const std::string& text) {
    setLabel(endNote, text);
    // An empty text hides the note.
    show(endNote, !text.empty());
}

void OnlineMatch::react(int index) {
    const double now = Time::realtimeSinceStartup();
    // The index is tested before it is narrowed to a byte, and a reaction less than three seconds
    // after the last is dropped, not queued.
    if (index < 0 || index >= kReactionCount || now - lastReactionSent_ < 3.0 || !session()->connected()) return;
    lastReactionSent_ = now;
    session()->send(Reaction{static_cast<uint8_t>(index)});
}

void OnlineMatch::toggleMute() {
    muted_ = !muted_;
    // Takes away what is on show now; handleMessage() holds back later ones while muted_ is set.
    if (muted_) show(reactionText, false);
    setLabel(muteButton, (muted_ ? "UNMUTE " : "MUTE ") + session()->peerName());
}

void OnlineMatch::leaveAsked() {
    Online::stop();
    // With the run values gone, the player's own choices count again in the menu.
    Engine::current().settings().clearRunValues();
    Engine::current().loadScene(scene::Menu);
}

std::string OnlineMatch::report() const {
    const OnlineSession* s = session();
    if (!s) return {};
    const GlobalGameManager* g = ggm();
    // A match still running reports "none". The whole line reads like "online=join peer=Blue_Fox
    // resyncs=1 ended=whistle".
    const std::string ended = g && !g->endedBy().empty() ? g->endedBy() : "none";
    return std::string("online=") + roleName(s->role()) + " peer=" + closingWord(s->peerName()) +
           " resyncs=" + std::to_string(Online::memory().resyncs) + " ended=" + ended;
}

}  // namespace fb::online
