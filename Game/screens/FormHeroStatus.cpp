// FormHeroStatus: the skill rows by hero, booking and taking back ranks, their descriptions,
// and the commit on leaving.
#include "screens/FormHeroStatus.h"
#include "screens/MenuSounds.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"
#include "screens/FormHero.h"
#include "screens/ItemSlots.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Kept clear of the row buttons, whose ids run from 0 to 11.
constexpr int BUTTON_BACK = 100;
constexpr int ROW_X = 316;
constexpr int ROW_Y = 32;
constexpr int ROW_STEP = 36;
// Alpha for a button that would do nothing now. It is only a look: onEvent repeats the conditions
// itself, so a click on a dimmed button has no effect.
constexpr int DIMMED = 128;

// Indexed by skill number, not by row. The order must match the cases in describe and the hero's
// m_nSkills array.
constexpr const char* SKILL_TITLES[9] = {"Combat", "Morale", "Cunning", "Infantry Commander", "Bowmen Commander",
                                         "Mage Commander", "Sorcery", "Wisdom", "Power"};

// The format must use exactly one %d, with a literal percent sign written as %%. Text beyond 95
// characters is cut off.
std::string printed(const char* pFormat, int nValue)
{
    char text[96];
    std::snprintf(text, sizeof text, pFormat, nValue);
    return text;
}

// The description lines of skill s at rank r for hero 0 (bMage false) or hero 3.
std::vector<std::string> describe(int s, int r, bool bMage)
{
    // A skill that belongs to the other kind of hero yields an empty list, so the tooltip then
    // ends after its title and rank lines.
    std::vector<std::string> lines;
    switch (s) {
    case 0:
        if (!bMage) {
            lines.push_back(printed("+%d to hero's health points", 28 * r));
            lines.push_back(printed("+%d to hero's attack rating", 7 * r));
            // 2.8 per rank in whole numbers, multiplied first so that the fraction counts: rank 3
            // gives 840 / 100 = 8.
            lines.push_back(printed("+%d to hero's armor rating", 280 * r / 100));
        }
        break;
    case 1:
        if (!bMage) {
            // Half a point per rank, written without floating point: an odd rank picks the format
            // with ".5". Rank 5 reads "+2.5" and rank 4 reads "+2".
            lines.push_back(printed(r % 2 != 0 ? "+%d.5 to gate defense" : "+%d to gate defense", r / 2));
            lines.push_back(printed("+%d%% Token earned from victory", r));
        }
        break;
    case 2:
        if (!bMage) {
            lines.push_back(printed("+%d%% Gold earned from defeated foes", r));
            lines.push_back(printed("+%d%% Experience earned from battle", r));
        }
        break;
    case 3:
        // These three lines do not depend on the hero kind, unlike the ranged and mage skills
        // below, where some lines appear for one kind only.
        lines.push_back(printed("+%d%% to all infantry's health points", r));
        lines.push_back(printed("+%d%% to all infantry's attack rating", r));
        lines.push_back(printed("+%d to all infantry's health recovery rate", 2 * r));
        break;
    case 4:
        lines.push_back(printed("+%d%% to all ranged unit's attack rating", r));
        if (!bMage) {
            lines.push_back(printed("+%d to all ranged unit's attack radius", r));
            // One percent for every five ranks begun, rounded up: ranks 1 to 5 give 1, rank 6
            // gives 2, and rank 0 stays 0.
            lines.push_back(printed("+%d%% chance of ranged unit's attack to become piercing", (r + 4) / 5));
        }
        break;
    case 5:
        lines.push_back(printed("+%d%% to all mage's attack rating", r));
        if (bMage)
            lines.push_back(printed("+%d to all mage's attack radius", 2 * r));
        break;
    case 6:
        if (bMage) {
            // 11.2 per rank, cut to a whole number: rank 3 gives 3360 / 100 = 33.
            lines.push_back(printed("+%d to hero's attack rating", 1120 * r / 100));
            lines.push_back(printed("+%d to hero's attack radius", 2 * r));
        }
        break;
    case 7:
        if (bMage) {
            lines.push_back(printed("+%d to hero's mana points", 280 * r / 100));
            lines.push_back(printed("+%d to hero's resist rating", 2 * r));
        }
        break;
    case 8:
        if (bMage) {
            lines.push_back(printed("+%d to hero's spell power", 7 * r));
            lines.push_back(printed("+%d to hero's health points", 4 * r));
        }
        break;
    default:
        break;
    }
    return lines;
}

} // namespace

FormHeroStatus::FormHeroStatus(const BXRect& rect) : BXForm(rect, 1)
{
}

