#pragma once
// A match whose other player is on another machine. The match controller, the shot input, the
// pause keys and the bot ask the link what they may do and tell it what happened; the online
// match (online/OnlineMatch) is the one link, installed in MatchState::link (read as GlobalGameManager::link) for as long as
// its match scene runs. Without a link the match is played on this machine alone.
#include <string>

#include <glm/glm.hpp>

namespace fb {

class MatchLink {
public:
    virtual ~MatchLink() = default;

    /// Whether the player of `side` (0 the first side, 1 the second) sits at this machine.
    virtual bool playsHere(int side) const = 0;
    /// Asked by the controller once a frame before it runs its clocks: false holds both clocks
    /// (and whatever they would decide) for this frame.
    virtual bool clocksMayRun() = 0;
    /// A turn has just been handed over; `round` tells whose it is (odd: the first side's).
    virtual void turnStarted() = 0;
    /// The local player let go of a drag on disc `disc` (0 to 4) of `side`, the pointer `pull`
    /// world units from the disc's centre. The link decides when (and whether) it is played.
    virtual void released(int side, int disc, glm::vec2 pull) = 0;
    /// The match has just ended (the final whistle, the goal limit, a forfeit or a void match).
    virtual void finished() = 0;
    /// The pause key or button: an online match does not stop for one player.
    virtual void pauseAsked() = 0;
    /// The end panel's RESTART (a rematch, which both players must accept) and MENU.
    virtual void rematchAsked() = 0;
    virtual void leaveAsked() = 0;
    /// Both players chose the aim guide for every match (it shows for neither otherwise).
    virtual bool aimGuideShared() const = 0;
    /// What the closing line adds for this match, e.g. "online=host peer=Ann resyncs=0 ended=whistle".
    virtual std::string report() const = 0;
};

}  // namespace fb
