// A shot's pull as it travels: whole 1/1024 units, never longer than the rules allow, and the
// vector both machines simulate exactly what the integers say.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "online/ShotPull.h"

namespace fb::online {
namespace {

TEST(ShotPull, APullBecomesWholeUnitsWithinTheMaximum) {
    constexpr float kFull = 3.0f;  // the rules' longest pull in these cases
    struct Case {
        float x, y;
        int32_t qx, qy;
    };
    for (const Case& c : {
             Case{1.5f, -0.75f, 1536, -768},
             Case{0.0f, 0.0f, 0, 0},
             Case{0.00048828125f, 0, 1, 0},         // half a unit rounds away from zero
             Case{0.00048f, 0, 0, 0},               // just under half a unit
             Case{3.0f, 0.0f, 3072, 0},             // exactly the maximum
             Case{-30.0f, 0.0f, -3072, 0},          // longer: shortened, the direction kept
             Case{3.0f, 4.0f, 1843, 2457},          // shortened; rounding would give 2458, past the maximum
         }) {
        const auto q = quantisePull(c.x, c.y, kFull);
        ASSERT_TRUE(q) << c.x << "," << c.y;
        EXPECT_EQ(*q, (QuantisedPull{c.qx, c.qy})) << c.x << "," << c.y;
        EXPECT_TRUE(pullWithin(*q, kFull)) << c.x << "," << c.y;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(quantisePull(nan, 0, kFull));
    EXPECT_FALSE(quantisePull(0, std::numeric_limits<float>::infinity(), kFull));
    EXPECT_FALSE(quantisePull(1, 0, 0));
    EXPECT_FALSE(quantisePull(1, 0, nan));
    EXPECT_FALSE(quantisePull(1, 0, kLargestPullMaximum * 2));
}

TEST(ShotPull, AReceivedPullIsCheckedAndReadExactly) {
    constexpr float kFull = 3.0f;
    // Exactly the integers over 1024: 1/1024 steps are exact in a float.
    EXPECT_EQ(dequantisePull({1536, -768}, kFull), (PullVector{1.5f, -0.75f}));
    EXPECT_EQ(dequantisePull({1, -3071}, kFull), (PullVector{1.0f / 1024, -3071.0f / 1024}));
    const auto q = quantisePull(0.123456f, -2.5f, kFull);
    ASSERT_TRUE(q);
    const auto v = dequantisePull(*q, kFull);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->x, 0.123456f, 0.5f / 1024);
    EXPECT_EQ(v->x * 1024, static_cast<float>(q->x));

    // Longer than the rules allow, as a broken or cheating peer might send.
    for (QuantisedPull over : {QuantisedPull{3073, 0}, QuantisedPull{0, -3073}, QuantisedPull{2173, 2173},
                               QuantisedPull{std::numeric_limits<int32_t>::min(), 0},
                               QuantisedPull{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}}) {
        EXPECT_FALSE(pullWithin(over, kFull)) << over.x << "," << over.y;
        EXPECT_FALSE(dequantisePull(over, kFull)) << over.x << "," << over.y;
    }
    EXPECT_TRUE(pullWithin({2172, 2172}, kFull));  // 3071.7 units long
}

}  // namespace
}  // namespace fb::online
