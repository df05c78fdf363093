// FormLibrary: the secrets offered map by map, the purchase, the switches and their effects.
#include "screens/FormLibrary.h"
#include "screens/MenuSounds.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUISlider.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"
#include "screens/DialogMenu4LinesInfo.h"
#include "screens/DialogMenuBox.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/FormBeastiary.h"
#include "screens/FormText.h"
#include "screens/FormTradeShop.h"
#include "screens/FormWorldMap.h"

#include <cstdio>

namespace {

// Sells secrets for tokens and lets bought ones be switched on and off. rearrangeSecrets filters
// the SECRETS table by maps won, and addSecret splits the result into an unsold and a bought list
// by the profile's m_nGoodies value: 1 is bought and off, 2 is on. adjustUIs shows one page of
// each list. A click on an affordable secret opens a dialog whose result returns through onEvent
// to unlockLibraryItem; a switch goes to setSecret, which stores the value with its effect or
// opens a screen. The lists are rebuilt from the profile, which holds the lasting state.
constexpr int SOUND_SWITCH = 35;

// The row bases are ten apart, so the ids stay distinct while ROWS is at most 10. onEvent tells
// the widgets apart by pointer, not by these ids.
enum {
    LIBRARY_BUTTON_BACK = 1, LIBRARY_BUTTON_PREV, LIBRARY_BUTTON_NEXT, BUTTON_LEFT_PREV, BUTTON_LEFT_NEXT,
    BUTTON_LIBRARY = 10,  // + row
    BUTTON_UNLOCKED = 20, // + row
    SWITCH = 30           // + row
};

constexpr unsigned TOOLTIP_TITLE = 0x6496DC;
constexpr unsigned TOOLTIP_TEXT = 0xE5EFF9;

// Unit types whose unlock flag a secret carries.
constexpr int UNIT_MINI_OGRE = 24;
constexpr int UNIT_ARCHMAGE = 16;

// One offer of the library. nGoodiesId indexes the profile's m_nGoodies and so ties the entry to
// its saved state; it must be unique in the table and accepted by isSecretEntry, or its switch
// does nothing.
struct Secret {
    int nGoodiesId;
    const char* pName;
    int nCost;
    const char* pLine1;
    const char* pLine2;
    int nIcon;
    int nAfterMap; // offered once this map has been won
};

// The order of both lists.
constexpr Secret SECRETS[] = {
    {1, "Rock Mix", 8, "Secret music for menu", "rock style", 364, 1},
    {2, "Gardbridge", 50, "Secret quest", "Defend the two gates", 362, 1},
    {0, "Bestiary - The Empire", 10, "List of human units", "with detailed stats", 359, 2},
    {3, "Mini Ogre", 60, "An extra defender", "Mini but deadly", 361, 2},
    {4, "Bestiary - Orc Hordes", 10, "List of orc units", "with detailed stats", 359, 3},
    {6, "Poison Jar", 20, "Special ability for halfling lv.5", "poison weapons for nearby allies", 360, 3},
    {7, "Spellbook - Chain Lightning", 40, "Promote one mage to archmage", "Lightning strikes to multiple foes", 363, 4},
    {14, "Haste", 120, "Increases the Normal and", "Fast-Forward game speed", 369, 5},
    {11, "Auto Restock Items", 200, "Re-enter Trade Shop and Elf Hut", "to restock items", 367, 5},
    {8, "Rock Mix", 18, "Secret music for quest", "rock style", 364, 6},
    {9, "Imperial Access", 100, "Imperial access at the shops", "for royalty and RICH heroes only", 366, 6},
    {5, "Trade Shop Discount", 5, "10% discount at", "the Empire's Trade Shop", 365, 7},
    {13, "Stronghold Upgrade", 80, "Double storage size", "of the Stronghold", 368, 7},
    {12, "Bestiary - Boss Units", 10, "List of boss units", "with detailed stats", 359, 8},
    {15, "Comic - Siria", 1, "Story by the Ravelmoor writers", "Pinch To Zoom / Drag to Scroll", 370, 8},
};

// Entries that open a screen: bought, they stay at 1 and their switch opens the screen.
bool isScreenSecret(int nId)
{
    return nId == 0 || nId == 4 || nId == 12 || nId == 15;
}

// The table uses ids 0 to 15 except 10, and this test must follow it when an entry is added.
bool isSecretEntry(int nId)
{
    return nId >= 0 && nId <= 15 && nId != 10;
}

// Dereferences the game's data without a check, so callers need a loaded profile; adjustUIs tests
// for one first.
DataProfile& profile()
{
    return game().m_pData->m_Profile;
}

} // namespace

