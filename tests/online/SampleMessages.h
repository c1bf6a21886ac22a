/*
 * Builds fixed messages by value, with nothing random or shared, so each call gives equal
 * contents. everyMessage gathers them, reusing longestHello and placing fullSnapshot both inside a
 * Welcome and in a Resync.
 */
#pragma once
// Valid online messages with every field set and every list as full as allowed, for the codec
// tests and the decoder's fuzz test to start from.
#include <cmath>
#include <vector>

#include "online/Messages.h"

namespace fb::online {

inline Snapshot fullSnapshot() {
    Snapshot s;
    s.turn = 41;
    s.sideToMove = 1;
    s.score = {3, 10};
    s.matchSecondsLeft = 97.25f;
    s.shotSecondsLeft = 4.5f;
    // Starts below zero (-7, 993, 1993, ...), so the sign has to survive as well; the cast comes
    // before the subtraction because size_t would wrap.
    for (size_t i = 0; i < kMaxSnapshotCounters; ++i) s.counters.push_back(static_cast<int32_t>(i * 1000) - 7);
    for (size_t i = 0; i < kMaxSnapshotBodies; ++i)
        s.bodies.push_back({static_cast<uint16_t>(i * 3), -15.3f + i, 7.8f - i * 0.5f, std::nextafter(3.14159f, 4.0f)});
    return s;
}

inline Hello longestHello() {
    Hello h;
    h.buildId = std::string(kMaxBuildIdBytes, 'b');
    h.matchCode = "K7M2PQ";
    // The cast keeps the low eight bits, so values past 0xFF would wrap to 0x00.
    for (size_t i = 0; i < kSessionTokenBytes; ++i) h.sessionToken[i] = static_cast<uint8_t>(0xF0 + i);
    h.playerName = "Zoë ⚽ ";  // 2- and 3-byte characters
    while (h.playerName.size() + 2 <= kMaxPlayerNameBytes) h.playerName += "é";
    // Two-byte steps can leave one byte free. The start takes 9 bytes, so a limit of 24 would stop
    // at 23, and this fills it without splitting a character.
    if (h.playerName.size() < kMaxPlayerNameBytes) h.playerName += 'x';
    h.lastTurnSeen = 12;
    h.choice = SideChoice{31, 4, true};
    return h;
}

inline std::vector<Message> everyMessage() {
    Welcome resumed;
    resumed.side = 0;
    resumed.settings = {{31, 0}, {4, 2}, 3, 0xDEADBEEF};
    resumed.resume = fullSnapshot();
    resumed.hostName = std::string(kMaxPlayerNameBytes, 'h');
    // Welcome appears with and without a snapshot to resume, and Resync with a full and a default
    // one.
    return {
        longestHello(),
        Welcome{1, {{2, 9}, {0, 1}, 0, 7, true}, std::nullopt, "Ann"},
        resumed,
        Shot{7, 95, 4, -3072, 1536},
        Timeout{8},
        Hash{9, 0x0123456789ABCDEFULL},
        Resync{fullSnapshot()},
        Resync{Snapshot{}},
        Reaction{5},
        RematchOffer{},
        RematchAccept{},
        Forfeit{},
        Bye{},
        Superseded{},
        Refused{RefuseReason::WrongCode, ""},
        Refused{RefuseReason::WrongBuild, std::string(kMaxBuildIdBytes, 'v')},
        Refused{RefuseReason::Malformed, ""},
    };
}

}  // namespace fb::online
