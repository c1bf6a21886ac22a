/*
 * Pins what the team and formation tables return, for valid ids and for ids outside the tables.
 * The calls are static lookups, so no scene is opened first. Some tests spell out single rows,
 * others sweep a table for a rule that its rows must keep, so an edited number can fail either as
 * a wrong row or as a broken rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pieces/FormationManager.h"
#include "pieces/TeamsManager.h"

namespace fb {
namespace {

TEST(TeamsTableTest, RowsAndOutOfRangeIds) {
    struct Case {
        int id;
        glm::vec4 expected;
    };
    // Ids such as 33, 1000 and -1 all expect the same fallback row, {3, 3, 0, 1}. The smallest int
    // is written as a subtraction because 2147483648 does not fit an int.
    const std::vector<Case> cases = {
        {0, {7, 5, 3, 0}},  {3, {9, 7, 8, 0}},  {13, {3, 6, 6, 1}}, {27, {4, 9, 5, 0}},
        {31, {4, 3, 5, 0}}, {32, {5, 6, 4, 1}}, {33, {3, 3, 0, 1}}, {-1, {3, 3, 0, 1}},
        {1000, {3, 3, 0, 1}}, {-2147483647 - 1, {3, 3, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(TeamsManager::getTeamSettings(c.id), c.expected) << "team " << c.id;
}

TEST(TeamsTableTest, LongestShotTimeAndStrongestPowerTeams) {
    for (int id : {5, 15, 25}) EXPECT_EQ(TeamsManager::getTeamSettings(id).y, 10) << "team " << id;
    for (int id : {3, 4, 14, 24}) EXPECT_EQ(TeamsManager::getTeamSettings(id).x, 9) << "team " << id;
    // Nothing else reaches those extremes.
    for (int id = 0; id < TeamsManager::tableSize; ++id) {
        const glm::vec4 t = TeamsManager::getTeamSettings(id);
        // The ids skipped here must match the lists above: a further team with y at 10 fails until
        // it is added in both places.
        if (id != 5 && id != 15 && id != 25) {
            EXPECT_LT(t.y, 10) << "team " << id;
        }
        if (id != 3 && id != 4 && id != 14 && id != 24) {
            EXPECT_LT(t.x, 9) << "team " << id;
        }
    }
}

TEST(FormationTableTest, PositionsAndOutOfRangeIndices) {
    struct Case {
        int formation, unit;
        glm::vec3 expected;
    };
    // A formation or unit of 5 or -1 gives the zero vector, which no real place can equal because
    // the next test demands x below 0.
    const std::vector<Case> cases = {
        {0, 0, {-15, -0.75f, -0.5f}}, {0, 1, {-10, 4.25f, -0.5f}}, {1, 4, {-3, -0.75f, -0.5f}},
        {3, 4, {-11, -6.25f, -0.5f}}, {4, 4, {-1.5f, 4.75f, -0.5f}},
        {5, 0, {0, 0, 0}},            {0, 5, {0, 0, 0}},            {0, -1, {0, 0, 0}},
        {-1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormationManager::getPositionInFormation(c.formation, c.unit), c.expected)
            << "formation " << c.formation << " unit " << c.unit;
}

TEST(FormationTableTest, UnitsOfAFormationStandApartOnOwnHalf) {
    for (int f = 0; f < FormationManager::formations; ++f)
        for (int a = 0; a < 5; ++a) {
            const glm::vec3 pa = FormationManager::getPositionInFormation(f, a);
            EXPECT_LT(pa.x, 0) << "formation " << f << " unit " << a;
            // Starting at a + 1 compares each pair once, 10 pairs per formation, and never a unit
            // with itself.
            for (int b = a + 1; b < 5; ++b)
                EXPECT_GT(glm::distance(pa, FormationManager::getPositionInFormation(f, b)), 1.0f)
                    << "formation " << f << " units " << a << "," << b;
        }
}

TEST(FormationTableTest, InfoOnlyFirstIsFree) {
    EXPECT_EQ(FormationManager::getFormationInfo(0), glm::vec4(100, 1, 0, 0));
    EXPECT_EQ(FormationManager::getFormationInfo(3), glm::vec4(200, 0, 0, 0));
    EXPECT_EQ(FormationManager::getFormationInfo(4), glm::vec4(300, 0, 0, 0));
    // The free formation is marked by y, not by a zero x: formation 0 still has 100 there.
    for (int f : {1, 2, 3, 4, 5, 7, -1}) EXPECT_EQ(FormationManager::getFormationInfo(f).y, 0) << "formation " << f;
    EXPECT_EQ(FormationManager::getFormationInfo(7), glm::vec4(300, 0, 0, 0));
    EXPECT_EQ(FormationManager::getFormationInfo(-1), glm::vec4(300, 0, 0, 0));
}

TEST(FormationTableTest, Names) {
    // Ids outside the table fall back to the name of formation 0, whereas their position is the
    // zero vector.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "1-2-2"}, {1, "1-3-1"}, {2, "1-2-1-1"}, {3, "1-4-0"}, {4, "1-1-1-1-1"}, {5, "1-2-2"}, {-1, "1-2-2"},
    };
    for (const auto& [f, name] : cases) EXPECT_EQ(FormationManager::getFormationString(f), name) << "formation " << f;
}

}  // namespace
}  // namespace fb