FormLibrary::FormLibrary(const BXRect& rect) : BXForm(rect, 1)
{
}

FormLibrary::~FormLibrary()
{
    removeAllSecrets();
}

void FormLibrary::onInit()
{
    m_pImage = std::make_unique<GLImage>("gui_library.png", 0, 0, BXImage::PF_AUTO);
    BXImage* pImage = m_pImage.get();
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontText = game().getFont("BookAntiqua19");
    const Res& res = *game().m_pRes;
    const BXRect& icon = res.getRect(359);

    m_pUIBkg = new BXUIImage(this, 0, 0, pImage, &res.getRect(348));
    for (int i = 0; i < ROWS; ++i)
        m_pBtnUnlocked[i] = new BXUIButton(this, 50, 88 + 50 * i, pImage, &icon, BUTTON_UNLOCKED + i);
    const BXRect& off = res.getRect(350);
    for (int i = 0; i < ROWS; ++i) {
        // Half the height difference centres each switch on the icon beside it.
        m_pSwitches[i] = new BXUISlider(this, 105, 88 + 50 * i + (icon.m_nHeight - off.m_nHeight) / 2, 43, pImage,
                                        &res.getRect(349), SWITCH + i);
        m_pSwitches[i]->setDisableTex(off.m_nX, off.m_nY);
    }
    const BXRect& prev = res.getRect(353);
    const BXRect& next = res.getRect(354);
    m_pBtnLeftPrev = new BXUIButton(this, 42, 281 - prev.m_nHeight, pImage, &prev, BUTTON_LEFT_PREV);
    m_pBtnLeftPrev->setHighlight(prev.m_nX, prev.m_nY);
    m_pBtnLeftPrev->setDisableTex(res.getRect(355).m_nX, res.getRect(355).m_nY);
    m_pBtnLeftNext = new BXUIButton(this, 217 - next.m_nWidth, 281 - next.m_nHeight, pImage, &next, BUTTON_LEFT_NEXT);
    m_pBtnLeftNext->setHighlight(next.m_nX, next.m_nY);
    m_pBtnLeftNext->setDisableTex(res.getRect(356).m_nX, res.getRect(356).m_nY);
    m_pUILeftPage = new BXUIText(this, 129, 256, "page", 0, m_pFontTitle, BXGraphics::ALIGN_CENTER);

    const BXRect& tag = res.getRect(358);
    for (int i = 0; i < ROWS; ++i)
        m_pBtnLibrary[i] = new BXUIButton(this, 255 + 64 * i, 112, pImage, &icon, BUTTON_LIBRARY + i);
    for (int i = 0; i < ROWS; ++i)
        m_pUIPriceTags[i] = new BXUIImage(this, 255 + 64 * i + (icon.m_nWidth - tag.m_nWidth) / 2,
                                          111 + icon.m_nHeight, pImage, &tag);
    // The price is a placeholder, as are the page texts; adjustUIs replaces them before a row is
    // shown.
    for (int i = 0; i < ROWS; ++i)
        m_pUIPrices[i] = new BXUIText(this, 255 + 64 * i + icon.m_nWidth / 2, 158, "1150", 0, m_pFontTitle,
                                      BXGraphics::ALIGN_CENTER);
    // The right page's arrows are placed by the size of rects 353 and 354 but drawn from 351 and
    // 352, so each pair has to match in size to stay aligned.
    m_pBtnPrev = new BXUIButton(this, 246, 223 - prev.m_nHeight, pImage, &res.getRect(351), LIBRARY_BUTTON_PREV);
    m_pBtnPrev->setHighlight(prev.m_nX, prev.m_nY);
    m_pBtnPrev->setDisableTex(res.getRect(355).m_nX, res.getRect(355).m_nY);
    m_pBtnNext = new BXUIButton(this, 442 - next.m_nWidth, 223 - next.m_nHeight, pImage, &res.getRect(352),
                                LIBRARY_BUTTON_NEXT);
    m_pBtnNext->setHighlight(next.m_nX, next.m_nY);
    m_pBtnNext->setDisableTex(res.getRect(356).m_nX, res.getRect(356).m_nY);
    m_pUIPage = new BXUIText(this, 344, 198, "page", 0, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    m_pUITokensArea1 = new BXUIText(this, 252, 246, "Imperial", 0, m_pFontTitle, BXGraphics::ALIGN_LEFT);
    m_pUITokensArea2 = new BXUIText(this, 261, 261, "Token", 0, m_pFontTitle, BXGraphics::ALIGN_LEFT);
    m_pUITokens = new BXUIText(this, 349, 252, "5", 0, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    const BXRect& back = res.getRect(357);
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pImage, &back, LIBRARY_BUTTON_BACK);
}

void FormLibrary::onLoadResources()
{
    if (m_pImage != nullptr && !m_pImage->isLoaded())
        m_pImage->load();
}

void FormLibrary::onUnloadResources()
{
    if (m_pImage != nullptr && m_pImage->isLoaded())
        m_pImage->unload();
    // The flag is set only by the Back button, so unloading for a book screen leaves the music
    // alone.
    if (m_bBackToMap)
        game().playNewMusic(4);
}

// Opens both lists at their first page and rebuilds them, so maps won since the last visit add
// their secrets. The achievement is checked here as well as after a purchase, which covers a
// profile that already owns everything.
void FormLibrary::onShow()
{
    unlockAchievements();
    setFocus(nullptr);
    m_nUnlockedPage = 0;
    m_nLibraryPage = 0;
    rearrangeSecrets();
    game().playNewMusic(2);
    // Cleared on each show; otherwise one trip back to the map would make later unloads start the
    // map's music too.
    m_bBackToMap = false;
}

void FormLibrary::addSecret(int nGoodiesId, const char* pName, int nCost, const char* pLine1, const char* pLine2,
                            int nIcon)
{
    auto pSecret = std::make_unique<DataSecret>();
    pSecret->m_strName.set(pName);
    pSecret->m_nCost = nCost;
    pSecret->m_strLine1.set(pLine1);
    pSecret->m_strLine2.set(pLine2);
    pSecret->m_nGoodiesID = nGoodiesId;
    pSecret->m_nIcon = nIcon;
    // The saved value alone decides the list. Both 1 and 2 count as bought, so switching a secret
    // off does not put it up for sale again.
    if (profile().m_nGoodies[nGoodiesId] == DataProfile::GOODIES_NOT_UNLOCKED)
        m_librarySecrets.push_back(std::move(pSecret));
    else
        m_unlockedSecrets.push_back(std::move(pSecret));
}

// The lists own their secrets, so any DataSecret pointer taken from them dangles after this call.
void FormLibrary::removeAllSecrets()
{
    while (!m_librarySecrets.empty())
        m_librarySecrets.pop_back();
    while (!m_unlockedSecrets.empty())
        m_unlockedSecrets.pop_back();
}

// Each map is judged on its own: with stars on maps 1 and 3 only, the entries of map 2 are left
// out while Rock Mix, Gardbridge, the Orc Hordes bestiary and Poison Jar are listed. The pages are
// not reset, since adjustUIs clamps them to the new lengths.
void FormLibrary::rearrangeSecrets()
{
    removeAllSecrets();
    for (int k = 1; k <= 8; ++k) {
        if (profile().bestMapStars(k) <= 0)
            continue;
        for (const Secret& s : SECRETS)
            if (s.nAfterMap == k)
                addSecret(s.nGoodiesId, s.pName, s.nCost, s.pLine1, s.pLine2, s.nIcon);
    }
    adjustUIs();
}

// Fetches the library from the game and makes it ready before showing it. Only the widgets are
// refreshed, as reading a book changes neither list; this also puts the switch that opened the
// book back to off.
void FormLibrary::returnFromBook()
{
    auto* pLibrary = static_cast<FormLibrary*>(game().getForm(Game::FORM_LIBRARY));
    pLibrary->loadResources();
    pLibrary->adjustUIs();
    game().playSound(SOUND_BACK);
    game().show(Game::FORM_LIBRARY, 2);
    game().playSound(SOUND_SCREEN);
}

void FormLibrary::adjustUIs()
{
    // The widgets exist only after onInit, and the profile supplies the switches and tokens.
    if (!isInitialised() || game().m_pData == nullptr)
        return;
    const Res& res = *game().m_pRes;
    DataProfile& p = profile();
    // The page is clamped to the list; an empty list has page 0 and no rows.
    const auto page = [](int n, int& nPage, int& nCount, int& nRows) {
        // Rounds up: 2 * ROWS + 1 entries make 3 pages, and page 2 has a single row. When that
        // entry is bought the count falls to 2 and the page moves back to 1.
        nCount = (n + ROWS - 1) / ROWS;
        if (nPage >= nCount)
            nPage = nCount - 1;
        // Must follow the upper clamp, which turns the page into -1 when the list is empty.
        if (nPage < 0)
            nPage = 0;
        const int nFirst = ROWS * nPage;
        nRows = nFirst + ROWS <= n ? ROWS : n - nFirst;
        return nFirst;
    };

    int nCount = 0;
    int nRows = 0;
    int nFirst = page(static_cast<int>(m_librarySecrets.size()), m_nLibraryPage, nCount, nRows);
    for (int i = 0; i < ROWS; ++i) {
        const bool bShown = i < nRows;
        m_pBtnLibrary[i]->setVisible(bShown);
        m_pUIPriceTags[i]->setVisible(bShown);
        m_pUIPrices[i]->setVisible(bShown);
        // Hidden rows have no entry behind them, so going on would index past the end of the list.
        if (!bShown)
            continue;
        const DataSecret& s = *m_librarySecrets[nFirst + i];
        m_pBtnLibrary[i]->setTexRect(res.getRect(s.m_nIcon));
        m_pUIPrices[i]->setText(s.m_nCost);
    }
    m_pBtnPrev->setEnable(m_nLibraryPage > 0);
    m_pBtnNext->setEnable(m_nLibraryPage + 1 < nCount);
    // Hidden for a single page and for an empty list, whose text would read "1/0".
    m_pUIPage->setVisible(nCount > 1);
    m_pUIPage->setText("%d/%d", m_nLibraryPage + 1, nCount);

    nFirst = page(static_cast<int>(m_unlockedSecrets.size()), m_nUnlockedPage, nCount, nRows);
    for (int i = 0; i < ROWS; ++i) {
        const bool bShown = i < nRows;
        m_pBtnUnlocked[i]->setVisible(bShown);
        m_pSwitches[i]->setVisible(bShown);
        if (!bShown)
            continue;
        const DataSecret& s = *m_unlockedSecrets[nFirst + i];
        m_pBtnUnlocked[i]->setTexRect(res.getRect(s.m_nIcon));
        if (isSecretEntry(s.m_nGoodiesID)) {
            m_pSwitches[i]->setEnable(true);
            // On means exactly 2. Secrets that open a screen stay at 1, so their switch is shown
            // off again whenever this runs.
            m_pSwitches[i]->setOn(p.m_nGoodies[s.m_nGoodiesID] == 2, false);
        }
    }
    m_pBtnLeftPrev->setEnable(m_nUnlockedPage > 0);
    m_pBtnLeftNext->setEnable(m_nUnlockedPage + 1 < nCount);
    m_pUILeftPage->setVisible(nCount > 1);
    m_pUILeftPage->setText("%d/%d", m_nUnlockedPage + 1, nCount);

    m_pUITokens->setText(p.m_nTokens);
    // This method runs after every purchase and page turn, so old lines are cleared first or they
    // would pile up.
    m_pUITokens->clearToolTip();
    char line[64];
    m_pUITokens->addToolTip("Imperial Tokens", TOOLTIP_TITLE, m_pFontTitle, 0);
    std::snprintf(line, sizeof line, "%d token(s) available", p.m_nTokens);
    m_pUITokens->addToolTip(line, TOOLTIP_TITLE, m_pFontText, 0);
    m_pUITokens->addToolTip("Spend Imperial Tokens to", TOOLTIP_TEXT, m_pFontText, 0);
    std::snprintf(line, sizeof line, "unlock %s", "Secrets");
    m_pUITokens->addToolTip(line, TOOLTIP_TEXT, m_pFontText, 0);
    m_pUITokens->addToolTip("at the Great Library", TOOLTIP_TEXT, m_pFontText, 0);
    // Copied once all the lines are in, so the two caption words show the same tooltip as the
    // number.
    m_pUITokensArea1->copyToolTip(*m_pUITokens);
    m_pUITokensArea2->copyToolTip(*m_pUITokens);
}

// nIndex counts through the whole unsold list, not the visible rows. With enough tokens it offers
// the purchase, otherwise it only shows the details; nothing is spent here.
void FormLibrary::showLibraryItem(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < static_cast<int>(m_librarySecrets.size()));
    const DataSecret* pSecret = m_librarySecrets[nIndex].get();
    const DataProfile& p = profile();
    BX_ASSERT(p.m_nGoodies[pSecret->m_nGoodiesID] == DataProfile::GOODIES_NOT_UNLOCKED);
    char cost[64];
    std::snprintf(cost, sizeof cost, "Cost to unlock: %d tokens", pSecret->m_nCost);
    if (p.m_nTokens >= pSecret->m_nCost) {
        auto* pBox = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
        pBox->loadResources();
        // The tag is the index plus one, so that 0 can stand for no item; onEvent takes the one
        // off again.
        pBox->setSelection(pSecret->m_strName.getText(), pSecret->m_strLine1.getText(), pSecret->m_strLine2.getText(),
                           cost, "Unlock", "Cancel", nIndex + 1);
        game().showDialog(pBox);
    } else {
        auto* pBox = static_cast<DialogMenu4LinesInfo*>(game().getForm(Game::DIALOG_MENU_4_LINES_INFO));
        pBox->loadResources();
        pBox->setInfo(pSecret->m_strName.getText(), pSecret->m_strLine1.getText(), pSecret->m_strLine2.getText(), cost,
                      "- Not enough tokens to unlock -", 0);
        game().showDialog(pBox);
    }
}

