// The type-table root: speed names with their clamping, the campaign maps and their requirements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/DataType.h"

namespace {

// These tests hold the finished type tables to literal values: speed names at and beyond both ends
// of their lists, then each map's position and what it waits for. One DataType is built for the
// suite and shared through a static pointer. The tests only read it, so they can run in any order.
// The two DataMapType tests use maps of their own because they change them.
class TypeTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pTypes = std::make_unique<DataType>(); }
    static void TearDownTestSuite() { s_pTypes.reset(); }
    static std::unique_ptr<DataType> s_pTypes;
};
std::unique_ptr<DataType> TypeTables::s_pTypes;

} // namespace

TEST_F(TypeTables, MoveSpeedNamesClampToTheList)
{
    struct Case {
        int nSpeed;
        const char* pName;
    };
    // Move speeds count from 1, so -5, 0 and 1 all give the first name, and 12 gives the same last
    // name as 9.
    const Case cases[] = {
        {-5, "crawling"}, {0, "crawling"},   {1, "crawling"},  {2, "ultra slow"}, {3, "very slow"},
        {4, "slow"},      {5, "average"},    {6, "fast"},      {7, "very fast"},  {8, "ultra fast"},
        {9, "blazing"},   {12, "blazing"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(s_pTypes->getMoveSpeedName(c.nSpeed), c.pName) << c.nSpeed;
}

TEST_F(TypeTables, AttackSpeedNamesClampToTheList)
{
    struct Case {
        int nSpeed;
        const char* pName;
    };
    // Attack speeds count from 0, unlike move speeds: 0 is the first name and 1 already the
    // second. From 6 up the last name stays.
    const Case cases[] = {
        {-3, "very slow"}, {0, "very slow"},  {1, "slow"},        {2, "average"},    {3, "fast"},
        {4, "very fast"},  {5, "ultra fast"}, {6, "dominating"}, {7, "dominating"}, {1000, "dominating"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(s_pTypes->getAttackSpeedName(c.nSpeed), c.pName) << c.nSpeed;
}

TEST_F(TypeTables, EveryEnemySpeedHasAName)
{
    for (const DataWalkerType& walker : s_pTypes->m_WalkerTypes) {
        // The direct index takes 1 off the move speed but nothing off the attack speed: a move
        // speed of 4 reads entry 3, an attack speed of 4 reads entry 4.
        EXPECT_EQ(std::string(s_pTypes->getMoveSpeedName(walker.m_nMoveSpeed)),
                  s_pTypes->m_strMoveSpeedNames[walker.m_nMoveSpeed - 1].getText());
        EXPECT_EQ(std::string(s_pTypes->getAttackSpeedName(walker.m_nAttackSpeed)),
                  s_pTypes->m_strAttackSpeedNames[walker.m_nAttackSpeed].getText());
    }
}

TEST_F(TypeTables, TheNineMaps)
{
    struct Case {
        const char* pName;
        BXPoint pos;
        int nReq; // -1 = none
    };
    // Rows stand in map number order, and nReq is such a number: Siria's 7 is Helegom, whose 6 is
    // Tarnwood.
    const Case cases[DataType::MAP_COUNT] = {
        {"Dariviruvo", {456, 235}, -1}, {"Cloudpass", {553, 279}, 0}, {"Marshwood", {697, 268}, 1},
        {"Silverkeep", {736, 136}, 2},  {"Breewich", {566, 102}, 2},  {"Gardbridge", {449, 145}, -1},
        {"Tarnwood", {262, 100}, 4},    {"Helegom", {145, 116}, 6},   {"Siria", {64, 185}, 7},
    };
    for (int m = 0; m < DataType::MAP_COUNT; m++) {
        const DataMapType& map = s_pTypes->m_MapTypes[m];
        EXPECT_STREQ(map.m_strName.getText(), cases[m].pName);
        EXPECT_EQ(map.m_WorldPos, cases[m].pos) << m;
        EXPECT_EQ(map.m_nReqCount, cases[m].nReq < 0 ? 0 : 1) << m;
        // Without a requirement the count of 0 is the whole check; the content of the first slot
        // is not part of the rule.
        if (cases[m].nReq >= 0) {
            EXPECT_EQ(map.m_nReq[0], cases[m].nReq) << m;
        }
    }
}

TEST_F(TypeTables, MapsThatOpenAfterMarshwood)
{
    // Silverkeep and Breewich both wait for Marshwood only; nothing waits for Gardbridge or Siria.
    std::string opened;
    // Each matching map adds its digit, so the one comparison catches a missing map as well as an
    // extra one.
    for (int m = 0; m < DataType::MAP_COUNT; m++)
        if (s_pTypes->m_MapTypes[m].hasReq(DataType::MAP_MARSHWOOD))
            opened += std::to_string(m);
    EXPECT_EQ(opened, "34");
    for (const DataMapType& map : s_pTypes->m_MapTypes) {
        EXPECT_FALSE(map.hasReq(DataType::MAP_GARDBRIDGE));
        EXPECT_FALSE(map.hasReq(DataType::MAP_SIRIA));
    }
}

TEST(DataMapType, InitGivesTheDefaultPositionAndNoRequirements)
{
    DataMapType map;
    // The map is dirtied first, so that a field init() forgets would show.
    map.addReq(4);
    map.m_WorldPos.set(1, 2);
    map.init();
    EXPECT_EQ(map.m_WorldPos, BXPoint(100, 100));
    EXPECT_EQ(map.m_nReqCount, 0);
    EXPECT_FALSE(map.hasReq(4));
}

TEST(DataMapType, TwoRequiredMapsFitAThirdIsRefused)
{
    DataMapType map;
    map.init();
    map.addReq(1);
    map.addReq(2);
    EXPECT_EQ(map.m_nReqCount, 2);
    EXPECT_TRUE(map.hasReq(1));
    EXPECT_TRUE(map.hasReq(2));
    EXPECT_FALSE(map.hasReq(3));
    // The death check runs in a child process, so this map still holds two entries afterwards.
    // With two stored, the checked sum is 3, which has to fail the limit.
    EXPECT_DEATH(map.addReq(3), "m_nReqCount\\+1 < MAX_REQ");
}