// The highest rank a single skill may reach, saved and booked ranks together. Only reputations 7
// to 10 raise it, by 25 each; any other value, also one above 10, falls back to 50.
int FormHeroStatus::rankCap(int nReputation)
{
    switch (nReputation) {
    case 7: return 75;
    case 8: return 100;
    case 9: return 125;
    case 10: return 150;
    default: return 50;
    }
}

// The fonts must be fetched before the first text or row is made. The first three rows get empty
// names because their skills depend on the active hero, which onShow looks up; the three commander
// rows have the same names for every hero.
void FormHeroStatus::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontText = game().getFont("BookAntiqua19");
    m_pUIBkg = new BXUIImage(this, 0, 0, game().m_pImages[Game::IMAGE_GUI_MAP], &res.getRect(301));
    m_pUIPointsBadge = new BXUIImage(this, 32, 148, pMenu, &res.getRect(154));
    m_pUIPortrait = new BXUIImage(this, 32, 32, pMenu, &res.getRect(162));
    m_pUIPoints = new BXUIText(this, 83, 202, "0", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    new BXUIText(this, 213, 260, "Touch skill name for description", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    new BXUIText(this, 213, 280, "Touch portrait for stats", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    const BXRect& back = res.getRect(148);
    // Placed from the bottom right corner, leaving 24 pixels to the right and 22 below whatever
    // the size of the button picture.
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pMenu, &back, BUTTON_BACK);
    for (int i = 0; i < 3; ++i)
        addUISkill(i, ROW_X, ROW_Y + ROW_STEP * i, "", nullptr, true);
    addUISkill(3, ROW_X, ROW_Y + ROW_STEP * 3, "Infantry", "Commander", true);
    addUISkill(4, ROW_X, ROW_Y + ROW_STEP * 4, "Bowmen", "Commander", true);
    addUISkill(5, ROW_X, ROW_Y + ROW_STEP * 5, "Mage", "Commander", true);
}

void FormHeroStatus::onLoadResources()
{
    ItemSlots::loadImages();
}

// Makes the widgets of one row and stores them in m_Rows. The row's skill, cost and booked ranks
// are not set here but in onShow.
void FormHeroStatus::addUISkill(int nRow, int x, int y, const char* pLine1, const char* pLine2, bool bVisible)
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    Row& row = m_Rows[nRow];
    // Each row takes two ids, even for minus and odd for plus, so row 2 has 4 and 5.
    row.pMinus = new BXUIButton(this, x, y, pMenu, &res.getRect(159), 2 * nRow);
    row.pPlus = new BXUIButton(this, x + 50, y, pMenu, &res.getRect(160), 2 * nRow + 1);
    const int w160 = res.getRect(160).m_nWidth;
    const BXRect& box = res.getRect(161);
    // Centres the rank box over the span from the left edge of minus to the right edge of plus.
    // With a plus 30 wide and a box 40 wide, the offset is (30 + 50 - 40) / 2 = 20.
    const int nBoxX = x + (w160 + 50 - box.m_nWidth) / 2;
    row.pBox = new BXUIImage(this, nBoxX, y + 1, pMenu, &box);
    row.pRank = new BXUIText(this, nBoxX + box.m_nWidth / 2, y + 3, "0", LABEL_COLOUR, m_pFontTitle,
                             BXGraphics::ALIGN_CENTER);
    if (pLine2 == nullptr) {
        row.pName[0] = new BXUIText(this, x - 3, y + 2, pLine1, LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_RIGHT);
        // The second name is made even for a one-line title, because setRowToolTips uses both name
        // pointers without testing them.
        row.pName[1] = new BXUIText(this, x - 3, y + 10, "", LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_RIGHT);
    } else {
        row.pName[0] = new BXUIText(this, x - 3, y - 7, pLine1, LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_RIGHT);
        row.pName[1] = new BXUIText(this, x - 3, y + 7, pLine2, LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_RIGHT);
    }
    if (!bVisible)
        for (BXUI* pWidget : {static_cast<BXUI*>(row.pMinus), static_cast<BXUI*>(row.pPlus), static_cast<BXUI*>(row.pBox),
                              static_cast<BXUI*>(row.pRank), static_cast<BXUI*>(row.pName[0]), static_cast<BXUI*>(row.pName[1])})
            pWidget->setVisible(false);
}

// Skill points per rank, given by row and not by skill number.
void FormHeroStatus::setCost(int c0, int c1, int c2, int c3, int c4, int c5)
{
    const int c[ROW_COUNT] = {c0, c1, c2, c3, c4, c5};
    for (int i = 0; i < ROW_COUNT; ++i)
        m_Rows[i].nCost = c[i];
}

