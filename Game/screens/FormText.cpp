// FormText: the pages of both chains, the page buttons and the picture cache.
#include "screens/FormText.h"
#include "screens/MenuSounds.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIMultiImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"
#include "screens/FormLibrary.h"

namespace {

// Builds one bestiary page at a time from two constant tables and manages the pictures those pages
// need. setInfo is the centre: it drops the old page's widgets, finds the row for the page number,
// has the page built, sets the previous and next buttons, and then gives back pictures that the
// new page left unused. Pictures come in through addUIImage and addImage, which share the cache
// slots and their used marks with setInfo. The page buttons simply call setInfo again with the
// neighbour's number.
enum { TEXT_BUTTON_BACK = 1, TEXT_BUTTON_PREV, TEXT_BUTTON_NEXT };

// A row has no page number of its own, since its place in the table is the number. nPrev and nNext
// are page numbers too, and -1, the value of NO_PAGE, ends the chain.
struct EmpirePage {
    int nType;
    const char* pClass;
    int nRank;
    int nSrcX, nSrcY;
    bool bRanged;
    const char* pLines[4]; // the quotation; missing lines empty
    int nPrev, nNext;
};

// setInfo indexes this table directly, so the order of rows must match the page numbers: row 3
// links back to 2 and on to 4. The size is FIRST_ORC_PAGE, and the Orc pages are numbered from
// there, so another row here would collide with page 8.
constexpr EmpirePage EMPIRE_PAGES[FormText::FIRST_ORC_PAGE] = {
    {4, "Infantry", 2, 0, 0, false,
     {"\"A shield for every friend,", "a blade for every foe.\"", "- Captain of Dariviruvo", ""}, -1, 1},
    {5, "Infantry", 3, 0, 128, false, {"\"Pain is only the drum", "that calls us forward.\"", "", ""}, 0, 2},
    {11, "Bowman", 2, 128, 0, true,
     {"\"Count the arrows, not", "the orcs. The arrows", "will see to the orcs.\"", ""}, 1, 3},
    {12, "Bowman", 3, 128, 128, true,
     {"\"I have walked these roads", "since I was a boy. Nothing", "crosses them that I do", "not see first.\""}, 2, 4},
    {15, "Spellcaster", 2, 256, 0, true,
     {"\"Lightning asks no leave", "of armour or of shield.", "Keep them at a distance", "and let the sky speak.\""}, 3, 5},
    {16, "Spellcaster", 3, 256, 0, true, {"\"One bolt for the leader,", "and one for all who follow.\"", "", ""}, 4, 6},
    {21, "Infantry", 1, 384, 0, false,
     {"\"Gold in their pockets?", "Not any more. Rings?", "Gone as well. Courage?", "That they may keep.\""}, 5, 7},
    {24, "Infantry", 3, 384, 128, false,
     {"\"He eats for three, sleeps", "for four and fights for ten.", "We feed him well.\"", "- a cook of Gardbridge"}, 6, -1},
};

// Unlike the Empire rows, these carry their page number and are found by search, so they can stand
// in chain order: 8, 17, 10, 9 and so on to 22. Neighbours name each other, so putting a page in
// between means changing nNext in the row before and nPrev in the row after.
struct OrcPage {
    int nPage;
    int nType;
    const char* pClass;
    int nRank;
    int nSrcX, nSrcY;
    const char* pLine1;
    const char* pLine2;
    int nPrev, nNext;
};

// In the order of the chain.
constexpr OrcPage ORC_PAGES[] = {
    {8, 0, "Infantry", 1, 0, 0, "First Appearance: Dariviruvo", "Weakness: Archer", -1, 17},
    {17, 21, "Infantry", 1, 384, 256, "First Appearance: Marshwood", "Weakness: Ranger", 8, 10},
    {10, 36, "Infantry", 1, 0, 256, "First Appearance: Silverkeep", "Weakness: Warrior", 17, 9},
    {9, 3, "Infantry", 1, 128, 0, "First Appearance: Dariviruvo", "Weakness: Archer", 10, 11},
    {11, 8, "Flyer", 1, 384, 0, "First Appearance: Dariviruvo", "Weakness: Archer", 9, 12},
    {12, 10, "Infantry", 2, 384, 128, "First Appearance: Dariviruvo", "Weakness: Warrior", 11, 16},
    {16, 19, "Infantry", 2, 256, 256, "First Appearance: Marshwood", "Weakness: Ranger", 12, 14},
    {14, 38, "Flyer", 2, 256, 0, "First Appearance: Helegom", "Weakness: Mage", 16, 13},
    {13, 15, "Flyer", 2, 0, 384, "First Appearance: Cloudpass", "Weakness: Mage", 14, 19},
    {19, 25, "Infantry", 3, 256, 128, "First Appearance: Dariviruvo", "Weakness: Mage", 13, 15},
    {15, 17, "Infantry", 3, 128, 256, "First Appearance: Marshwood", "Weakness: Warrior", 19, 21},
    {21, 30, "Infantry", 3, 256, 384, "First Appearance: Siria", "Weakness: Berserker", 15, 20},
    {20, 27, "Spellcaster", 4, 0, 512, "First Appearance: Siria", "Weakness: ?", 21, 23},
    {23, 34, "Infantry", 4, 128, 128, "First Appearance: Tarnwood", "Weakness: ?", 20, 22},
    {22, 31, "Infantry", 4, 0, 128, "First Appearance: Breewich", "Weakness: ?", 23, -1},
};

} // namespace

