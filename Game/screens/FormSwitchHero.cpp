// FormSwitchHero: both heroes' tooltips, the mage's lock and the choice of the active hero.
#include "screens/FormSwitchHero.h"
#include "screens/MenuSounds.h"

#include "BXGraphics.h"
#include "BXString.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"
#include "screens/FormHero.h"
#include "screens/FormStronghold.h"
#include "screens/FormWorldMap.h"
#include "screens/ItemSlots.h"

#include <cstdio>

namespace {

// Lets the player choose the active hero and fills both heroes' labels and tooltips from the
// profile and the battle state. onShow notes who was active, a tap on a frame writes the new
// choice straight into the profile, and adjustUI redraws the screen from it. The back button
// compares the choice with the noted hero, and only a difference is saved and passed on to the
// other screens. adjustUI changes the active hero for a while as it works, and setUIToRank relies
// on that.
enum { SWITCH_HERO_BUTTON_BACK = 1, BUTTON_HERO1, BUTTON_HERO2 };

} // namespace

FormSwitchHero::FormSwitchHero(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormSwitchHero::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontText = game().getFont("BookAntiqua19");
    new BXUIImage(this, 0, 0, game().m_pImages[Game::IMAGE_GUI_MAP], &res.getRect(301));
    const BXRect& frame = res.getRect(164);
    const auto text = [&](int x, int y, const char* pText) {
        return new BXUIText(this, x, y, pText, LABEL_COLOUR, m_pFontTitle, BXGraphics::ALIGN_LEFT);
    };
    const DataProfile* pProfile = game().m_pData != nullptr ? &game().m_pData->m_Profile : nullptr;
    m_pUIPortrait1 = new BXUIImage(this, 40, 39, pMenu, &res.getRect(162));
    m_pUIFrame1 = new BXUIImage(this, 160, 54, pMenu, &frame);
    // The touch area reaches 15 pixels past the frame on each side: 160 - 15 = 145 and 54 - 15 =
    // 39, with 30 added to width and height.
    m_pBtnHero1 = new BXUIButton(this, 145, 39, frame.m_nWidth + 30, frame.m_nHeight + 30, pMenu, &res.getRect(166),
                                 BUTTON_HERO1);
    m_pUIName1 = text(170 + frame.m_nWidth, 54, pProfile != nullptr ? pProfile->m_Heroes[0].m_Name.getText() : "");
    // Sample text that adjustUI replaces; the same goes for the level and for the second hero's
    // labels.
    m_pUIRank1 = text(160, 74, "Great Hero (5.1)");
    m_pUILevel1 = text(160, 94, "Level 23");
    m_pUIPortrait2 = new BXUIImage(this, 40, 159, pMenu, &res.getRect(163));
    m_pUIFrame2 = new BXUIImage(this, 160, 174, pMenu, &frame);
    m_pBtnHero2 = new BXUIButton(this, 145, 159, frame.m_nWidth + 30, frame.m_nHeight + 30, pMenu, &res.getRect(166),
                                 BUTTON_HERO2);
    // The lock lies over the second frame's place. adjustUI shows either the lock with its text or
    // the frame with its button.
    m_pUILock = new BXUIImage(this, 161, 164, game().m_pImages[Game::IMAGE_EXTRA], &res.getRect(388));
    m_pUIName2 = text(170 + frame.m_nWidth, 174,
                      pProfile != nullptr ? pProfile->m_Heroes[DataHero::DIDORA].m_Name.getText() : "");
    m_pUIRank2 = text(160, 194, "Unknown (0)");
    m_pUILevel2 = text(160, 214, "Level 1");
    m_pUILockText = text(160, 234, "*Solve Tarnwood to unlock");
    const BXRect& back = res.getRect(148);
    // Placed from the far corner, leaving 24 pixels to the right of the button and 22 below it.
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pMenu, &back, SWITCH_HERO_BUTTON_BACK);
}

void FormSwitchHero::onLoadResources()
{
    ItemSlots::loadImages();
}

void FormSwitchHero::onShow()
{
    setFocus(nullptr);
    if (game().m_pData == nullptr)
        return;
    m_nHeroOnShow = game().m_pData->m_Profile.m_nActiveHero;
    adjustUI();
}