// Information only: the bought secret is changed through its switch, so the box has an empty line
// in place of the cost.
void FormLibrary::showUnlockedItem(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < static_cast<int>(m_unlockedSecrets.size()));
    const DataSecret* pSecret = m_unlockedSecrets[nIndex].get();
    BX_ASSERT(profile().m_nGoodies[pSecret->m_nGoodiesID] != DataProfile::GOODIES_NOT_UNLOCKED);
    auto* pBox = static_cast<DialogMenu4LinesInfo*>(game().getForm(Game::DIALOG_MENU_4_LINES_INFO));
    pBox->loadResources();
    pBox->setInfo(pSecret->m_strName.getText(), pSecret->m_strLine1.getText(), pSecret->m_strLine2.getText(), "",
                  "- This secret is unlocked -", 0);
    game().showDialog(pBox);
}

// Completes a confirmed purchase; the caller must have a valid index into the unsold list and
// enough tokens. Buying Mini Ogre for 60 with 75 tokens leaves 15, sets its value to 1 and then,
// through setSecret, to 2 with the unit's flag, and saves.
void FormLibrary::unlockLibraryItem(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < static_cast<int>(m_librarySecrets.size()));
    const DataSecret* pSecret = m_librarySecrets[nIndex].get();
    DataProfile& p = profile();
    BX_ASSERT(p.m_nGoodies[pSecret->m_nGoodiesID] == DataProfile::GOODIES_NOT_UNLOCKED);
    BX_ASSERT(p.m_nTokens >= pSecret->m_nCost);
    p.m_nTokens -= pSecret->m_nCost;
    const int nId = pSecret->m_nGoodiesID;
    p.m_nGoodies[nId] = 1;
    // setSecret would open the screen for these and never save, so the purchase is saved here and
    // the value stays at 1.
    if (isScreenSecret(nId))
        game().m_pData->saveProfile();
    else
        setSecret(nId, true); // switched on at once, with its effect; saves
    unlockAchievements();
    // Comes last because it destroys the object behind pSecret and moves the entry to the bought
    // list.
    rearrangeSecrets();
}

