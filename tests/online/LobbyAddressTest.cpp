// Where the game may reach a lobby (wss:// anywhere, checked; ws:// to this machine only) and the
// JSON of the lobby's answers, which come from outside and are read with care.
#include <gtest/gtest.h>

#include "online/Json.h"
#include "online/Lobby.h"

namespace fb::online {
namespace {

// A result has three outcomes: an address, a refusal with an error text, or neither for an empty
// URL. The table covers the first two, and the lines after the loop cover the third.
TEST(LobbyAddress, SecureAnywherePlainOnlyToThisMachineAndNothingButAHostAndPort) {
    struct Case {
        const char* url;
        const char* ws;    // the address used; null: refused
        const char* http;
    } const cases[] = {
        {"wss://lobby.example.org", "wss://lobby.example.org:443", "https://lobby.example.org:443"},
        {"wss://lobby.example.org:8443/", "wss://lobby.example.org:8443", "https://lobby.example.org:8443"},
        {"ws://127.0.0.1:2567", "ws://127.0.0.1:2567", "http://127.0.0.1:2567"},
        {"ws://127.8.9.10:2567", "ws://127.8.9.10:2567", "http://127.8.9.10:2567"},
        {"ws://localhost:2567", "ws://localhost:2567", "http://localhost:2567"},
        {"ws://[::1]:2567", "ws://[::1]:2567", "http://[::1]:2567"},
        {"ws://192.168.1.20:2567", nullptr, nullptr},     // plain text across a network
        {"ws://lobby.example.org", nullptr, nullptr},
        {"ws://127.0.0.1.example.org", nullptr, nullptr}, // a name that only starts like loopback
        {"http://127.0.0.1:2567", nullptr, nullptr},
        {"wss://user:pw@lobby.example.org", nullptr, nullptr},
        {"wss://lobby.example.org/rooms", nullptr, nullptr},
        {"wss://lobby.example.org:0", nullptr, nullptr},
        {"wss://lobby.example.org:65536", nullptr, nullptr},
        {"wss://lob by.example.org", nullptr, nullptr},
        {"wss://", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const LobbyAddressRead read = lobbyAddressOf(c.url);
        if (!c.ws) {
            EXPECT_FALSE(read.address);
            // The error text is what tells a refused URL from an empty one, since both leave the
            // address unset.
            EXPECT_FALSE(read.error.empty());
            continue;
        }
        // The lines below dereference the address, so a missing one has to end the test here, and
        // later rows are then not tried.
        ASSERT_TRUE(read.address) << read.error;
        EXPECT_EQ(read.address->ws, c.ws);
        // The scheme follows the WebSocket one (wss gives https, ws gives http) with the same host
        // and port. A wss URL without a port gets 443 written out, and a trailing slash is
        // dropped.
        EXPECT_EQ(read.address->http, c.http);
    }
    // No URL: no lobby, and nothing wrong with that.
    const LobbyAddressRead none = lobbyAddressOf("");
    EXPECT_FALSE(none.address);
    EXPECT_TRUE(none.error.empty());
}

TEST(LobbyAddress, BothSidesOfAMatchPutTheSameCodeInHello) {
    EXPECT_EQ(lobbyMatchCode("YkClG8bNcLl_"), lobbyMatchCode("YkClG8bNcLl_"));
    // The two ids differ in their last character only, so a code made from just the start of the
    // id would fail here.
    EXPECT_NE(lobbyMatchCode("YkClG8bNcLl_"), lobbyMatchCode("YkClG8bNcLl-"));
    // Even a one-character id gives the full six characters.
    EXPECT_EQ(lobbyMatchCode("x").size(), 6u);
}

TEST(LobbyJson, ReadsTheLobbysAnswersAndRefusesWhatIsNotJson) {
    const auto v = parseJson(R"({"t":"start","side":1,"rated":true,"players":[{"name":"Ann \u00e9\ud83d\ude00","rating":1512.6}],"x":null})");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["t"].str(), "start");
    EXPECT_EQ((*v)["side"].num(), 1);
    EXPECT_TRUE((*v)["rated"].boolean);
    EXPECT_EQ((*v)["players"].array.at(0)["name"].str(), "Ann \xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_DOUBLE_EQ((*v)["players"].array.at(0)["rating"].num(), 1512.6);
    // Looking up an absent key gives a value that can be indexed again, so a chain of lookups
    // needs no check at each step and ends in the fallback.
    EXPECT_EQ((*v)["missing"]["deeper"].str("none"), "none");
    // Among these are a trailing comma, text after a complete value, half a surrogate pair, a raw
    // tab inside a string and a number with a leading zero.
    for (const char* bad : {"", "{", R"({"a":1,})", R"({"a":1} x)", R"({"a":"\ud83d"})", "[1,2", R"({"a":"tab	in"})",
                            "nul", "01x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseJson(bad));
    }
    // The 40 brackets are balanced, so the depth alone is the reason to refuse them.
    EXPECT_FALSE(parseJson(std::string(40, '[') + std::string(40, ']')));  // nested past 32
    EXPECT_EQ(jsonQuote("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
}

}  // namespace
}  // namespace fb::online