// Maps rows to skill numbers. The six must differ, since setStatusUI and the commit in onEvent add
// each row's booked ranks to its own skill.
void FormHeroStatus::setSkillIdx(int s0, int s1, int s2, int s3, int s4, int s5)
{
    const int s[ROW_COUNT] = {s0, s1, s2, s3, s4, s5};
    for (int i = 0; i < ROW_COUNT; ++i)
        m_Rows[i].nSkill = s[i];
}

// Prepares the rows for the active hero. Skill numbers, costs, cleared bookings and the rank cap
// must all be in place before setStatusUI, which reads every one of them.
void FormHeroStatus::onShow()
{
    setFocus(nullptr);
    if (game().m_pData == nullptr)
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    m_pHero = &profile.getActiveHero();
    static const char* const WARRIOR_NAMES[3] = {"Combat", "Morale", "Cunning"};
    static const char* const MAGE_NAMES[3] = {"Sorcery", "Wisdom", "Power"};
    // Heroes 0 to 2 share the same skills and differ only in cost: a Combat rank takes 2 points
    // for hero 0 and 3 for hero 1. Any other number gets the mage skills 6 to 8 in the first three
    // rows.
    switch (profile.m_nActiveHero) {
    case 0:
        setSkillIdx(0, 1, 2, 3, 4, 5);
        setCost(2, 1, 2, 1, 2, 4);
        break;
    case 1:
        setSkillIdx(0, 1, 2, 3, 4, 5);
        setCost(3, 2, 2, 2, 1, 3);
        break;
    case 2:
        setSkillIdx(0, 1, 2, 3, 4, 5);
        setCost(2, 3, 2, 2, 2, 4);
        break;
    default:
        setSkillIdx(6, 7, 8, 3, 4, 5);
        setCost(1, 2, 2, 2, 4, 1);
        break;
    }
    if (profile.m_nActiveHero == 0 || profile.m_nActiveHero == DataHero::DIDORA)
        for (int i = 0; i < 3; ++i)
            m_Rows[i].pName[0]->setText(profile.m_nActiveHero == 0 ? WARRIOR_NAMES[i] : MAGE_NAMES[i]);
    for (Row& row : m_Rows)
        row.nBooked = 0;
    m_nRankCap = rankCap(m_pHero->getReputation());
    setStatusUI();
}

// Puts the same text on both name lines and on the rank, so touching any of them shows it. nRank
// already includes the booked ranks, so the description shows the values as they would be after
// leaving.
void FormHeroStatus::setRowToolTips(const Row& row, int nRank)
{
    const int nHero = game().m_pData->m_Profile.m_nActiveHero;
    BXUI* const targets[3] = {row.pName[0], row.pName[1], row.pRank};
    for (BXUI* pTarget : targets) {
        // Cleared before the hero test, as this runs again after every booking. Heroes 1 and 2 end
        // up with an empty tooltip.
        pTarget->clearToolTip();
        if (nHero != 0 && nHero != DataHero::DIDORA)
            continue;
        pTarget->addToolTip(SKILL_TITLES[row.nSkill], ItemSlots::TITLE_COLOUR, m_pFontTitle, 0);
        char line[96];
        std::snprintf(line, sizeof line, "Rank: %d     Upgrade Cost: %d", nRank, row.nCost);
        pTarget->addToolTip(line, ItemSlots::TITLE_COLOUR, m_pFontText, 0);
        for (const std::string& text : describe(row.nSkill, nRank, nHero == DataHero::DIDORA))
            pTarget->addToolTip(text.c_str(), ItemSlots::TEXT_COLOUR, m_pFontText, 0);
    }
}

