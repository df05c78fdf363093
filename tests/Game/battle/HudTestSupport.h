// The first campaign map on the battle screen as its script builds it, for the HUD, guild-menu
// and tutorial tests: loaded through the map loader, then either left in its introduction or
// started at turn 0 in the view the introduction ends in.
#pragma once

#include "BattleScreenSupport.h"
#include "battle/GameUI.h"
#include "battle/ObjectTower.h"
#include "battle/TowerUI.h"
#include "model/DataTower.h"

namespace battletest {

struct FirstMap : ScreenBattle {
    // The view the introduction of the first map ends in (map pixels).
    static constexpr int VIEW_X = 0;
    static constexpr int VIEW_Y = 652;

    explicit FirstMap(int nDifficulty = Data::DIFFICULTY_CASUAL, int nMode = Data::GAME_MODE_CAMPAIGN, int nMap = 0)
    {
        form.restart(nMode, false, nMap, nDifficulty);
        game().loadTowerData();
        loaded = form.loadData();
    }

    void start() { startBattle(BXRect(VIEW_X, VIEW_Y, 480, 320)); }
    GameUI& hud(int nType) { return *form.m_pGameUIs[nType]; }
    TowerUI& menu() { return *form.m_pTowerUI; }
    DataTower& slot(int n) { return *game().getTower(n); }
    ObjectTower& actor(int n) { return *static_cast<ObjectTower*>(slot(n).m_pObject); }
    // A touch on the screen at screen pixels, as the host hands it to the form.
    void tap(int x, int y) { form.onMouseDown(x, y); }
    // Screen pixels of a map point in the current view (the view is at full zoom in these tests).
    int screenX(int nMapX) const { return nMapX - form.m_ViewRect.m_nX; }
    int screenY(int nMapY) const { return nMapY - form.m_ViewRect.m_nY; }
    // Opens the guild menu of slot n as a tap on the slot does.
    void open(int n)
    {
        const BXPoint& p = slot(n).m_Pos;
        tap(screenX(p.m_nX), screenY(p.m_nY) - 20);
    }

    bool loaded = false;
};

} // namespace battletest