// Takes no hero, so the caller must first make the wanted one active. The label and the tooltip
// are built from the same percentage and reputation name, so they agree.
void FormSwitchHero::setUIToRank(BXUIText* pText)
{
    const DataHero& hero = game().m_pData->m_Profile.getActiveHero();
    const int p = hero.getReputationInPercent();
    char number[32];
    BXString::formatPercent(number, sizeof number, "%s", p);
    // adjustUI runs again after each change of hero, and without this the lines would pile up in
    // the tooltip.
    pText->clearToolTip();
    pText->addToolTip(hero.getReputationName(-1), ItemSlots::TITLE_COLOUR, m_pFontTitle, 0);
    char line[96];
    std::snprintf(line, sizeof line, "Star Rating Average: %s", number);
    pText->addToolTip(line, ItemSlots::TEXT_COLOUR, m_pFontText, 0);
    pText->addToolTip("High reputation causes more powerful items|to be offered at the Trade Shop and the Elf Hut.",
                      ItemSlots::TEXT_COLOUR, m_pFontText, 0);
    std::snprintf(line, sizeof line, "Reputation: %s (%s)", number, hero.getReputationName(-1));
    pText->setText(line);
}

void FormSwitchHero::adjustUI()
{
    if (game().m_pData == nullptr)
        return;
    Data& data = *game().m_pData;
    DataProfile& profile = data.m_Profile;
    // The hero screen's form builds the tooltips, so its resources are loaded before the loop
    // calls on it.
    auto* pHeroForm = static_cast<FormHero*>(game().getForm(Game::FORM_HERO));
    pHeroForm->loadResources();
    // The real choice, kept because the loop overwrites m_nActiveHero. An early exit between here
    // and the line that restores it would leave the wrong hero active.
    const int h = profile.m_nActiveHero;
    for (int nHero : {0, static_cast<int>(DataHero::DIDORA)}) {
        profile.m_nActiveHero = nHero;
        int nGold = 0;
        int nLives = 0;
        bool bDouble = false;
        // The tower data is loaded anew for each hero before the profile is applied, so the second
        // hero's figures do not start from the first's.
        data.m_Game.loadTowerData();
        data.m_Game.applyProfile(&profile, nGold, nLives, bDouble);
        pHeroForm->setHeroToolTips(getPortrait(nHero), nLives, nGold, nHero == h);
        // Levels are stored from 0 and shown from 1: a stored 22 reads "Level 23".
        getLevel(nHero)->setText("Level %d", profile.m_Heroes[nHero].m_nLevel + 1);
        getName(nHero)->setText(profile.m_Heroes[nHero].m_Name.getText());
        setUIToRank(getRank(nHero));
    }
    profile.m_nActiveHero = h;
    const Res& res = *game().m_pRes;
    const BXRect& selected = res.getRect(164);
    const BXRect& other = res.getRect(165);
    // Only the texture origin changes, so both frames keep the size of picture 164. With hero 3
    // active, the first frame takes picture 165 and the second takes 164.
    m_pUIFrame1->setTexCoords(h == 0 ? selected.m_nX : other.m_nX, h == 0 ? selected.m_nY : other.m_nY);
    m_pUIFrame2->setTexCoords(h != 0 ? selected.m_nX : other.m_nX, h != 0 ? selected.m_nY : other.m_nY);
    m_pUIFrame1->invalidate(2);
    m_pUIFrame2->invalidate(2);
    // A locked mage loses only her frame and button; her portrait, name, rank and level stay in
    // view.
    const bool bMage = profile.isMageHeroUnlocked();
    m_pUIFrame2->setVisible(bMage);
    m_pBtnHero2->setVisible(bMage);
    m_pUILock->setVisible(!bMage);
    m_pUILockText->setVisible(!bMage);
}

void FormSwitchHero::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || game().m_pData == nullptr)
        return;
    Data& data = *game().m_pData;
    DataProfile& profile = data.m_Profile;
    if (pSender == m_pBtnHero1 || pSender == m_pBtnHero2) {
        const int nHero = pSender == m_pBtnHero1 ? 0 : static_cast<int>(DataHero::DIDORA);
        // A hidden button takes no touch; the check keeps a locked mage unselectable all the same.
        if (nHero == DataHero::DIDORA && !profile.isMageHeroUnlocked())
            return;
        // A tap on the hero who is already active skips the refresh but still plays the sound.
        if (profile.m_nActiveHero != nHero) {
            profile.m_nActiveHero = nHero;
            adjustUI();
        }
        game().playSound(ItemSlots::SOUND_MOVE);
    } else if (pSender == m_pBtnBack) {
        // The comparison is with the hero at onShow, not with the last tap: going from 0 to 3 and
        // back to 0 saves nothing.
        if (profile.m_nActiveHero != m_nHeroOnShow) {
            data.saveProfile();
            game().changeActiveHero(profile.m_nActiveHero);
            // The stronghold is the next screen shown, so its slots are bound to the new hero
            // before it appears.
            static_cast<FormStronghold*>(game().getForm(Game::FORM_STRONGHOLD))->adjustUIs();
            static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP))->calcMapStars();
        }
        game().playSound(SOUND_BACK);
        game().show(Game::FORM_STRONGHOLD, 2);
        game().playSound(SOUND_SCREEN);
    }
}
