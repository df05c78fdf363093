// The hero skills screen: the active hero books ranks of six skills with its skill points ("+"
// books one at the row's cost, "-" takes a booked one back); the portrait's tooltip shows the
// hero as the booked ranks would make it, and leaving commits them to the profile.
#pragma once

#include "BXForm.h"

class BXFont;
class BXUIButton;
class BXUIImage;
class BXUIText;
class DataHero;

class FormHeroStatus : public BXForm {
public:
    static constexpr int ROW_COUNT = 6;
    static constexpr unsigned LABEL_COLOUR = 0xC3DBEC;

    explicit FormHeroStatus(const BXRect& rect);

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    void setCost(int c0, int c1, int c2, int c3, int c4, int c5);
    void setSkillIdx(int s0, int s1, int s2, int s3, int s4, int s5);
    // One row of widgets at (x, y): "-", "+", the value box, the rank and one or two name lines.
    void addUISkill(int nRow, int x, int y, const char* pLine1, const char* pLine2, bool bVisible);
    // Refreshes ranks, buttons, tooltips, the portrait's tooltip and the points.
    void setStatusUI();
    // The rank cap by reputation level: 50, then 75 at 7 up to 150 at 10.
    static int rankCap(int nReputation);

    BXUIButton* getMinus(int nRow) const { return m_Rows[nRow].pMinus; }
    BXUIButton* getPlus(int nRow) const { return m_Rows[nRow].pPlus; }
    BXUIText* getRank(int nRow) const { return m_Rows[nRow].pRank; }
    BXUIText* getName(int nRow, int nLine) const { return m_Rows[nRow].pName[nLine]; }
    BXUIImage* getPortrait() const { return m_pUIPortrait; }
    BXUIImage* getPointsBadge() const { return m_pUIPointsBadge; }
    BXUIText* getPoints() const { return m_pUIPoints; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    int getCost(int nRow) const { return m_Rows[nRow].nCost; }
    int getSkillIdx(int nRow) const { return m_Rows[nRow].nSkill; }
    int getBooked(int nRow) const { return m_Rows[nRow].nBooked; }
    int getRankCap() const { return m_nRankCap; }

private:
    struct Row {
        int nCost = 1;     // skill points per rank
        int nBooked = 0;   // ranks booked while the screen shows
        int nSkill = 0;    // index into the hero's nine skills
        BXUIButton* pMinus = nullptr; // the widgets belong to the form
        BXUIButton* pPlus = nullptr;
        BXUIImage* pBox = nullptr;
        BXUIText* pRank = nullptr;
        BXUIText* pName[2] = {};
    };
    void setRowToolTips(const Row& row, int nRank);

    Row m_Rows[ROW_COUNT];
    int m_nRankCap = 50;
    DataHero* m_pHero = nullptr;   // the profile's active hero while shown
    BXUIImage* m_pUIBkg = nullptr;
    BXUIImage* m_pUIPointsBadge = nullptr;
    BXUIImage* m_pUIPortrait = nullptr;
    BXUIText* m_pUIPoints = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    BXFont* m_pFontTitle = nullptr; // borrowed from the renderer
    BXFont* m_pFontText = nullptr;
};
