// Match codes: what a host shows is always six characters a player cannot misread, every
// character equally likely, and what a joiner types is read forgivingly or refused with why.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "online/MatchCode.h"

namespace fb::online {
namespace {

TEST(MatchCode, CodesUseEveryCharacterOfTheAlphabetEvenlyAndNoLookAlike) {
    for (char lookAlike : std::string("0O1IL")) EXPECT_EQ(kMatchCodeAlphabet.find(lookAlike), std::string::npos);
    RandomSource random(99);
    std::map<char, int> seen;
    std::set<std::string> codes;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const std::string code = newMatchCode(random);
        ASSERT_TRUE(isMatchCode(code)) << code;
        codes.insert(code);
        for (char c : code) ++seen[c];
    }
    EXPECT_GT(codes.size(), static_cast<size_t>(n - 3));  // 887 million codes: repeats are rare
    ASSERT_EQ(seen.size(), kMatchCodeAlphabet.size());
    const double expected = n * kMatchCodeLength / static_cast<double>(kMatchCodeAlphabet.size());
    for (auto [c, count] : seen) {
        EXPECT_GT(count, expected * 0.8) << c;
        EXPECT_LT(count, expected * 1.2) << c;
    }
    // A seed repeats its codes; the system's entropy gives valid ones too.
    RandomSource again(99);
    RandomSource fresh(99);
    EXPECT_EQ(newMatchCode(again), newMatchCode(fresh));
    EXPECT_TRUE(isMatchCode(newMatchCode()));
}

TEST(MatchCode, ATypedCodeIsReadAsThePlayerMeantItOrRefusedWithWhy) {
    struct Case {
        const char* typed;
        const char* code;  // nullptr: refused
        const char* says;
    };
    for (const Case& c : {
             Case{"K7M2PQ", "K7M2PQ", ""},
             Case{"k7m2pq", "K7M2PQ", ""},         // small letters
             Case{" K7M-2PQ ", "K7M2PQ", ""},      // as a host might show it, in two halves
             Case{"K7M 2PQ", "K7M2PQ", ""},
             Case{"K7M0PQ", nullptr, "no 0, O, 1, I or L"},
             Case{"K7MOPQ", nullptr, "no 0, O, 1, I or L"},
             Case{"k7m2pl", nullptr, "no 0, O, 1, I or L"},
             Case{"K7M2P1", nullptr, "no 0, O, 1, I or L"},
             Case{"K7M2P", nullptr, "6 characters"},
             Case{"K7M2PQR", nullptr, "6 characters"},
             Case{"", nullptr, "6 characters"},
             Case{"K7M#PQ", nullptr, "only letters and digits"},
             Case{"K7M\xc3\xa9PQ", nullptr, "only letters and digits"},
         }) {
        const TypedCode t = readMatchCode(c.typed);
        if (c.code) {
            EXPECT_EQ(t.code, std::optional<std::string>(c.code)) << c.typed << ": " << t.error;
        } else {
            EXPECT_FALSE(t.code) << c.typed;
            EXPECT_NE(t.error.find(c.says), std::string::npos) << c.typed << ": " << t.error;
        }
    }
    EXPECT_FALSE(isMatchCode("k7m2pq"));  // the canonical form only
    EXPECT_FALSE(isMatchCode("K7M2PQ "));
}

}  // namespace
}  // namespace fb::online
