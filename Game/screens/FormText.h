// The unit pages of the bestiary: one page per unit, eight of the Empire's units and fifteen of
// the Orc Hordes' enemies, each chain walked with a previous and a next button. A page shows the
// portrait, a header line, a few text lines, the values of levels 1 to 5 under level badges, the
// speeds and the abilities, with tooltips that explain them. The Empire pages read the player's
// battle state after the profile is applied to it, so they show what heroes, items and secrets
// give; the Orc pages read the enemy table.
//
// Every widget of a page belongs to the page until the next page replaces it; it is then marked
// and deleted by the form at its next update. The two bestiary pictures are loaded through a
// cache of at most five images that this form loaded itself; a page unloads the cached pictures
// it does not use, and the library's back button releases the rest.
#pragma once

#include "BXForm.h"
#include "BXString.h"

#include <cstdint>
#include <vector>

class BXFont;
class BXImage;
class BXUI;
class BXUIButton;
class BXUIImage;
class BXUIMultiImage;
class BXUIText;
class DataTowerType;
class DataWalkerType;

class FormText : public BXForm {
public:
    static constexpr int MAX_IMAGE_CACHED = 5;
    static constexpr int PAGE_COUNT = 24;     // page numbers 0-23; 18 is no page
    static constexpr int FIRST_ORC_PAGE = 8;  // pages 0-7 are the Empire's
    static constexpr int NO_PAGE = -1;
    static constexpr int TOUCH_TO_VIEW_LAST_Y = 274; // "(Touch to view)" only while it fits above the buttons
    static constexpr unsigned TOOLTIP_NAME_COLOUR = 0x6496DC;
    static constexpr unsigned TOOLTIP_TEXT_COLOUR = 0xE5EFF9;

    explicit FormText(const BXRect& rect);
    ~FormText() override;

    void onInit() override;
    // Brings the player's battle state up to date with the profile.
    void onLoadResources() override;
    void onUnloadResources() override;
    void onDraw(BXGraphics* pGraphics, int x, int y) override;
    bool onFocusChanged(BXObject*) override { return true; }
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // Builds a page; a null title keeps the current one. Pages outside 0-23 and page 18 build
    // nothing but still replace the page shown.
    void setInfo(int nPage, const char* pTitle);
    // Loads a shared picture (an index of the game's images) unless something has loaded it,
    // keeping it in the cache; answers it.
    BXImage* addImage(int nImageIdx);
    // A page picture: the texture rectangle of a shared picture at (x, y), with a shadow when
    // one of the offsets is not 0.
    BXUIImage* addUIImage(int x, int y, int nImageIdx, int nSrcX, int nSrcY, int nWidth, int nHeight, int nShadowX,
                          int nShadowY);
    // Unloads every cached picture still loaded and empties the cache.
    void releaseImageCache();
    // Marks every widget of the page for deletion at the form's next update and forgets them.
    void releaseAllUIItems();

    // Ability lines at (x, y); y moves down one line for each line added. The unit-type versions
    // name the first level index (0-4) that has the bit and, past index 0, print the level the
    // ability is learned at. A bit of 0 always adds the line. Answer whether a line was added.
    bool addSpecial(int x, int& y, const char* pName, const DataTowerType& type, uint32_t nBit, const char* pExplanation);
    bool addSpecial2(int x, int& y, const char* pName, const DataTowerType& type, uint32_t nBit, const char* pExplanation);
    bool addSpecial(int x, int& y, const char* pName, const DataWalkerType& type, uint32_t nBit, const char* pExplanation);
    bool addSpecial2(int x, int& y, const char* pName, const DataWalkerType& type, uint32_t nBit, const char* pExplanation);

    // Read by tests.
    BXImage* getCachedImage(int nSlot) const { return m_pImageCached[nSlot]; }
    bool isImageUsed(int nSlot) const { return m_bImageUsed[nSlot]; }
    const std::vector<BXUI*>& getPageItems() const { return m_pageItems; }
    const char* getTitle() const { return m_strTitle.getText(); }
    int getPrevPage() const { return m_nPrevPage; }
    int getNextPage() const { return m_nNextPage; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    BXUIButton* getPrev() const { return m_pBtnPrev; }
    BXUIButton* getNext() const { return m_pBtnNext; }

private:
    // Empties a cache slot, unloading its picture unless another screen's unloading got there first.
    void releaseCachedImage(int nSlot);
    void setToEmpireUnitInfo(int nType, const char* pClass, int nRank, int nSrcX, int nSrcY, bool bRanged,
                             const char* pLine1, const char* pLine2, const char* pLine3, const char* pLine4);
    void setToOrcUnitInfo(int nType, const char* pClass, int nRank, int nSrcX, int nSrcY, bool bRanged,
                          const char* pLine1, const char* pLine2, const char* pLine3, const char* pLine4);
    // A page text in the title font, black.
    BXUIText* addText(int x, int y, const char* pText, int nAlign);
    // The two-part tooltip: the name, then the explanation ('|' starts a new line).
    void addToolTips(BXUI* pWidget, const char* pName, const char* pExplanation);
    // One ability line of a unit type whose masks (one per level) are given.
    bool addUnitSpecial(int x, int& y, const char* pName, const uint32_t* pMasks, uint32_t nBit,
                        const char* pExplanation);
    bool addEnemySpecial(int x, int& y, const char* pName, uint32_t nMask, uint32_t nBit, const char* pExplanation);
    // The attack speed line at x, y and the movement speed line below it, with their tooltips.
    template <class Type>
    void addSpeeds(int x, int y, const Type& type, const char* pAttackTip, const char* pMoveTip);
    // The lines of the abilities in the table that the type has, from y down, then "(Touch to
    // view)" while it fits.
    template <class Type, class Table>
    void addAbilities(int y, const Type& type, const Table& table);

    // The fixed widgets belong to the form.
    BXUIMultiImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    BXUIButton* m_pBtnNext = nullptr;
    BXUIButton* m_pBtnPrev = nullptr;
    BXUIImage* m_pUIBanner = nullptr;
    std::vector<BXUI*> m_pageItems; // the page's widgets, owned by the form like every widget
    BXImage* m_pImageCached[MAX_IMAGE_CACHED] = {}; // borrowed from the game, loaded by this form
    bool m_bImageUsed[MAX_IMAGE_CACHED] = {};       // used by the page being built
    BXString m_strTitle;
    int m_nPrevPage = NO_PAGE;
    int m_nNextPage = NO_PAGE;
    BXFont* m_pFontTitle = nullptr; // borrowed from the renderer
    BXFont* m_pFontText = nullptr;
};