// Runs on every show and after every booked or returned rank. It redraws the rows and then works
// out the hero's values as if the bookings were already saved.
void FormHeroStatus::setStatusUI()
{
    if (m_pHero == nullptr || game().m_pData == nullptr)
        return;
    Data& data = *game().m_pData;
    DataProfile& profile = data.m_Profile;
    const Res& res = *game().m_pRes;
    const BXRect& portrait = res.getRect(profile.m_nActiveHero == DataHero::DIDORA ? 163 : 162);
    m_pUIPortrait->setTexCoords(portrait.m_nX, portrait.m_nY);

    m_pUIPointsBadge->clearToolTip();
    m_pUIPointsBadge->addToolTip("Skill Points", ItemSlots::TITLE_COLOUR, m_pFontTitle, 0);
    char line[64];
    std::snprintf(line, sizeof line, "%d point(s) available", m_pHero->m_nSkillPoints);
    m_pUIPointsBadge->addToolTip(line, ItemSlots::TITLE_COLOUR, m_pFontText, 0);
    m_pUIPointsBadge->addToolTip("Spend Skill Points to", ItemSlots::TEXT_COLOUR, m_pFontText, 0);
    m_pUIPointsBadge->addToolTip("improve hero's skills", ItemSlots::TEXT_COLOUR, m_pFontText, 0);

    for (Row& row : m_Rows) {
        // The saved rank plus what was booked on this visit; the saved part stays unchanged until
        // Back is clicked.
        const int r = m_pHero->m_nSkills[row.nSkill] + row.nBooked;
        row.pRank->setText(r);
        row.pMinus->setAlpha(row.nBooked > 0 ? 255 : DIMMED);
        // The points left already have the booked costs taken off. With 3 points and a cost of 4
        // the button is dimmed, as it is at rank 50 under a cap of 50.
        row.pPlus->setAlpha(m_pHero->m_nSkillPoints >= row.nCost && r < m_nRankCap ? 255 : DIMMED);
        row.pMinus->invalidate(2);
        row.pPlus->invalidate(2);
        setRowToolTips(row, r);
    }

    int nGold = 0;
    int nLives = 0;
    bool bDouble = false;
    data.m_Game.loadTowerData();
    // The booked ranks are lent to the hero only while applyProfile runs, then taken off again by
    // the same loop. Nothing may return or change nBooked in between, or the ranks would stay in
    // the hero and be added a second time on Back.
    for (const Row& row : m_Rows)
        m_pHero->m_nSkills[row.nSkill] += row.nBooked;
    data.m_Game.applyProfile(&profile, nGold, nLives, bDouble);
    for (const Row& row : m_Rows)
        m_pHero->m_nSkills[row.nSkill] -= row.nBooked;
    // The tooltip is built by the hero screen, with that form's fonts, even though it lands on
    // this form's portrait. Its loadResources is therefore called first.
    auto* pHeroForm = static_cast<FormHero*>(game().getForm(Game::FORM_HERO));
    pHeroForm->loadResources();
    pHeroForm->setHeroToolTips(m_pUIPortrait, nLives, nGold, true);

    m_pUIPoints->setText(m_pHero->m_nSkillPoints);
}

// Booking takes the skill points from the hero at once but keeps the ranks in the rows; only Back
// moves the ranks into the hero and saves.
void FormHeroStatus::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || m_pHero == nullptr)
        return;
    if (pSender == m_pBtnBack) {
        bool bBooked = false;
        for (Row& row : m_Rows) {
            // Rows without bookings add zero, so the loop needs no test. Clearing nBooked
            // afterwards keeps a later refresh from counting the ranks twice.
            m_pHero->m_nSkills[row.nSkill] += row.nBooked;
            bBooked = bBooked || row.nBooked > 0;
            row.nBooked = 0;
        }
        // Saves only when a rank was really booked, and after the loop so that the profile holds
        // the new ranks. The hero screen is refreshed before it is shown, since its values depend
        // on them.
        if (bBooked) {
            game().m_pData->saveProfile();
            static_cast<FormHero*>(game().getForm(Game::FORM_HERO))->adjustUIs();
        }
        game().playSound(SOUND_BACK);
        game().show(Game::FORM_HERO, 2);
        game().playSound(SOUND_SCREEN);
        return;
    }
    for (Row& row : m_Rows) {
        if (pSender == row.pMinus) {
            // Only ranks booked on this visit can be taken back. The refund equals the price paid,
            // as the row's cost does not change between shows.
            if (row.nBooked > 0) {
                row.nBooked--;
                m_pHero->m_nSkillPoints += row.nCost;
                setStatusUI();
                game().playSound(ItemSlots::SOUND_MOVE);
            }
            return;
        }
        if (pSender == row.pPlus) {
            // The same test that dims the button. With 4 points, a cost of 2, rank 49 and a cap of
            // 50, one click leaves 2 points and rank 50, and the next does nothing.
            if (m_pHero->m_nSkillPoints >= row.nCost && m_pHero->m_nSkills[row.nSkill] + row.nBooked < m_nRankCap) {
                row.nBooked++;
                m_pHero->m_nSkillPoints -= row.nCost;
                // Called after both the booking and the points have changed, because it shows both
                // and decides the dimming of every row from the points left.
                setStatusUI();
                game().playSound(ItemSlots::SOUND_MOVE);
            }
            return;
        }
    }
}