// Applies a switch to a bought secret: 2 for on, 1 for off. An unknown id or an unchanged value
// returns without saving. It does not check that the secret was bought, so callers must pass ids
// from the bought list or ones just paid for.
void FormLibrary::setSecret(int nGoodiesId, bool bOn)
{
    if (!isSecretEntry(nGoodiesId))
        return;
    DataProfile& p = profile();
    const int nValue = bOn ? 2 : 1;
    // For secrets that open a screen the value is always 1 once bought, so switching off ends here
    // and switching on goes through to the screen.
    if (p.m_nGoodies[nGoodiesId] == nValue)
        return;
    Data& data = *game().m_pData;
    // Writes the value and saves the whole profile at once; anything else that belongs in the same
    // save has to be set before this is called.
    const auto store = [&] {
        p.m_nGoodies[nGoodiesId] = nValue;
        data.saveProfile();
    };
    const auto openUnitPages = [&](int nPage, const char* pTitle) {
        auto* pText = static_cast<FormText*>(game().getForm(Game::FORM_TEXT));
        pText->loadResources();
        pText->update(1); // deletes the widgets of the page shown last
        pText->setInfo(nPage, pTitle);
        game().show(Game::FORM_TEXT, 1);
        game().playSound(SOUND_SCREEN);
    };
    // The cases that open a screen leave the value alone, while the others store it and refresh
    // whatever depends on it at once.
    switch (nGoodiesId) {
    case 0: openUnitPages(0, "Bestiary - The Empire"); break;
    case 4: openUnitPages(8, "Bestiary - Orc Hordes"); break;
    case 12: {
        auto* pBeastiary = static_cast<FormBeastiary*>(game().getForm(Game::FORM_BEASTIARY));
        pBeastiary->loadResources();
        pBeastiary->setBeastiary(2);
        game().show(Game::FORM_BEASTIARY, 1);
        game().playSound(SOUND_SCREEN);
        break;
    }
    case 15:
        game().getForm(Game::FORM_COMIC)->loadResources();
        game().show(Game::FORM_COMIC, 0);
        break;
    case 1:
        // Switching either way stops the music and starts track 0 again, with the new value
        // already stored.
        game().stopMusic(true);
        store();
        game().playNewMusic(0);
        break;
    case 2:
        store();
        // The map's stars are recalculated after the value is stored, so the new setting is
        // already in the profile.
        static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP))->calcMapStars();
        break;
    case 3:
        // Not done through store(), which would save before the unit's flag is set; this way the
        // switch and the flag reach the profile in one save.
        p.m_nGoodies[nGoodiesId] = nValue;
        p.m_nUnitUnlocked[UNIT_MINI_OGRE] = bOn ? 1 : 0;
        data.saveProfile();
        break;
    case 7:
        // As with the Mini Ogre, the unit's flag follows the switch and is set before the save.
        p.m_nGoodies[nGoodiesId] = nValue;
        p.m_nUnitUnlocked[UNIT_ARCHMAGE] = bOn ? 1 : 0;
        data.saveProfile();
        break;
    case 9:
        store();
        // The shop's inventory pages are recalculated and put back to the default after the access
        // has changed.
        static_cast<FormTradeShop*>(game().getForm(Game::FORM_TRADE_SHOP))->recalcInventoryPageAndSetToDefault();
        break;
    // The remaining secrets, such as Haste or the shop discount, need only their stored value
    // here.
    default: store(); break;
    }
}

