#pragma once

namespace fb {
/// "Online-c#": a match against a player on another machine. HOST shows where this machine can be
/// reached and a match code and waits; JOIN lists the hosts on the network and takes an address
/// and a code.
void buildOnlineScene();
}  // namespace fb
