#pragma once
// Every sound of the game, synthesised on first use and shared afterwards (mono, 44.1 kHz); a
// match's sounds are shared only while a scene holds them.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace fb::GameSounds {

using ClipPtr = std::shared_ptr<AudioClip>;

/// Kick-off: one referee blast, about 0.9 s at 2.8 kHz with the pea trill.
ClipPtr startWhistle();
/// Full time: short, short, long blasts, about 2 s.
ClipPtr finishWhistle();
/// Two goal stings: [0] a rising horn fanfare, [1] a "ding-dong" chime.
std::vector<ClipPtr> goalSounds();
/// Two crowd roars after a goal, about 3 s each.
std::vector<ClipPtr> goalCheers();
/// Three rhythmic crowd chants, 4.3-5 s each, quieter than the cheers.
std::vector<ClipPtr> crowdChants();
/// Disc against disc or the board: a short wooden knock.
ClipPtr discHit();
/// Disc against the ball: lighter and higher than discHit().
ClipPtr ballHit();
/// Ball against a goal post: a metallic tink with a short ring.
ClipPtr postHit();
/// Button press.
ClipPtr click();
/// Coins earned or spent.
ClipPtr coins();
/// A purchase: a till's latch, its "ka-ching" bell and coins dropping, about 0.9 s.
ClipPtr checkout();
/// Background loop, 32 s (16 bars at 120 bpm in G major); starts and ends in silence so it loops cleanly.
ClipPtr music();

}  // namespace fb::GameSounds
