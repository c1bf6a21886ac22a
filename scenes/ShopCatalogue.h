#pragma once
// What the shops sell and for how much: every team and formation that the tables lock, priced
// cheap to dear by strength (shot power counts double, then shot time and aim). Packs give 200,
// 500 and 2500 coins, so the cheapest team is half a small pack and the dearest about a big one.
#include <array>

namespace fb::shop {

struct Offer {
    int index;  // team or formation number
    int price;  // coins
};

/// Locked teams, in the order the team shop shows them (cheap to dear).
constexpr std::array<Offer, 12> teams{{
    {31, 100},   // power 4, time 3, aim 5
    {2, 150},    // 4, 8, 2
    {9, 150},    // 5, 6, 2
    {11, 150},   // 5, 6, 2
    {21, 150},   // 5, 6, 2
    {29, 150},   // 5, 6, 2
    {10, 200},   // 3, 9, 5
    {6, 250},    // 5, 7, 4
    {0, 300},    // 7, 5, 3
    {27, 300},   // 4, 9, 5
    {14, 400},   // 9, 3, 2
    {3, 750},    // 9, 7, 8: the strongest team of all
}};

/// Locked formations (formation 0 is free).
constexpr std::array<Offer, 4> formations{{{1, 100}, {2, 150}, {3, 200}, {4, 300}}};

}  // namespace fb::shop