FormText::FormText(const BXRect& rect) : BXForm(rect, 1)
{
    // A starting capacity, not a limit: the list grows when a page has more widgets.
    m_pageItems.reserve(5);
}

FormText::~FormText() = default;

void FormText::onInit()
{
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontText = game().getFont("BookAntiqua19");
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;

    m_pUIBkg = new BXUIMultiImage(this, 0, 0, w, h, pMenu);
    m_pUIBkg->fillDrawRect(&res.getRect(121), &res.getRect(122), &res.getRect(123), &res.getRect(124), &res.getRect(125),
                           &res.getRect(126), &res.getRect(127), &res.getRect(128), &res.getRect(129));
    const BXRect& banner = res.getRect(117);
    m_pUIBanner = new BXUIImage(this, (w - banner.m_nWidth) / 2, 0, pMenu, &banner);

    const BXRect& pressedPrev = res.getRect(187);
    const BXRect& pressedNext = res.getRect(188);
    // The two page buttons stand around a line at three fifths of the width, with 15 pixels on
    // either side. At a width of 480 the line is at 288, so the next button starts at 303. The
    // pressed pictures' sizes set the positions.
    m_pBtnPrev = new BXUIButton(this, 3 * w / 5 - pressedPrev.m_nWidth - 15, h - pressedPrev.m_nHeight - 25, pMenu,
                                &res.getRect(185), TEXT_BUTTON_PREV);
    m_pBtnPrev->setHighlight(pressedPrev.m_nX, pressedPrev.m_nY);
    m_pBtnNext = new BXUIButton(this, 3 * w / 5 + 15, h - pressedNext.m_nHeight - 25, pMenu, &res.getRect(186),
                                TEXT_BUTTON_NEXT);
    m_pBtnNext->setHighlight(pressedNext.m_nX, pressedNext.m_nY);

    const BXRect& back = res.getRect(148);
    m_pBtnBack = new BXUIButton(this, w - 24 - back.m_nWidth, h - 17 - back.m_nHeight, pMenu, &back, TEXT_BUTTON_BACK);

    for (int i = 0; i < MAX_IMAGE_CACHED; ++i) {
        m_pImageCached[i] = nullptr;
        m_bImageUsed[i] = false;
    }
}

void FormText::onLoadResources()
{
    Data* pData = game().m_pData;
    if (pData == nullptr)
        return;
    // These three are needed only for the call; the pages read the battle state that applyProfile
    // leaves behind.
    int nGold = 0;
    int nLives = 0;
    bool bDouble = false;
    pData->m_Game.loadTowerData();
    pData->m_Game.applyProfile(&pData->m_Profile, nGold, nLives, bDouble);
}

void FormText::onUnloadResources()
{
    // Only the widgets go here. Cached pictures stay until a later page or releaseImageCache drops
    // them.
    releaseAllUIItems();
}

void FormText::onDraw(BXGraphics* pGraphics, int x, int y)
{
    // The form draws its widgets first, so that the title comes out on top of the banner.
    BXForm::onDraw(pGraphics, x, y);
    pGraphics->drawText(m_Rect.m_nWidth / 2, y + 13, m_strTitle.getText(), 0, m_pFontTitle, BXGraphics::ALIGN_CENTER);
}

void FormText::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK)
        return;
    if (pSender == m_pBtnBack) {
        FormLibrary::returnFromBook();
    } else if (pSender == m_pBtnPrev) {
        game().playSound(SOUND_CLICK);
        // The number is passed by value, so setInfo can reset m_nPrevPage and still know which
        // page to build.
        setInfo(m_nPrevPage, nullptr);
    } else if (pSender == m_pBtnNext) {
        game().playSound(SOUND_CLICK);
        setInfo(m_nNextPage, nullptr);
    }
}