void FormLibrary::unlockAchievements()
{
    // Relies on the system instance being a GLSystem. Calls may repeat once all secrets are owned,
    // as each visit and purchase tests again.
    if (profile().areAllSecretsUnlocked())
        static_cast<GLSystem*>(BXSystem::m_pInstance)->unlockAchievement(ACHIEVEMENT_ALL_SECRETS);
}

void FormLibrary::onEvent(int nCode, BXObject* pSender, int nParam)
{
    switch (nCode) {
    case BXUIButton::EVENT_CLICK: {
        if (pSender == m_pBtnBack) {
            static_cast<FormText*>(game().getForm(Game::FORM_TEXT))->releaseImageCache();
            game().stopMusic(true);
            // Set before the map is shown, so that onUnloadResources finds it when the library's
            // resources go and starts the map's music.
            m_bBackToMap = true;
            game().show(Game::FORM_WORLD_MAP, 2);
            game().playSound(SOUND_BACK);
            game().playSound(SOUND_SCREEN);
            break;
        }
        if (pSender == m_pBtnPrev || pSender == m_pBtnNext) {
            game().playSound(SOUND_CLICK);
            // Steps without a bounds check, since adjustUIs clamps the page and disables the arrow
            // at either end.
            m_nLibraryPage += pSender == m_pBtnPrev ? -1 : 1;
            adjustUIs();
            break;
        }
        if (pSender == m_pBtnLeftPrev || pSender == m_pBtnLeftNext) {
            game().playSound(SOUND_CLICK);
            m_nUnlockedPage += pSender == m_pBtnLeftPrev ? -1 : 1;
            adjustUIs();
            break;
        }
        // Turns the visible row into an index into the whole list: row 1 on page 2 is entry 2 *
        // ROWS + 1.
        for (int i = 0; i < ROWS; ++i) {
            if (pSender == m_pBtnLibrary[i])
                showLibraryItem(ROWS * m_nLibraryPage + i);
            else if (pSender == m_pBtnUnlocked[i])
                showUnlockedItem(ROWS * m_nUnlockedPage + i);
        }
        break;
    }
    case BXUISlider::EVENT_SWITCHED:
        game().playSound(SOUND_SWITCH);
        for (int i = 0; i < ROWS; ++i) {
            const int nIndex = ROWS * m_nUnlockedPage + i;
            // The bound guards against a row with no entry behind it. setSecret does not rebuild
            // the lists, so the loop can go on afterwards.
            if (pSender == m_pSwitches[i] && nIndex < static_cast<int>(m_unlockedSecrets.size()))
                setSecret(m_unlockedSecrets[nIndex]->m_nGoodiesID, m_pSwitches[i]->isOn());
        }
        break;
    case Game::EVENT_DIALOG_RESULT: {
        BXDialog* pFrom = game().getResultDialog();
        // Only result 0 from the purchase dialog buys; any other result, or another dialog's,
        // changes nothing.
        if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO) && nParam == 0) {
            const int nTag = static_cast<DialogMenuBox*>(pFrom)->m_nTag;
            // The tag is checked against the list as it is now, so 0 or a number past the end is
            // ignored; tag 3 buys index 2.
            if (nTag >= 1 && nTag <= static_cast<int>(m_librarySecrets.size()))
                unlockLibraryItem(nTag - 1);
        }
        break;
    }
    default:
        break;
    }
    (void)nParam;
}
