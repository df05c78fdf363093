// The battle screen building the nine maps through the map loader, and a map the loader refuses.
#include "BattleScreenSupport.h"

#include "model/DataTower.h"

#include <gtest/gtest.h>

using namespace battletest;

// Loads each of the nine maps in campaign, classic, extended and duel modes, then checks the
// finished screen and game data and steps into the introduction. Both tests follow the same order:
// restart picks mode and map, loadTowerData fills the tower data, and loadData builds the map and
// reports success. The second test first builds a map by hand and then denies the loader its
// files, so anything left from the earlier battle would show up.
TEST(FormGameLoadMap, NineScriptsInTheScriptedModes)
{
    for (int nMode : {Data::GAME_MODE_CAMPAIGN, Data::GAME_MODE_CLASSIC, Data::GAME_MODE_EXTENDED,
                      Data::GAME_MODE_DUEL}) {
        for (int nMap = 0; nMap < Data::MAP_COUNT; ++nMap) {
            SCOPED_TRACE(testing::Message() << "mode " << nMode << " map " << nMap);
            ScreenBattle b;
            b.form.restart(nMode, nMode == Data::GAME_MODE_EXTENDED, nMap, 1);
            b.game().loadTowerData();
            ASSERT_TRUE(b.form.loadData()) << b.form.m_strLoadError;
            EXPECT_EQ(b.form.m_nMapWidth, nMode == Data::GAME_MODE_DUEL ? 1950 : 960);
            ASSERT_NE(b.form.m_pBkg, nullptr);
            EXPECT_TRUE(b.form.m_pBkg->isLoaded());
            // The second background is optional, so null passes; one that exists must be loaded.
            EXPECT_TRUE(b.form.m_pBkg2 == nullptr || b.form.m_pBkg2->isLoaded());
            EXPECT_GE(b.form.m_nMapHeight, 640);
            EXPECT_EQ(b.game().m_nTurnCounter, -1000);
            EXPECT_GT(b.game().m_Towers.size(), 0);
            EXPECT_GT(b.game().m_Waves.size(), 0);
            EXPECT_GT(b.form.getDrawLayer(0).size(), 0) << "markers and decorations on layer 0";
            bool bAnyUsed = false;
            for (bool bUsed : b.form.m_bUsedWalkerTypes)
                bAnyUsed |= bUsed;
            EXPECT_TRUE(bAnyUsed);
            if (nMode == Data::GAME_MODE_DUEL) {
                // An ASSERT, because the loop below reads both tower lists with the same index.
                ASSERT_EQ(b.data.m_GameOpponent.m_Towers.size(), b.game().m_Towers.size());
                // The opponent's slots keep the map's positions and are drawn about the mirror axis.
                for (int i = 0; i < b.game().m_Towers.size(); ++i) {
                    EXPECT_EQ(b.data.m_GameOpponent.getTower(i)->m_Pos.m_nX, b.game().getTower(i)->m_Pos.m_nX);
                    // 1949 is the duel map's width of 1950 less one; the player's own slots carry
                    // 0, which means unmirrored.
                    EXPECT_EQ(b.data.m_GameOpponent.getTower(i)->m_nMirrorX, 1949);
                    EXPECT_EQ(b.game().getTower(i)->m_nMirrorX, 0);
                }
            }
            // The battle runs its introduction on the built map.
            b.steps(50);
            // The introduction starts at -1000 and the battle proper at 0, so fifty steps must
            // still leave a negative turn.
            EXPECT_LT(b.game().m_nTurnCounter, 0);
        }
    }
}

TEST(FormGameLoadMap, ARefusedScriptLeavesAFreshScreen)
{
    ScreenBattle b;
    b.buildMap();
    // Set only after buildMap, so the screen already holds a map when the load fails.
    b.system.m_bNoFiles = true;
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 2, 1);
    b.game().loadTowerData();
    EXPECT_FALSE(b.form.loadData());
    EXPECT_FALSE(b.form.m_strLoadError.empty());
    // The player only meets the world map again: the log says why.
    ASSERT_EQ(b.system.m_Warnings.size(), 1u);
    EXPECT_EQ(b.system.m_Warnings[0], "battle: map 2 not built: " + b.form.m_strLoadError);
    EXPECT_EQ(b.form.getObjects().size(), 0);
    EXPECT_EQ(b.form.m_pBkg, nullptr);
    EXPECT_EQ(b.form.m_pBkg2, nullptr);
    EXPECT_EQ(b.game().m_Towers.size(), 0);
    EXPECT_EQ(b.game().m_Walkers.size(), 0);
    for (bool bUsed : b.form.m_bUsedWalkerTypes)
        EXPECT_FALSE(bUsed);
}