void FormText::setInfo(int nPage, const char* pTitle)
{
    releaseAllUIItems();
    if (pTitle != nullptr)
        m_strTitle.set(pTitle);
    // Marks start clear, and addUIImage sets them again while the page is built. The last loop can
    // then tell this page's pictures from the leftovers.
    for (bool& bUsed : m_bImageUsed)
        bUsed = false;

    // A number without a row, such as 18, leaves both at NO_PAGE, and both buttons are hidden.
    m_nPrevPage = NO_PAGE;
    m_nNextPage = NO_PAGE;
    if (nPage >= 0 && nPage < FIRST_ORC_PAGE) {
        const EmpirePage& p = EMPIRE_PAGES[nPage];
        m_nPrevPage = p.nPrev;
        m_nNextPage = p.nNext;
        setToEmpireUnitInfo(p.nType, p.pClass, p.nRank, p.nSrcX, p.nSrcY, p.bRanged, p.pLines[0], p.pLines[1],
                            p.pLines[2], p.pLines[3]);
    } else {
        // Negative numbers also come this way and match nothing. Page numbers are unique in the
        // table, so at most one row builds a page.
        for (const OrcPage& p : ORC_PAGES) {
            if (p.nPage != nPage)
                continue;
            m_nPrevPage = p.nPrev;
            m_nNextPage = p.nNext;
            setToOrcUnitInfo(p.nType, p.pClass, p.nRank, p.nSrcX, p.nSrcY, false, p.pLine1, p.pLine2, "", "");
        }
    }

    // Before onInit neither button exists. onInit creates them together, so one check covers both.
    if (m_pBtnPrev != nullptr) {
        m_pBtnPrev->setVisible(m_nPrevPage != NO_PAGE);
        m_pBtnNext->setVisible(m_nNextPage != NO_PAGE);
    }

    // Pictures this page does not use are given back at once.
    for (int i = 0; i < MAX_IMAGE_CACHED; ++i) {
        // This runs after the build, so a picture that the old and the new page share stays loaded
        // and is not read again.
        if (!m_bImageUsed[i])
            releaseCachedImage(i);
    }
}

void FormText::releaseCachedImage(int nSlot)
{
    BXImage* pImage = m_pImageCached[nSlot];
    // The slot is emptied whether or not the picture still needs unloading, so it can be used
    // again in either case.
    m_pImageCached[nSlot] = nullptr;
    m_bImageUsed[nSlot] = false;
    // The battle loader unloads every shared image: a picture found unloaded was already given back.
    if (pImage != nullptr && pImage->isLoaded())
        pImage->unload();
}

BXImage* FormText::addImage(int nImageIdx)
{
    BXImage* pImage = game().m_pImages[nImageIdx];
    // A picture that someone else loaded is returned without taking a slot, so this form does not
    // unload what it did not load.
    if (pImage->isLoaded())
        return pImage;
    // A slot may still hold the picture after someone else unloaded it: that slot loads it again.
    int nSlot = 0;
    while (nSlot < MAX_IMAGE_CACHED && m_pImageCached[nSlot] != pImage)
        ++nSlot;
    // Otherwise the first empty slot is taken: with slots 0 and 2 filled, the new picture goes
    // into slot 1.
    if (nSlot == MAX_IMAGE_CACHED) {
        nSlot = 0;
        while (nSlot < MAX_IMAGE_CACHED && m_pImageCached[nSlot] != nullptr)
            ++nSlot;
    }
    // Leftovers of the old page are released only after the new one is built, so the pictures of
    // both count towards the five slots.
    BX_ASSERT(nSlot < MAX_IMAGE_CACHED);
    m_pImageCached[nSlot] = pImage;
    pImage->load();
    return pImage;
}

BXUIImage* FormText::addUIImage(int x, int y, int nImageIdx, int nSrcX, int nSrcY, int nWidth, int nHeight,
                                int nShadowX, int nShadowY)
{
    BXImage* pImage = addImage(nImageIdx);
    // A picture loaded elsewhere may have no slot; then nothing is marked, and the clean-up in
    // setInfo does not touch it.
    for (int i = 0; i < MAX_IMAGE_CACHED; ++i) {
        if (m_pImageCached[i] == pImage) {
            m_bImageUsed[i] = true;
            break;
        }
    }
    const BXRect tex(nSrcX, nSrcY, nWidth, nHeight);
    auto* pWidget = new BXUIImage(this, x, y, pImage, &tex);
    if (nShadowX != 0 || nShadowY != 0)
        pWidget->setShadow(nShadowX, nShadowY);
    m_pageItems.push_back(pWidget);
    return pWidget;
}

void FormText::releaseImageCache()
{
    // Used marks do not matter here, so the picture of the page on show goes too. Empty slots pass
    // through without effect.
    for (int i = 0; i < MAX_IMAGE_CACHED; ++i)
        releaseCachedImage(i);
}

void FormText::releaseAllUIItems()
{
    for (BXUI* pWidget : m_pageItems)
        pWidget->setAlive(false);
    // The pointers must be forgotten now: the form deletes the marked widgets at its next update,
    // and a later call would otherwise reach into deleted objects.
    m_pageItems.clear();
}
